// The content loader's session: one top-level load, with the files it reads and the prefabs
// and assets it loads through the asset cache.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/data/Asset.h"
#include "engine/data/LoadErrors.h"
#include "engine/data/LoadValues.h"
#include "engine/data/SceneLoader.h"

namespace engine::load_detail {

// One top-level load: the files being read (to catch loops) and the ones that failed.
class Session {
 public:
  explicit Session(LoadContext& context) : ctx(context), cache(Engine::Current().Module<AssetCache>()) {}

  LoadContext& ctx;
  AssetCache& cache;
  // Stands for the transform of an object not built yet when references are checked.
  Transform probe;

  std::string DiskPath(const std::string& rel) const {
    std::string root = ctx.contentRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root.empty() ? rel : root + "/" + rel;
  }

  // Null with `why` set when the prefab cannot be had; `reported` tells whether its own file said why.
  GameObject* Prefab(std::string_view path, std::string* why, bool* reported);
  Asset* AssetAt(std::string_view path, std::string* why, bool* reported);
  // Builds a scene file into the active scene; `roots` receives its new root objects.
  bool SceneFile(std::string_view path, std::vector<GameObject*>& roots);

 private:
  // False (with `why`) when the path is refused, or the file failed or is being read already.
  bool Begin(std::string_view path, std::string* rel, std::string* key, std::string* why);
  bool ReadText(const std::string& key, std::string* text, std::string* why);
  bool Parse(FileReport& report, const std::string& text, Json* doc);
  std::string Chain(const std::string& key) const;

  std::vector<std::string> inProgress_;
  std::set<std::string> failed_;
};

}  // namespace engine::load_detail
