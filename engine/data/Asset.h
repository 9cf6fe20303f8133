// Data assets: plain data files (a pool recipe, a wave table) that components
// reference; each path is loaded once and shared for the engine's life.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/data/ComponentRegistry.h"

namespace engine {

class GameObject;

// Declares a data asset class's type name, the one its files give as "type".
#define ENGINE_ASSET(ClassName)                        \
 public:                                               \
  static constexpr const char* kTypeName = #ClassName; \
  const char* TypeName() const override {              \
    return kTypeName;                                  \
  }

class Asset : public Object {
 public:
  static constexpr const char* kTypeName = "Asset";
  virtual const char* TypeName() const { return kTypeName; }
  // The fields its file sets, listed like a component's.
  virtual void Fields(FieldVisitor&) {}
  // The content path it was loaded from ("pools/token.json").
  const std::string& path() const { return path_; }

 private:
  friend class AssetCache;
  std::string path_;
};

class AssetRegistry : public TypeRegistry<Asset> {};

// The engine's own data assets (materials).
void RegisterEngineAssets(AssetRegistry& registry);

// The loaded data assets and prefab templates, by content file, kept while the engine lives.
class AssetCache final : public EngineModule {
 public:
  void OnPhase(FramePhase) override {}

  // Keys are the file's place on disk, so two content roots never share an entry.
  Asset* FindAsset(const std::string& key) const;
  Asset* AddAsset(const std::string& key, const std::string& path, std::unique_ptr<Asset> asset);
  GameObject* FindPrefab(const std::string& key) const;
  void AddPrefab(const std::string& key, const std::string& path, GameObject* root);
  // The content path a template root was loaded from; null for any other object.
  const std::string* PrefabPath(const GameObject* root) const;

  size_t assetCount() const { return assets_.size(); }
  size_t prefabCount() const { return prefabs_.size(); }

 private:
  struct PrefabEntry {
    Ref<GameObject> root;
    std::string path;
  };
  std::unordered_map<std::string, std::unique_ptr<Asset>> assets_;
  std::unordered_map<std::string, PrefabEntry> prefabs_;
};

}  // namespace engine
