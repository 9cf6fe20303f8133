// Scenes, prefabs and data assets from hand-written JSON files. A file is first
// read and checked whole, then built, so a bad file reports every problem and leaves nothing behind.
//
// ---------------------------------------------------------------- scene and prefab files
//
//   { "objects": [
//     { "name": "Cart", "active": true, "layer": 0, "tag": "",
//       "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//       "components": [
//         { "type": "CartController", "enabled": true,
//           "speed": 3.5, "kind": "Small", "wheel": "Cart/Wheel",
//           "recipe": {"asset": "pools/token.json"}, "token": {"prefab": "prefabs/token.json"} } ],
//       "children": [ { "name": "Wheel" } ] },
//     { "name": "Lamp", "prefab": "prefabs/lamp.json", "position": [2, 0, 0],
//       "overrides": { "Lamp": {"range": 12}, "Bulb:Glow": {"tint": "#FFAA00"} } }
//   ] }
//
// Every key is optional except a component's "type". Defaults: name "GameObject",
// active true, layer 0 (0..31), tag "", position [0,0,0], no rotation, scale [1,1,1].
// Object names may not contain '/' or ':' (references use them). "//" and "/* */"
// comments are allowed. A prefab file has the same form with exactly one object:
// its root.
//
// Rotation: [x, y, z] Euler degrees, or [x, y, z, w] a quaternion.
//
// Component fields are the names its Fields() lists; a key it does not list is an error.
// A field named "type" or "enabled" is written "@type" / "@enabled", since those keys
// name the component's class and its enabled flag.
//   bool      true / false            int     3 (3.0 is fine, 3.5 is not)
//   float     3.5                     string  "text"
//   Vec2/3/4  [x, y] / [x, y, z] / [x, y, z, w]
//   Quat      [x, y, z] Euler degrees, or [x, y, z, w]
//   Color     [r, g, b] or [r, g, b, a] with channels 0..1, or "#RRGGBB" / "#RRGGBBAA"
//   enum      the value's name, exactly as the code spells it: "Small"
//   list      a JSON array of the element's form
//   struct    a JSON object of the struct's fields
//   reference null or "" (none), or one of:
//     "Cart/Wheel"          the object at that path of names from the file's roots (in a prefab
//                           file the first name is the prefab root's). A GameObject field takes the
//                           object, a Transform field its transform, any other field the one
//                           component of the field's type on it.
//     "Cart/Wheel:Collider" the component of class Collider on that object: needed when several
//                           components would fit the field's type.
//     {"prefab": "p.json"}  the prefab's template root, or the one component of the field's type on it.
//     {"asset": "a.json"}   a data asset; its class must be the field's type or derive from it.
//   Paths reach objects anywhere in the file, including ones written later, and into prefab
//   instances ("Lamp/Bulb").
//
// Prefab instances: "prefab" names the prefab file; the instance's own keys replace the
// prefab root's name, active, layer, tag, position, rotation and scale. "components" and
// "children" add to what the prefab has. "overrides" sets fields of the prefab's
// components: each key is "Type" for the root's component of that class or
// "Child/Path:Type" for one inside the prefab, each value an object of fields (and
// "enabled"). A prefab may hold instances of other prefabs, but no file may include itself,
// directly or through others.
//
// ---------------------------------------------------------------- data asset files
//
//   { "type": "PoolRecipe", "prefab": {"prefab": "prefabs/token.json"}, "size": 20 }
//
// "type" names a class of the asset registry; the other keys are its fields (a field itself
// named "type" is written "@type"). Assets are
// shared by every scene, so they may reference prefabs and other assets but no scene object.
//
// ---------------------------------------------------------------- paths and errors
//
// Files are named relative to the loader's content root with '/' separators; an absolute
// path or one with a ".." part is refused. Each problem is logged as one line naming the
// file, the object and the component's field:
//   content/scenes/stage.json: Cart: CartController.speed: expected a number, got "fast"
// All problems of a file are reported (up to LoadContext::maxErrorsPerFile), and the load
// then fails without creating anything. A prefab or asset that loaded is kept even when the
// file that used it failed.
//
// ---------------------------------------------------------------- limits
//
// A file past any of these bounds is refused with one line naming the place, before the loader
// spends time or stack on it (the numbers are LoadLimits below):
//   objects nest at most kMaxDepth (256) levels through "children", counting the levels of the
//     prefabs their instances build, and an object's path is at
//     most kMaxPathLength (4096) characters; a name is at most kMaxNameLength (256)
//   a file holds at most kMaxObjects (1,048,576) objects, a prefab instance counting all of its
//     prefab's; an object (or the file's top) at most kMaxChildren (65,536) children and
//     kMaxComponents (64) components
//   a list field holds at most kMaxListLength (8192) elements
//   prefabs nest at most kMaxPrefabDepth (16) files deep; a file is at most kMaxFileBytes (64 MiB)
//   each key appears once per JSON object; a component class that is one per file (kOnePerFile,
//     see ComponentRegistry) appears at most once in a file, prefab instances included
// Names in messages are cut to their first characters, and near-miss suggestions only compare
// names of up to kMaxSuggestLength characters, so an enormous name costs no more than a short one.
//
// Components must keep Fields() to their own members: the loader fills a component before
// attaching it to its object. A base class that fields reference (Ref<Collider>) should
// declare its own `kTypeName` so messages name it.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"

namespace engine {

class GameObject;

// The bounds of one content file (see "limits" above).
struct LoadLimits {
  static constexpr int kMaxDepth = 256;
  static constexpr size_t kMaxPathLength = 4096;
  static constexpr size_t kMaxNameLength = 256;
  static constexpr size_t kMaxObjects = size_t{1} << 20;
  static constexpr size_t kMaxChildren = 65536;
  static constexpr size_t kMaxComponents = 64;
  static constexpr size_t kMaxListLength = 8192;
  static constexpr size_t kMaxPrefabDepth = 16;
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  static constexpr size_t kMaxSuggestLength = 64;
  static constexpr size_t kMaxSuggestOptions = 512;
};

// What loads need: where the content lives and which classes its files may name.
struct LoadContext {
  LoadContext(std::string root, const ComponentRegistry& componentTypes,
              const AssetRegistry* assetTypes = nullptr)
      : contentRoot(std::move(root)), components(&componentTypes), assets(assetTypes) {}

  std::string contentRoot;
  const ComponentRegistry* components;
  const AssetRegistry* assets;  // null: no file may use data assets
  size_t maxErrorsPerFile = 50;
  // Every error line of the loads made with this context, oldest first; each is also logged.
  std::vector<std::string> errors;
};

// Builds the scene file into `scene`, which must be the active scene. Meant as the
// `build` of a SceneInfo (the engine activates the tree after it returns true); called
// directly, it activates the new roots itself.
bool LoadScene(const std::string& file, Scene& scene, LoadContext& ctx);

// A scene list entry that loads `file` with `ctx` (which must outlive the engine's use of it).
SceneInfo SceneFromFile(std::string name, std::string file, LoadContext& ctx);

// The template root of a prefab file, loaded once per file: inactive, never awoken,
// copied into scenes with engine::Instantiate. Null (having logged why) when the file is bad.
GameObject* LoadPrefab(const std::string& path, LoadContext& ctx);

// A data asset, loaded once per file. Null (having logged why) when the file is bad
// or its class is not `type`.
Asset* LoadAsset(const std::string& path, LoadContext& ctx, const RefType& type);
inline Asset* LoadAsset(const std::string& path, LoadContext& ctx) {
  return LoadAsset(path, ctx, RefTypeOf<Asset>());
}

template <class T>
requires std::is_base_of_v<Asset, T> T* LoadAsset(const std::string& path, LoadContext& ctx) {
  return static_cast<T*>(LoadAsset(path, ctx, RefTypeOf<T>()));
}

// A content path made plain ("a/./b.json" → "a/b.json"); empty, with `why` set, when it
// is absolute, climbs out with "..", uses '\' or names nothing.
std::string NormalizeContentPath(std::string_view path, std::string* why);

}  // namespace engine
