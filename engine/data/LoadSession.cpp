// The content loader's session: reading, parsing and caching prefab, asset and scene files.
#include "engine/data/LoadSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "engine/data/FieldReader.h"
#include "engine/data/SceneDocument.h"

namespace engine::load_detail {

namespace {

// Reads the text a second time, event by event, to find a key given twice in one JSON object (the
// parser keeps only the last), naming the object by its place in the file: "objects[0].components[1]".
class DuplicateKeys final : public nlohmann::json_sax<Json> {
 public:
  // A scalar matters here only as a finished value, so these handlers just let Done() move an
  // enclosing array's index on. Returning true keeps the parse going.
  bool null() override { return Done(); }
  bool boolean(bool) override { return Done(); }
  bool number_integer(number_integer_t) override { return Done(); }
  bool number_unsigned(number_unsigned_t) override { return Done(); }
  bool number_float(number_float_t, const string_t&) override { return Done(); }
  bool string(string_t&) override { return Done(); }
  bool binary(binary_t&) override { return Done(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool key(string_t& key) override {
    // The parser reports a key only inside an open object, so open_ has a frame to look at here.
    Frame& top = open_.back();
    top.key = key;
    // A key given three times is recorded twice, once for each insert that fails.
    if (!top.keys.insert(key).second) found_.emplace_back(Place(), key);
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // (place, key) of each repeated key, in file order.
  const std::vector<std::pair<std::string, std::string>>& found() const { return found_; }

 private:
  // One open container. An array uses only index; an object uses only key (the latest one read)
  // and keys (all read so far).
  struct Frame {
    bool array;
    size_t index;  // of the element being read
    std::string key;
    std::unordered_set<std::string> keys;
  };
  bool Open(bool array) {
    open_.push_back({array, 0, {}, {}});
    return true;
  }
  // The frame is popped before Done() so that the closed container counts as a finished element of
  // its parent, not of itself.
  bool Close() {
    open_.pop_back();
    return Done();
  }
  // A value is complete: the next one in the enclosing array has the next index.
  bool Done() {
    if (!open_.empty() && open_.back().array) ++open_.back().index;
    return true;
  }
  // The place of the innermost open object, from the keys and indices leading to it.
  std::string Place() const {
    std::string place;
    // The innermost frame is left out: it is the object holding the repeated key. Open frames of
    // object "objects", array 0, object "components", array 1 and that object give
    // "objects[0].components[1]". A repeat in the root object gives an empty place, which
    // FileReport::Error omits from its line.
    for (size_t i = 0; i + 1 < open_.size(); ++i) {
      if (open_[i].array)
        place += "[" + std::to_string(open_[i].index) + "]";
      else
        place += (place.empty() ? "" : ".") + Shown(open_[i].key);
    }
    return place;
  }
  std::vector<Frame> open_;
  std::vector<std::pair<std::string, std::string>> found_;
};

}  // namespace

// Settles whether a file may be read now, without marking it as being read: callers push the key
// themselves once the text is in hand. On success `rel` is the normalized content path and `key`
// the disk path, under which the caches, failed_ and inProgress_ know the file.
bool Session::Begin(std::string_view path, std::string* rel, std::string* key, std::string* why) {
  *rel = NormalizeContentPath(path, why);
  if (rel->empty()) return false;
  *key = DiskPath(*rel);
  // A file that failed once in this session is not parsed again, so its errors are listed once
  // however many references name it.
  if (failed_.count(*key)) {
    *why = "did not load (its errors are above)";
    return false;
  }
  if (std::find(inProgress_.begin(), inProgress_.end(), *key) != inProgress_.end()) {
    *why = "files include each other in a loop: " + Chain(*key);
    return false;
  }
  // Scene and asset files on the stack count towards this depth too, not only prefabs.
  if (inProgress_.size() >= LoadLimits::kMaxPrefabDepth) {
    *why = "prefabs nest more than " + std::to_string(LoadLimits::kMaxPrefabDepth) + " files deep";
    return false;
  }
  return true;
}

// With a, b and c being read, asking for b again gives "b -> c -> b": files before the start of
// the loop are left out.
std::string Session::Chain(const std::string& key) const {
  std::string chain;
  auto at = std::find(inProgress_.begin(), inProgress_.end(), key);
  for (auto it = at; it != inProgress_.end(); ++it) chain += *it + " -> ";
  return chain + key;
}

bool Session::ReadText(const std::string& key, std::string* text, std::string* why) {
  std::error_code ec;
  // The error_code overload reports a file system failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(key, ec)) {
    *why = std::filesystem::exists(key, ec) ? "cannot open " + key + ": not a file"
                                            : "cannot open " + key + ": no such file";
    return false;
  }
  std::ifstream in(key, std::ios::binary);
  if (!in) {
    *why = "cannot open " + key;
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > static_cast<std::streamoff>(LoadLimits::kMaxFileBytes)) {
    *why = key + " is " + std::to_string(size) + " bytes; a content file holds at most " +
           std::to_string(LoadLimits::kMaxFileBytes);
    return false;
  }
  in.seekg(0, std::ios::beg);
  text->resize(size > 0 ? static_cast<size_t>(size) : 0);
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  // A count below the measured size, as when the file shrank meanwhile, is a failure, so a
  // truncated text never reaches the parser.
  if (in.bad() || in.gcount() != static_cast<std::streamsize>(text->size())) {
    *why = "cannot read " + key;
    return false;
  }
  return true;
}

// Problems go straight to the report, unlike in Begin() and ReadText(), which hand back `why`. A
// false result can still leave `doc` filled, when the text is well formed but repeats a key.
bool Session::Parse(FileReport& report, const std::string& text, Json* doc) {
  // The parser keeps its own stack of open values on the heap, so deep nesting costs no call stack.
  try {
    *doc = Json::parse(text, nullptr, true, true);
    // The second pass runs only on text that has already parsed, and with the same setting for
    // comments, so both passes accept the same input.
    DuplicateKeys duplicates;
    Json::sax_parse(text, &duplicates, nlohmann::json::input_format_t::json, true, true);
    for (const auto& [place, key] : duplicates.found())
      report.Error(place, Shown(key), "the key appears twice in one object (each key may appear once)");
    return duplicates.found().empty();
  } catch (const Json::exception& ex) {
    // The library starts its messages with a tag such as "[json.exception.parse_error.101] "; the
    // text after the first "] " is what the report shows.
    std::string what = ex.what();
    if (size_t close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    report.Error({}, {}, "malformed JSON: " + what);
    return false;
  }
}

// Looks in the cache before Begin(), so a prefab already loaded is returned without a disk read or
// a depth check. When `reported` comes back false, the caller has to report `why` itself.
GameObject* Session::Prefab(std::string_view path, std::string* why, bool* reported) {
  *reported = false;
  std::string rel, key, text;
  *why = {};
  if (auto r = NormalizeContentPath(path, why); !r.empty())
    if (GameObject* cached = cache.FindPrefab(DiskPath(r))) return cached;
  if (!Begin(path, &rel, &key, why) || !ReadText(key, &text, why)) return nullptr;
  // Pushed only after the last early return, so those returns need no pop. While it stays here, a
  // nested load of the same file is refused as a loop.
  inProgress_.push_back(key);
  GameObject* root = nullptr;
  {
    // The report lives in this inner block so that its destructor writes the count of errors not
    // shown before the function returns.
    FileReport report(ctx, key);
    Json doc;
    Document document(*this, report, true);
    if (Parse(report, text, &doc) && document.Read(doc)) {
      document.Build(true);
      root = document.BuiltRoots().front();
    }
  }
  inProgress_.pop_back();
  if (!root) {
    failed_.insert(key);
    *why = "has errors (listed above)";
    *reported = true;
    return nullptr;
  }
  cache.AddPrefab(key, rel, root);
  return root;
}

Asset* Session::AssetAt(std::string_view path, std::string* why, bool* reported) {
  *reported = false;
  std::string rel, key, text;
  *why = {};
  if (auto r = NormalizeContentPath(path, why); !r.empty())
    if (Asset* cached = cache.FindAsset(DiskPath(r))) return cached;
  // Begin() comes before the check for an asset factory, so a refused path or a loop is named
  // first.
  if (!Begin(path, &rel, &key, why)) return nullptr;
  if (!ctx.assets) {
    *why = "this loader takes no data assets";
    return nullptr;
  }
  if (!ReadText(key, &text, why)) return nullptr;
  inProgress_.push_back(key);
  std::unique_ptr<Asset> asset;
  {
    FileReport report(ctx, key);
    Json doc;
    if (Parse(report, text, &doc)) {
      // For anything but an object `type` is end(), and the branches below test for that before
      // they dereference it.
      auto type = doc.is_object() ? doc.find("type") : doc.end();
      if (!doc.is_object()) {
        report.Error({}, {}, "expected {\"type\": ..., fields...}, got " + Describe(doc));
      } else if (type == doc.end() || !type->is_string()) {
        report.Error({}, "type", "needs a \"type\" naming the asset's class");
      } else if (!(asset = ctx.assets->Create(type->get_ref<const std::string&>()))) {
        const std::string& typeName = type->get_ref<const std::string&>();
        report.Error({}, typeName, "unknown asset type" + report.Hint(typeName, ctx.assets->Names()));
      } else {
        // Env holds a reference to the path, so the string has to outlive the reader. Being empty,
        // it drops the object part from each error line.
        std::string noObject;
        FieldReader::Env env{*this, report, noObject, false, nullptr};
        // The type name becomes the label prefix, giving "Type.field" in messages, and kAssetKeys
        // marks "type" as the caller's own key.
        FieldReader reader(env, doc, type->get<std::string>(), kAssetKeys);
        asset->Fields(reader);
        reader.Finish();
      }
    }
    // One bad field discards the whole asset, so a partly filled one never enters the cache.
    if (report.failed()) asset.reset();
  }
  inProgress_.pop_back();
  if (!asset) {
    failed_.insert(key);
    *why = "has errors (listed above)";
    *reported = true;
    return nullptr;
  }
  return cache.AddAsset(key, rel, std::move(asset));
}

// Neither cached nor added to failed_, so the same scene file can be loaded again and builds new
// objects each time.
bool Session::SceneFile(std::string_view path, std::vector<GameObject*>& roots) {
  std::string rel, key, text, why;
  if (!Begin(path, &rel, &key, &why) || !ReadText(key, &text, &why)) {
    // An empty `rel` means the path was refused before a disk path existed, so the line names the
    // path as given.
    FileReport report(ctx, rel.empty() ? std::string(path) : key);
    report.Error({}, {}, why);
    return false;
  }
  inProgress_.push_back(key);
  FileReport report(ctx, key);
  Json doc;
  Document document(*this, report, false);
  bool ok = Parse(report, text, &doc) && document.Read(doc);
  if (ok) {
    try {
      document.Build(false);
    } catch (...) {
      // Roots built before the exception are destroyed, so a load that gives up leaves none of
      // them in the scene. The exception then goes on to the caller.
      for (GameObject* root : document.BuiltRoots()) Engine::Current().Destroy(root);
      throw;
    }
    roots = document.BuiltRoots();
  }
  inProgress_.pop_back();
  return ok;
}

}  // namespace engine::load_detail
