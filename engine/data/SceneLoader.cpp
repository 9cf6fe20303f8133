// The content loader's entry points: content paths, scenes, prefabs and data assets.
#include "engine/data/SceneLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/LoadErrors.h"
#include "engine/data/LoadSession.h"
#include "engine/data/LoadValues.h"

namespace engine {

using load_detail::FileReport;
using load_detail::kLoadStoppedWhy;
using load_detail::LoadStopped;
using load_detail::Quoted;
using load_detail::ReportInternal;
using load_detail::Session;
using load_detail::Split;

namespace {

// Keeps new objects inactive while a load builds them.
class SuppressActivation {
 public:
  // previous_ is read before the flag is raised, so nested loads restore what they found: an inner
  // load that starts while the flag is on leaves it on when it ends.
  SuppressActivation() : engine_(Engine::Current()), previous_(engine_.suppressActivation()) {
    engine_.SetSuppressActivation(true);
  }
  ~SuppressActivation() { engine_.SetSuppressActivation(previous_); }
  bool previous() const { return previous_; }

 private:
  Engine& engine_;
  bool previous_;
};

}  // namespace

// Splits on '/' and rejoins the parts worth keeping, so "a//./b.json" becomes "a/b.json". An
// accepted path is never empty, which lets the empty string stand for refusal even when why is
// null.
std::string NormalizeContentPath(std::string_view path, std::string* why) {
  auto refuse = [&](std::string what) {
    if (why) *why = std::move(what);
    return std::string();
  };
  if (path.empty()) return refuse("empty content path");
  // The second test catches drive prefixes such as "C:", and with them any path whose second
  // character is a colon.
  if (path.front() == '/' || (path.size() > 1 && path[1] == ':'))
    return refuse("absolute path " + Quoted(path) + " (content paths are relative to the content root)");
  if (path.find('\\') != std::string_view::npos) return refuse("use '/' in content path " + Quoted(path));
  std::string out;
  for (std::string_view part : Split(path, '/')) {
    if (part.empty() || part == ".") continue;
    // A ".." is refused even where it would stay inside the root: "a/../b.json" is not resolved to
    // "b.json".
    if (part == "..") return refuse("content path " + Quoted(path) + " leaves the content root with \"..\"");
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) return refuse("content path " + Quoted(path) + " names no file");
  return out;
}

bool LoadScene(const std::string& file, Scene& scene, LoadContext& ctx) {
  Engine& e = Engine::Current();
  if (&scene != &e.ActiveScene()) {
    ReportInternal(ctx, file, "scenes are built into the active scene only");
    return false;
  }
  std::vector<GameObject*> roots;
  bool ok = false;
  bool activateAfter = false;
  {
    // The guard lives in an inner scope so that the flag is restored before ActivateTree runs
    // below. If suppression was already on when the load began, activation is left to whoever
    // turned it on.
    SuppressActivation suppress;
    activateAfter = !suppress.previous();
    try {
      // The session is a local of the try block, so it is destroyed before a handler reports the
      // failure.
      Session session(ctx);
      ok = session.SceneFile(file, roots);
    } catch (const LoadStopped&) {
      FileReport(ctx, file).Error({}, {}, kLoadStoppedWhy);
      ok = false;
    } catch (const std::exception& ex) {
      ReportInternal(ctx, file, ex.what());
      ok = false;
    } catch (...) {
      ReportInternal(ctx, file, "unknown exception");
      ok = false;
    }
  }
  if (ok && activateAfter)
    for (GameObject* root : roots) e.ActivateTree(*root);
  return ok;
}

SceneInfo SceneFromFile(std::string name, std::string file, LoadContext& ctx) {
  // Nothing is read here; the file is loaded each time the returned callback runs. The callback
  // owns its copy of the file name but only refers to ctx.
  return SceneInfo{std::move(name),
                   [file = std::move(file), &ctx](Scene& scene) { return LoadScene(file, scene, ctx); }};
}

GameObject* LoadPrefab(const std::string& path, LoadContext& ctx) {
  // Held until the function returns, and no activation follows, so the template root is not woken
  // by this call.
  SuppressActivation suppress;
  try {
    Session session(ctx);
    std::string why;
    bool reported = false;
    GameObject* root = session.Prefab(path, &why, &reported);
    // reported tells a failure that already has its error lines from one known only through why;
    // without it the same problem would be logged twice.
    if (!root && !reported) FileReport(ctx, path).Error({}, {}, why);
    return root;
  } catch (const LoadStopped&) {
    FileReport(ctx, path).Error({}, {}, kLoadStoppedWhy);
  } catch (const std::exception& ex) {
    ReportInternal(ctx, path, ex.what());
  } catch (...) {
    ReportInternal(ctx, path, "unknown exception");
  }
  return nullptr;
}

Asset* LoadAsset(const std::string& path, LoadContext& ctx, const RefType& type) {
  try {
    Session session(ctx);
    std::string why;
    bool reported = false;
    Asset* asset = session.AssetAt(path, &why, &reported);
    if (!asset) {
      if (!reported) FileReport(ctx, path).Error({}, {}, why);
      return nullptr;
    }
    // The class is checked after the load, so a mismatch fails this request although the file
    // itself was good. The typed LoadAsset template relies on this check for its static_cast.
    if (!type.accepts(asset)) {
      FileReport(ctx, path).Error({}, {}, std::string("is a ") + asset->TypeName() + ", not a " + type.name);
      return nullptr;
    }
    return asset;
  } catch (const LoadStopped&) {
    FileReport(ctx, path).Error({}, {}, kLoadStoppedWhy);
  } catch (const std::exception& ex) {
    ReportInternal(ctx, path, ex.what());
  } catch (...) {
    ReportInternal(ctx, path, "unknown exception");
  }
  return nullptr;
}

}  // namespace engine
