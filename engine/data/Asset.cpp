/*
 * Stores and looks up assets and prefabs by key. The cache owns its assets, and adding one under a
 * used key destroys the old one; prefab roots are held by Ref, so a destroyed root is found as
 * null.
 */
#include "engine/data/Asset.h"

#include "engine/render/MaterialAsset.h"

#include "engine/core/GameObject.h"

namespace engine {

Asset* AssetCache::FindAsset(const std::string& key) const {
  auto it = assets_.find(key);
  return it == assets_.end() ? nullptr : it->second.get();
}

Asset* AssetCache::AddAsset(const std::string& key, const std::string& path, std::unique_ptr<Asset> asset) {
  asset->path_ = path;
  auto& slot = assets_[key];
  slot = std::move(asset);
  return slot.get();
}

GameObject* AssetCache::FindPrefab(const std::string& key) const {
  auto it = prefabs_.find(key);
  return it == prefabs_.end() ? nullptr : it->second.root.Get();
}

void AssetCache::AddPrefab(const std::string& key, const std::string& path, GameObject* root) {
  prefabs_[key] = PrefabEntry{Ref<GameObject>(root), path};
}

const std::string* AssetCache::PrefabPath(const GameObject* root) const {
  // A destroyed root's Ref also yields null, so a null argument would match its entry.
  if (!root) return nullptr;
  for (const auto& [key, entry] : prefabs_)
    if (entry.root.Get() == root) return &entry.path;
  return nullptr;
}

void RegisterEngineAssets(AssetRegistry& registry) { registry.Register<MaterialAsset>(); }

}  // namespace engine
