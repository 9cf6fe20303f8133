/*
 * Exercises the path from JSON files to live objects and back. The small component and asset
 * classes list their data in a Fields method, which serves loading, overrides and dumping alike.
 * The fixture registers them, writes files into a temporary content root and loads them through a
 * LoadContext, which gathers the errors that also reach the log. Loading builds the objects,
 * resolves the references and then wakes the components. A scene with errors is dropped whole, and
 * the tests count objects and Awake calls to prove it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/JsonWriter.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace {
enum class ShipKind { Sloop, Brig, Frigate };
enum class FlashType { Spark, Smoke };
}  // namespace
// The names stand in the order of the enumerators. Files must use these strings with the same
// capitals: "brig" and the number 1 are both refused in the tests below.
ENGINE_ENUM_NAMES(ShipKind, "Sloop", "Brig", "Frigate");
ENGINE_ENUM_NAMES(FlashType, "Spark", "Smoke");

namespace engine {
namespace {

namespace fs = std::filesystem;

// Counts the Awake calls of Ship and Cannon, the two test classes that raise it, and so shows
// whether templates or failed scenes were woken.
int g_awakes = 0;

class Mast : public Component {
  ENGINE_COMPONENT(Mast)

 public:
  float height = 10;
  void Fields(FieldVisitor& v) override { v("height", height); }
};

// Two classes behind one base, so a base-typed reference can be ambiguous.
class Rigging : public Component {
 public:
  // A type name without a registration: the class cannot be created from a file, but error
  // messages can still say that something is or is not a Rigging.
  static constexpr const char* kTypeName = "Rigging";
  int lines = 0;
  void Fields(FieldVisitor& v) override { v("lines", lines); }
};
class Shroud : public Rigging {
  ENGINE_COMPONENT(Shroud)
};
class Stay : public Rigging {
  ENGINE_COMPONENT(Stay)
};

class PoolRecipe : public Asset {
  ENGINE_ASSET(PoolRecipe)

 public:
  Ref<GameObject> prefab;
  int size = 0;
  ShipKind kind = ShipKind::Sloop;
  // A reference to its own class, which lets an asset file name itself and so test the detection
  // of loops.
  Ref<PoolRecipe> fallback;
  void Fields(FieldVisitor& v) override {
    v("prefab", prefab);
    v("size", size);
    // In a file the key "type" already names the class, so this field is written "@type" there.
    v("type", kind);
    v("fallback", fallback);
  }
};

class WaveTable : public Asset {
  ENGINE_ASSET(WaveTable)

 public:
  std::vector<int> counts;
  void Fields(FieldVisitor& v) override { v("counts", counts); }
};

// A plain struct and not a component. Its Fields is visited inside the owner's, so errors carry
// the whole path, as in Ship.crew.count.
struct Crew {
  int count = 0;
  std::string captain;
  Ref<GameObject> post;
  void Fields(FieldVisitor& v) {
    v("count", count);
    v("captain", captain);
    v("post", post);
  }
};

class Ship : public Component {
  ENGINE_COMPONENT(Ship)

 public:
  bool armed = false;
  int guns = 0;
  float speed = 1;
  std::string motto;
  Vec2 wake{0, 0};
  Vec3 offset{0, 0, 0};
  Vec4 bounds{0, 0, 0, 0};
  Quat heading{1, 0, 0, 0};
  Color sail;
  Color flag;
  ShipKind kind = ShipKind::Sloop;
  std::vector<ShipKind> fleet;
  Ref<GameObject> target;
  Ref<Mast> mast;
  Ref<Transform> anchor;
  // Typed as the base class, so a Shroud and a Stay on the same object both fit and the file has
  // to say which one is meant.
  Ref<Rigging> rigging;
  std::vector<Ref<GameObject>> escorts;
  Crew crew;
  std::vector<Crew> watches;
  // This field and the next two point at things outside the scene: a prefab's root object, a
  // component on a prefab and a data asset.
  Ref<GameObject> coinPrefab;
  Ref<Mast> prefabMast;
  Ref<PoolRecipe> recipe;

  // A ship carries no negative guns; each watch has somebody on it.
  void CheckFields(std::vector<FieldProblem>& problems) const override {
    // A problem names the field by its path below the component. For guns = -2 the reported line
    // reads "Ship.guns: must not be negative, got -2".
    if (guns < 0) problems.push_back({"guns", "must not be negative, got " + std::to_string(guns)});
    // The index goes into the path, so counts of 2 and 0 report watches[1].count and leave the
    // first watch alone.
    for (size_t i = 0; i < watches.size(); ++i)
      if (watches[i].count < 1) problems.push_back({"watches[" + std::to_string(i) + "].count", "must be at least 1"});
  }

  bool mastSetAtAwake = false;
  void Awake() override {
    ++g_awakes;
    // Kept for the tests, which use it to check that references are resolved before Awake runs.
    // Read after loading, the reference alone could not show that order.
    mastSetAtAwake = static_cast<bool>(mast);
  }
  void Fields(FieldVisitor& v) override {
    v("armed", armed);
    v("guns", guns);
    v("speed", speed);
    v("motto", motto);
    v("wake", wake);
    v("offset", offset);
    v("bounds", bounds);
    v("heading", heading);
    v("sail", sail);
    v("flag", flag);
    v("kind", kind);
    v("fleet", fleet);
    v("target", target);
    v("mast", mast);
    v("anchor", anchor);
    v("rigging", rigging);
    v("escorts", escorts);
    v("crew", crew);
    v("watches", watches);
    v("coinPrefab", coinPrefab);
    v("prefabMast", prefabMast);
    v("recipe", recipe);
  }
};

class Cannon : public Component {
  ENGINE_COMPONENT(Cannon)

 public:
  float range = 5;
  int shots = 1;
  // Both references stay inside the cannon's own prefab, so they show whether an instance points
  // at its own parts or at the template's.
  Ref<Transform> muzzle;
  Ref<GameObject> owner;
  void Awake() override { ++g_awakes; }
  void Fields(FieldVisitor& v) override {
    v("range", range);
    v("shots", shots);
    v("muzzle", muzzle);
    v("owner", owner);
  }
};

class Muzzle : public Component {
  ENGINE_COMPONENT(Muzzle)

 public:
  Color flash;
  FlashType type = FlashType::Spark;
  // Counts OnEnable calls, so a component the file disables can be told from one that was enabled
  // first and switched off afterwards.
  int enables = 0;
  void OnEnable() override { ++enables; }
  void Fields(FieldVisitor& v) override {
    v("flash", flash);
    v("type", type);
  }
};

std::string MakeTempRoot() {
  std::string dir = (fs::path(testing::TempDir()) / "data_test_XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. On failure
  // the result is an empty path.
  if (!mkdtemp(dir.data())) return {};
  return dir;
}

class DataTest : public ::testing::Test {
 protected:
  DataTest() : root_(MakeTempRoot()), ctx_(root_, components_, &assets_) {
    // The counter is global and outlives a fixture, so without this reset one test's Awake calls
    // would show up in the next.
    g_awakes = 0;
    RegisterEngineComponents(components_);
    components_.Register<Ship>();
    components_.Register<Mast>();
    components_.Register<Shroud>();
    components_.Register<Stay>();
    components_.Register<Cannon>();
    components_.Register<Muzzle>();
    assets_.Register<PoolRecipe>();
    assets_.Register<WaveTable>();
  }
  ~DataTest() override {
    // With an error_code, remove_all reports a file error through ec and does not throw it, as a
    // destructor must not let one escape.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void Write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(root_) / rel;
    // Makes the folders on the way, so tests can write to "scenes/x.json" in an empty root. An
    // existing file is replaced, which the asset cache test relies on.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  std::string File(const std::string& rel) const { return root_ + "/" + rel; }
  bool Load(const std::string& rel) { return LoadScene(rel, engine_.ActiveScene(), ctx_); }
  // Looks up the first path part among the scene's roots and leaves the rest to Transform::Find.
  // "Ship/Gun/Barrel" becomes the root Ship and the child path "Gun/Barrel". The first root with a
  // fitting name decides, and a miss gives null.
  GameObject* Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (GameObject* root : const_cast<Engine&>(engine_).ActiveScene().GetRootGameObjects()) {
      if (root->name != first) continue;
      // Without a slash the whole path is the root's name: substr up to npos has taken all of it.
      if (slash == std::string::npos) return root;
      Transform* t = root->transform().Find(path.substr(slash + 1));
      return t ? &t->gameObject() : nullptr;
    }
    return nullptr;
  }
  // Joins the context's errors for use in failure messages, so a load that fails unexpectedly says
  // why.
  std::string Errors() const {
    std::string all;
    for (const std::string& line : ctx_.errors) all += line + "\n";
    return all;
  }

  // Members are built in this order, whatever the constructor's list says. ctx_ takes root_ and
  // both registries, so it must stay below them.
  Engine engine_;
  LogCapture log_;
  ComponentRegistry components_;
  AssetRegistry assets_;
  std::string root_;
  LoadContext ctx_;
};

// ---------------------------------------------------------------- registry and paths

TEST_F(DataTest, DataRegistryCreatesRegisteredClassesByName) {
  auto ship = components_.Create("Ship");
  ASSERT_NE(ship, nullptr);
  EXPECT_NE(dynamic_cast<Ship*>(ship.get()), nullptr);
  // A name that is not registered gives null and not a nearby class; suggestions such as "did you
  // mean" are the loader's work.
  EXPECT_EQ(components_.Create("Shipp"), nullptr);
  EXPECT_TRUE(components_.Has("Transform"));
  EXPECT_FALSE(components_.Has("Rigging"));
  std::vector<std::string> names = components_.Names();
  // The sorted order keeps lists of names the same from run to run.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "Stay"), names.end());

  // A second class under a taken name is refused, and the first class stays.
  components_.Add("Ship", [] { return std::unique_ptr<Component>(new Mast()); });
  // The name was taken by Ship, so the attempt with Mast leaves one log line and no change, as the
  // next check shows.
  EXPECT_EQ(log_.Count("'Ship' is registered twice"), 1);
  EXPECT_NE(dynamic_cast<Ship*>(components_.Create("Ship").get()), nullptr);
  components_.Register<Ship>();  // the same class again is harmless
  EXPECT_EQ(log_.Count("registered twice"), 1);
}

TEST_F(DataTest, DataRegistryEngineComponentsLoadFromFiles) {
  for (const std::string& name : components_.Names()) {
    auto c = components_.Create(name);
    ASSERT_NE(c, nullptr) << name;
    // The name a class is registered under and the name it reports must agree, because a dump
    // writes the latter and loading looks up the former.
    EXPECT_EQ(c->TypeName(), name);
  }
  Write("scenes/ui.json", R"({ "objects": [
    { "name": "Sun", "components": [ { "type": "Light", "lightType": "Spot", "intensity": 2 } ] },
    { "name": "Hud", "components": [ { "type": "Canvas", "renderMode": "ScreenSpaceOverlay" } ],
      "children": [
        { "name": "Bar", "components": [ { "type": "RectTransform", "sizeDelta": [200, 20] },
                                         { "type": "Image", "imageType": "Filled", "fillAmount": 0.25 } ] },
        { "name": "Play", "components": [ { "type": "Button", "targetGraphic": "Hud/Bar" } ] } ] } ] })");
  ASSERT_TRUE(Load("scenes/ui.json")) << Errors();
  auto* light = Find("Sun")->GetComponent<Light>();
  ASSERT_NE(light, nullptr);
  // The file key is "lightType" although the member is called type, so it does not clash with the
  // key that names the class. The image's "imageType" works the same way.
  EXPECT_EQ(light->type, LightType::Spot);
  EXPECT_FLOAT_EQ(light->intensity, 2);
  auto* image = Find("Hud/Bar")->GetComponent<ui::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->type, ui::ImageType::Filled);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
  EXPECT_EQ(Find("Hud/Bar")->GetComponent<ui::RectTransform>()->sizeDelta, Vec2(200, 20));
  // "Hud/Bar" names an object with a RectTransform and an Image. The field's type decides that the
  // Image is meant, so no class needs to be named.
  EXPECT_EQ(Find("Hud/Play")->GetComponent<ui::Button>()->targetGraphic.Get(), image);
}

TEST(DataPath, NormalizeContentPathKeepsFilesInsideTheRoot) {
  struct Case {
    const char* in;
    const char* out;
    const char* why;
  };
  // The accepted forms show that "./" and doubled slashes are removed. "prefabs/../coin.json"
  // would end up inside the root and is refused all the same: a ".." is not worked out but turned
  // down.
  const Case cases[] = {
      {"prefabs/coin.json", "prefabs/coin.json", ""},
      {"./prefabs//coin.json", "prefabs/coin.json", ""},
      {"/etc/hosts", "", "absolute path"},
      {"C:/content/a.json", "", "absolute path"},
      {"../secrets.json", "", "leaves the content root"},
      {"prefabs/../../x.json", "", "leaves the content root"},
      {"prefabs/../coin.json", "", "leaves the content root"},
      {"prefabs\\coin.json", "", "use '/'"},
      {"", "", "empty content path"},
      {"./", "", "names no file"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(NormalizeContentPath(c.in, &why), c.out) << c.in;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.in << " → " << why;
  }
}

// ---------------------------------------------------------------- scenes

constexpr const char* kCannonPrefab = R"({ "objects": [
  { "name": "Cannon", "layer": 3, "tag": "Gun",
    "components": [ { "type": "Cannon", "range": 5, "shots": 3, "muzzle": "Cannon/Barrel/Tip", "owner": "Cannon" } ],
    "children": [
      { "name": "Barrel", "position": [0, 0, 1],
        "components": [ { "type": "Muzzle", "flash": [1, 1, 0, 1], "@type": "Smoke" }, { "type": "Mast", "height": 2 } ],
        "children": [ { "name": "Tip", "position": [0, 0, 0.5] } ] } ] } ] })";

constexpr const char* kCoinPrefab = R"({ "objects": [
  { "name": "Coin", "components": [ { "type": "Mast", "height": 0.5 } ] } ] })";

// Here "type" names the asset's class and "@type" sets its field of that name.
constexpr const char* kCoinPool = R"({ "type": "PoolRecipe", "prefab": {"prefab": "prefabs/coin.json"},
  "size": 20, "@type": "Brig" })";

// Every field kind, references forwards and backwards, a prefab instance and both colour forms.
constexpr const char* kFixtureScene = R"({ "objects": [
  { "name": "Ship", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "layer": 4, "tag": "Player",
    "components": [
      { "type": "Ship",
        "armed": true, "guns": 12, "speed": 3.5, "motto": "steady",      // comments are fine
        "wake": [1, 2], "offset": [0.5, 0, -1], "bounds": [1, 2, 3, 4],
        "heading": [0, 0, 0.7071068, 0.7071068],
        "sail": [1, 0.5, 0.25], "flag": "#FF000080",
        "kind": "Frigate", "fleet": ["Brig", "Sloop"],
        "target": "Fleet/Escort2", "mast": "Ship/Mast", "anchor": "Ship/Mast/Anchor", "rigging": "Ship:Stay",
        "escorts": ["Fleet/Escort2", "Fleet/Escort1", null],
        "crew": { "count": 40, "captain": "Reed", "post": "Ship/Mast" },
        "watches": [ { "count": 5, "captain": "Ash" }, { "count": 6, "post": "Fleet" } ],
        "coinPrefab": {"prefab": "prefabs/coin.json"}, "prefabMast": {"prefab": "prefabs/coin.json"},
        "recipe": {"asset": "pools/coin.json"} },
      { "type": "Shroud", "lines": 8 },
      { "type": "Stay", "enabled": false, "lines": 2 } ],
    "children": [
      { "name": "Mast", "position": [0, 5, 0],
        "components": [ { "type": "Mast", "height": 14 } ],
        "children": [ { "name": "Anchor", "active": false } ] },
      { "name": "Gun", "prefab": "prefabs/cannon.json", "position": [2, 0, 0],
        "overrides": { "Cannon": { "range": 12 }, "Barrel:Muzzle": { "flash": "#00FF00", "@type": "Spark", "enabled": false } } } ] },
  { "name": "Fleet",
    "children": [
      { "name": "Escort1", "components": [ { "type": "Cannon", "muzzle": "Ship/Gun/Barrel/Tip", "owner": "Ship/Gun" } ] },
      { "name": "Escort2" } ] }
] })";

class DataSceneTest : public DataTest {
 protected:
  // The scene names the cannon, the coin and the pool by paths from the content root, and the pool
  // names the coin again, so the coin prefab is reached by more than one way.
  void WriteFixture() {
    Write("prefabs/cannon.json", kCannonPrefab);
    Write("prefabs/coin.json", kCoinPrefab);
    Write("pools/coin.json", kCoinPool);
    Write("scenes/fixture.json", kFixtureScene);
  }
};

TEST_F(DataSceneTest, DataSceneFixtureLoadsEveryFieldKind) {
  WriteFixture();
  ASSERT_TRUE(Load("scenes/fixture.json")) << Errors();
  // Checked besides the return value, so that a load which succeeds but still complains is
  // noticed.
  EXPECT_TRUE(ctx_.errors.empty()) << Errors();

  ASSERT_EQ(engine_.ActiveScene().rootCount(), 2);
  GameObject* shipGo = Find("Ship");
  ASSERT_NE(shipGo, nullptr);
  EXPECT_EQ(shipGo->layer, 4);
  EXPECT_EQ(shipGo->tag, "Player");
  EXPECT_EQ(shipGo->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(shipGo->transform().localScale(), Vec3(2, 2, 2));
  EXPECT_LT(Angle(shipGo->transform().localRotation(), Euler(0, 90, 0)), 0.01f);
  ASSERT_EQ(shipGo->transform().childCount(), 2);
  EXPECT_EQ(shipGo->transform().GetChild(0)->gameObject().name, "Mast");
  EXPECT_EQ(shipGo->transform().GetChild(1)->gameObject().name, "Gun");
  EXPECT_FALSE(Find("Ship/Mast/Anchor")->activeSelf());
  EXPECT_TRUE(Find("Fleet/Escort2")->activeInHierarchy());

  auto* ship = shipGo->GetComponent<Ship>();
  ASSERT_NE(ship, nullptr);
  EXPECT_TRUE(ship->armed);
  EXPECT_EQ(ship->guns, 12);
  EXPECT_FLOAT_EQ(ship->speed, 3.5f);
  EXPECT_EQ(ship->motto, "steady");
  EXPECT_EQ(ship->wake, Vec2(1, 2));
  EXPECT_EQ(ship->offset, Vec3(0.5f, 0, -1));
  EXPECT_EQ(ship->bounds, Vec4(1, 2, 3, 4));
  // A file gives a quaternion as x, y, z, w, so [0, 0, 0.7071068, 0.7071068] is a turn of 90
  // degrees around z. Read with w first it would be another rotation.
  EXPECT_LT(Angle(ship->heading, Euler(0, 0, 90)), 0.01f);
  // Three channels in the file, so alpha takes the value 1.
  EXPECT_EQ(ship->sail, Color(1, 0.5f, 0.25f, 1));
  // The last two digits, 80, are 128 in decimal, which gives an alpha of 128/255.
  EXPECT_EQ(ship->flag, Color(1, 0, 0, 128 / 255.0f));
  EXPECT_EQ(ship->kind, ShipKind::Frigate);
  EXPECT_EQ(ship->fleet, (std::vector<ShipKind>{ShipKind::Brig, ShipKind::Sloop}));

  // References, including ones to objects written later in the file.
  EXPECT_EQ(ship->target.Get(), Find("Fleet/Escort2"));
  // The file names just the object "Ship/Mast"; the type of the field picks the component on it.
  EXPECT_EQ(ship->mast.Get(), Find("Ship/Mast")->GetComponent<Mast>());
  EXPECT_EQ(ship->anchor.Get(), &Find("Ship/Mast/Anchor")->transform());
  // With a Shroud and a Stay on the ship the plain path would be ambiguous, hence "Ship:Stay" in
  // the file.
  EXPECT_EQ(ship->rigging.Get(), shipGo->GetComponent<Stay>());
  ASSERT_EQ(ship->escorts.size(), 3u);
  EXPECT_EQ(ship->escorts[0].Get(), Find("Fleet/Escort2"));
  EXPECT_EQ(ship->escorts[1].Get(), Find("Fleet/Escort1"));
  // A null in a list keeps its place as an empty reference, so the size stays 3 and later entries
  // would not move up.
  EXPECT_EQ(ship->escorts[2].Get(), nullptr);
  EXPECT_EQ(ship->crew.count, 40);
  EXPECT_EQ(ship->crew.captain, "Reed");
  EXPECT_EQ(ship->crew.post.Get(), Find("Ship/Mast"));
  ASSERT_EQ(ship->watches.size(), 2u);
  EXPECT_EQ(ship->watches[0].captain, "Ash");
  // The first watch has no "post" in the file, and a key left out leaves the member at its
  // default.
  EXPECT_EQ(ship->watches[0].post.Get(), nullptr);
  EXPECT_EQ(ship->watches[1].count, 6);
  EXPECT_EQ(ship->watches[1].post.Get(), Find("Fleet"));

  // Prefab and asset references.
  GameObject* coin = LoadPrefab("prefabs/coin.json", ctx_);
  ASSERT_NE(coin, nullptr);
  // Asking for the prefab again gives the same template the scene's field points at, so the two
  // share one load.
  EXPECT_EQ(ship->coinPrefab.Get(), coin);
  EXPECT_EQ(ship->prefabMast.Get(), coin->GetComponent<Mast>());
  // A template stays inactive, which keeps its components from waking while it waits to be copied.
  EXPECT_FALSE(coin->activeInHierarchy());
  ASSERT_NE(ship->recipe.Get(), nullptr);
  EXPECT_EQ(ship->recipe->size, 20);
  EXPECT_EQ(ship->recipe->kind, ShipKind::Brig);
  EXPECT_EQ(ship->recipe->prefab.Get(), coin);

  // Components in file order, the disabled one never enabled; Awake saw the references set.
  EXPECT_EQ(shipGo->components().size(), 4u);
  // The Stay below is found although it is disabled: "enabled": false still loads the component
  // and its fields.
  EXPECT_EQ(shipGo->GetComponent<Shroud>()->lines, 8);
  EXPECT_FALSE(shipGo->GetComponent<Stay>()->enabled());
  EXPECT_TRUE(ship->mastSetAtAwake);
  EXPECT_EQ(g_awakes, 3);  // the Ship and two Cannons; the prefab templates never wake
}

TEST_F(DataSceneTest, DataScenePrefabInstanceTakesOverridesAndRemapsItsReferences) {
  WriteFixture();
  ASSERT_TRUE(Load("scenes/fixture.json")) << Errors();

  GameObject* gun = Find("Ship/Gun");
  ASSERT_NE(gun, nullptr);
  auto* cannon = gun->GetComponent<Cannon>();
  ASSERT_NE(cannon, nullptr);
  EXPECT_FLOAT_EQ(cannon->range, 12);  // overridden
  EXPECT_EQ(cannon->shots, 3);         // from the prefab file
  EXPECT_EQ(gun->layer, 3);
  EXPECT_EQ(gun->tag, "Gun");
  // The position comes from the scene, while layer and tag, which the scene leaves out, come from
  // the prefab.
  EXPECT_EQ(gun->transform().localPosition(), Vec3(2, 0, 0));
  // The prefab's own references point into this instance, not into the template.
  EXPECT_EQ(cannon->muzzle.Get(), &Find("Ship/Gun/Barrel/Tip")->transform());
  // The prefab file writes this reference as "Cannon", the name of its own root. In the scene that
  // root is called Gun, so the link has to follow the copied object and not the name.
  EXPECT_EQ(cannon->owner.Get(), gun);

  auto* muzzle = Find("Ship/Gun/Barrel")->GetComponent<Muzzle>();
  ASSERT_NE(muzzle, nullptr);
  EXPECT_EQ(muzzle->flash, Color(0, 1, 0, 1));
  EXPECT_EQ(muzzle->type, FlashType::Spark);
  EXPECT_FALSE(muzzle->enabled());
  // The override is applied before the instance is activated. Switching the component off
  // afterwards would have left one call here.
  EXPECT_EQ(muzzle->enables, 0);
  // The Mast on the same object has no override, so it keeps the prefab's height.
  EXPECT_FLOAT_EQ(Find("Ship/Gun/Barrel")->GetComponent<Mast>()->height, 2);

  // Scene references reach into the instance.
  auto* escortCannon = Find("Fleet/Escort1")->GetComponent<Cannon>();
  EXPECT_EQ(escortCannon->muzzle.Get(), &Find("Ship/Gun/Barrel/Tip")->transform());
  EXPECT_EQ(escortCannon->owner.Get(), gun);

  // The template itself is untouched, inactive and never awoken.
  GameObject* tmpl = LoadPrefab("prefabs/cannon.json", ctx_);
  ASSERT_NE(tmpl, nullptr);
  EXPECT_NE(tmpl, gun);
  auto* tmplCannon = tmpl->GetComponent<Cannon>();
  // Still 5, where the instance has 12: overrides go into the copy and must not reach the
  // template, which later instances start from.
  EXPECT_FLOAT_EQ(tmplCannon->range, 5);
  EXPECT_FALSE(tmplCannon->awoken());
  EXPECT_FALSE(tmpl->activeInHierarchy());
  EXPECT_EQ(tmplCannon->muzzle.Get(), &tmpl->transform().Find("Barrel/Tip")->transform());
  auto* tmplMuzzle = tmpl->transform().Find("Barrel")->gameObject().GetComponent<Muzzle>();
  EXPECT_EQ(tmplMuzzle->flash, Color(1, 1, 0, 1));
  EXPECT_EQ(tmplMuzzle->type, FlashType::Smoke);

  // engine::Instantiate copies the template like any prefab.
  GameObject* copy = Instantiate(*tmpl);
  EXPECT_EQ(copy->GetComponent<Cannon>()->muzzle.Get(), &copy->transform().Find("Barrel/Tip")->transform());
  // The copy is active, unlike its template, so its Awake has already run when Instantiate
  // returns.
  EXPECT_TRUE(copy->GetComponent<Cannon>()->awoken());
}

TEST_F(DataSceneTest, DataSceneInstanceAddsComponentsAndChildrenAndReferencesSameNamedCopies) {
  Write("prefabs/cannon.json", kCannonPrefab);
  Write("scenes/two.json", R"({ "objects": [
    { "name": "Left", "prefab": "prefabs/cannon.json",
      "components": [ { "type": "Mast", "height": 7 } ], "children": [ { "name": "Flag" } ] },
    { "name": "Right", "prefab": "prefabs/cannon.json", "active": false },
    { "name": "Spotter", "components": [ { "type": "Cannon", "muzzle": "Right/Barrel/Tip", "owner": "Left/Flag" } ] },
    { "prefab": "prefabs/cannon.json" } ] })");
  // The scene holds three instances of one prefab with different additions, so a mix-up between
  // the copies would show.
  ASSERT_TRUE(Load("scenes/two.json")) << Errors();

  GameObject* left = Find("Left");
  GameObject* right = Find("Right");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_FLOAT_EQ(left->GetComponent<Mast>()->height, 7);
  // The prefab's Barrel stays at index 0, and the child added by the scene follows it.
  ASSERT_EQ(left->transform().childCount(), 2);
  EXPECT_EQ(left->transform().GetChild(1)->gameObject().name, "Flag");
  EXPECT_FALSE(right->activeSelf());
  // An inactive instance is built in full but its components are not woken.
  EXPECT_FALSE(right->GetComponent<Cannon>()->awoken());
  // The unnamed instance takes the prefab root's name.
  EXPECT_EQ(engine_.ActiveScene().GetRootGameObjects()[3]->name, "Cannon");

  auto* spotter = Find("Spotter")->GetComponent<Cannon>();
  // Both instances contain a Barrel/Tip, so the path must be followed from the scene's root. It
  // also reaches into Right, which is inactive.
  EXPECT_EQ(spotter->muzzle.Get(), &Find("Right/Barrel/Tip")->transform());
  EXPECT_NE(spotter->muzzle.Get(), &Find("Left/Barrel/Tip")->transform());
  EXPECT_EQ(spotter->owner.Get(), Find("Left/Flag"));
  // Three instances came from one cached template, so the file was not loaded for each of them.
  EXPECT_EQ(engine_.Module<AssetCache>().prefabCount(), 1u);
}

TEST_F(DataSceneTest, DataSceneAsBuildStepActivatesOnlyAfterTheWholeFileIsBuilt) {
  WriteFixture();
  Write("scenes/broken.json",
        R"({ "objects": [ { "name": "Ship", "components": [ { "type": "Ship", "guns": "many" } ] } ] })");
  // Naming a file here does not load it: the broken scene reports nothing until LoadSceneNow(1)
  // asks for it.
  engine_.SetSceneList({SceneFromFile("fixture", "scenes/fixture.json", ctx_),
                        SceneFromFile("broken", "scenes/broken.json", ctx_)});
  ASSERT_TRUE(engine_.LoadSceneNow(0)) << Errors();
  EXPECT_EQ(engine_.ActiveScene().name(), "fixture");
  auto* ship = Find("Ship")->GetComponent<Ship>();
  EXPECT_TRUE(ship->awoken());
  EXPECT_TRUE(ship->mastSetAtAwake);
  // Remembered so that the failing load below can be shown to add no Awake call.
  int awakes = g_awakes;

  // A bad scene fails whole: the old scene stays and no component of the new one woke.
  EXPECT_FALSE(engine_.LoadSceneNow(1));
  EXPECT_EQ(engine_.ActiveScene().name(), "fixture");
  EXPECT_EQ(g_awakes, awakes);
  // The message goes from the file to the object's path, then to class and field, and ends with
  // the reason and the value found.
  EXPECT_EQ(log_.Count("broken.json: Ship: Ship.guns: expected an integer, got \"many\""), 1);
}

TEST_F(DataSceneTest, DataSceneDumpLoadsBackIntoTheSameScene) {
  WriteFixture();
  // dump.json does not exist yet. It is written further down from the first scene's dump, before
  // index 1 is loaded.
  engine_.SetSceneList({SceneFromFile("fixture", "scenes/fixture.json", ctx_),
                        SceneFromFile("dump", "scenes/dump.json", ctx_)});
  ASSERT_TRUE(engine_.LoadSceneNow(0)) << Errors();
  nlohmann::ordered_json first = SceneToJson(engine_.ActiveScene());

  // The Ship is the first component listed although every object has a Transform; position,
  // rotation and scale belong to the object's own keys.
  auto shipJson = first["objects"][0]["components"][0];
  EXPECT_EQ(shipJson["type"], "Ship");
  EXPECT_EQ(shipJson["kind"], "Frigate");
  EXPECT_EQ(shipJson["target"], "Fleet/Escort2");
  EXPECT_EQ(shipJson["mast"], "Ship/Mast");
  EXPECT_EQ(shipJson["rigging"], "Ship:Stay");  // two Rigging on Ship: the class is named
  EXPECT_EQ(shipJson["escorts"][2], nullptr);
  // References to files are written as an object with the path, so they cannot be mistaken for a
  // path to an object in the scene.
  EXPECT_EQ(shipJson["coinPrefab"], (nlohmann::ordered_json{{"prefab", "prefabs/coin.json"}}));
  EXPECT_EQ(shipJson["recipe"], (nlohmann::ordered_json{{"asset", "pools/coin.json"}}));
  EXPECT_EQ(shipJson["crew"]["captain"], "Reed");
  // The children are Mast and then Gun, so this walks to the Gun's Barrel and its Muzzle. The
  // instance is written out with its contents, with the overrides already in the values.
  auto muzzleJson = first["objects"][0]["children"][1]["children"][0]["components"][0];
  EXPECT_EQ(muzzleJson["type"], "Muzzle");
  EXPECT_EQ(muzzleJson["@type"], "Spark");
  EXPECT_EQ(muzzleJson["enabled"], false);

  Write("scenes/dump.json", first.dump(2));
  ASSERT_TRUE(engine_.LoadSceneNow(1)) << Errors();
  // Dumping the reloaded scene must give the same JSON, which covers the fields the checks above
  // do not name.
  EXPECT_EQ(SceneToJson(engine_.ActiveScene()), first);
  auto* ship = Find("Ship")->GetComponent<Ship>();
  EXPECT_EQ(ship->target.Get(), Find("Fleet/Escort2"));
  // The alpha of 128/255 has no short decimal form, so this shows that the colour goes through the
  // text without loss.
  EXPECT_EQ(ship->flag, Color(1, 0, 0, 128 / 255.0f));
}

// ---------------------------------------------------------------- assets

TEST_F(DataTest, DataAssetIsLoadedOncePerPath) {
  Write("prefabs/coin.json", kCoinPrefab);
  Write("pools/coin.json", kCoinPool);
  Write("waves/one.json", R"({ "type": "WaveTable", "counts": [3, 5, 8] })");
  PoolRecipe* recipe = LoadAsset<PoolRecipe>("pools/coin.json", ctx_);
  ASSERT_NE(recipe, nullptr) << Errors();
  EXPECT_EQ(recipe->path(), "pools/coin.json");
  EXPECT_EQ(recipe->prefab.Get(), LoadPrefab("prefabs/coin.json", ctx_));

  // Changing the file does not reload it: the engine keeps the first load.
  Write("pools/coin.json", R"({ "type": "PoolRecipe", "size": 99 })");
  // The new text with size 99 is not read: the path finds the asset in the cache, and the pointer
  // stays the same.
  EXPECT_EQ(LoadAsset<PoolRecipe>("pools/coin.json", ctx_), recipe);
  // The path is normalised before the lookup, so another spelling of the same file does not create
  // a second asset.
  EXPECT_EQ(LoadAsset<PoolRecipe>("./pools//coin.json", ctx_), recipe);
  EXPECT_EQ(recipe->size, 20);

  // Two components naming the asset share it.
  Write("scenes/s.json", R"({ "objects": [
    { "name": "A", "components": [ { "type": "Ship", "recipe": {"asset": "pools/coin.json"} } ] },
    { "name": "B", "components": [ { "type": "Ship", "recipe": {"asset": "pools/coin.json"} } ] } ] })");
  ASSERT_TRUE(Load("scenes/s.json")) << Errors();
  EXPECT_EQ(Find("A")->GetComponent<Ship>()->recipe.Get(), recipe);
  EXPECT_EQ(Find("B")->GetComponent<Ship>()->recipe.Get(), recipe);
  // The direct loads and the two components add up to a single entry. The wave table is loaded
  // later and is not counted yet.
  EXPECT_EQ(engine_.Module<AssetCache>().assetCount(), 1u);

  WaveTable* waves = LoadAsset<WaveTable>("waves/one.json", ctx_);
  ASSERT_NE(waves, nullptr);
  EXPECT_EQ(waves->counts, (std::vector<int>{3, 5, 8}));
  // The class name comes first and the fields follow in the order in which Fields visits them.
  EXPECT_EQ(AssetToJson(*waves).dump(), R"({"type":"WaveTable","counts":[3,5,8]})");

  // Asking for the wrong class fails without dropping the cached asset.
  EXPECT_EQ(LoadAsset<WaveTable>("pools/coin.json", ctx_), nullptr);
  EXPECT_EQ(log_.Count("pools/coin.json: is a PoolRecipe, not a WaveTable"), 1);
  // The failed request for a WaveTable left the entry in place, so the right class still gets the
  // same object.
  EXPECT_EQ(LoadAsset<PoolRecipe>("pools/coin.json", ctx_), recipe);
}

TEST_F(DataTest, DataAssetErrorsNameTheAssetFile) {
  Write("pools/bad.json",
        R"({ "type": "PoolRecipe", "size": "big", "prefab": "Ship/Mast", "@type": "brig", "colour": 1 })");
  Write("pools/self.json", R"({ "type": "PoolRecipe", "fallback": {"asset": "pools/self.json"} })");
  Write("pools/none.json", R"({ "size": 3 })");
  // Asked for without a class, so the file's own "type" decides what is built. The file has four
  // mistakes, and all four must be reported from this one load.
  EXPECT_EQ(LoadAsset("pools/bad.json", ctx_), nullptr);
  std::string f = File("pools/bad.json");
  EXPECT_EQ(log_.Count(f + ": PoolRecipe.size: expected an integer, got \"big\""), 1) << Errors();
  EXPECT_EQ(log_.Count(f + ": PoolRecipe.prefab: a data asset cannot reference scene objects"), 1)
      << Errors();
  // The enum names are matched with their capitals, so "brig" is unknown, but it is close enough
  // for a suggestion.
  EXPECT_EQ(log_.Count(f + ": PoolRecipe.@type: unknown enum name \"brig\" (did you mean \"Brig\"?)"), 1)
      << Errors();
  EXPECT_EQ(log_.Count(f + ": PoolRecipe.colour: unknown field"), 1) << Errors();
  EXPECT_EQ(LoadAsset("pools/self.json", ctx_), nullptr);
  // One line for the loop. Without the check the file would go on loading itself through its
  // "fallback".
  EXPECT_EQ(log_.Count("files include each other in a loop"), 1) << Errors();
  EXPECT_EQ(LoadAsset("pools/none.json", ctx_), nullptr);
  EXPECT_EQ(log_.Count(File("pools/none.json") + ": type: needs a \"type\""), 1) << Errors();
  // None of the three failed assets may stay in the cache, or a later load would find a
  // half-filled one.
  EXPECT_EQ(engine_.Module<AssetCache>().assetCount(), 0u);
}

// ---------------------------------------------------------------- errors

struct BadCase {
  // The last argument defaults to 0, so just the rows whose prefabs load before the scene fails
  // have to give a number.
  BadCase(const char* n, std::map<std::string, std::string> f, std::vector<std::string> l, size_t t = 0)
      : name(n), files(std::move(f)), lines(std::move(l)), templateObjects(t) {}
  const char* name;
  std::map<std::string, std::string> files;  // scenes/bad.json is the one loaded
  std::vector<std::string> lines;            // each must be in one logged line, after the content root
  size_t templateObjects;                    // objects of prefabs that loaded fine on the way
};

const char* const kOk = R"({ "objects": [ { "name": "Ok" } ] })";

std::vector<BadCase> BadCases() {
  // Puts the given fields on a Ship component at "Ship/Hold", next to a sibling "Ship/Mast" that
  // has a Mast. That gives the reference cases something to hit or just miss: "Ship/Mats" is close
  // to the real child, and "Ship/Hold" exists but has no Mast.
  auto ship = [](const std::string& fields) {
    return R"({ "objects": [ { "name": "Ship", "children": [ { "name": "Mast", "components": [ { "type": "Mast" } ] },
      { "name": "Hold", "components": [ { "type": "Ship", )" +
           fields + R"( } ] } ] } ] })";
  };
  // The names become parts of test names, so they must be unique and made of letters, digits and
  // underscores. A row may list several lines: one load has to report every mistake in the file,
  // not stop at the first. Where a nested file fails, its own errors and the line of the place
  // that asked for it both appear. The rows with 3 at the end use the cannon prefab, whose objects
  // are Cannon, Barrel and Tip.
  return {
      {"UnknownComponent",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Ship", "children": [ { "name": "Mast",
          "components": [ { "type": "Shipp" } ] } ] } ] })"}},
       {"scenes/bad.json: Ship/Mast: Shipp: unknown component type (did you mean \"Ship\"?)"}},
      {"UnknownField",
       {{"scenes/bad.json", ship(R"("sped": 3)")}},
       {"scenes/bad.json: Ship/Hold: Ship.sped: unknown field (did you mean \"speed\"?)"}},
      {"UnknownEnumName",
       {{"scenes/bad.json", ship(R"("kind": "Slop")")}},
       {"scenes/bad.json: Ship/Hold: Ship.kind: unknown enum name \"Slop\" (did you mean \"Sloop\"?); "
        "expected one of "
        "Sloop, Brig, Frigate"}},
      {"EnumAsNumber",
       {{"scenes/bad.json", ship(R"("kind": 1)")}},
       {"scenes/bad.json: Ship/Hold: Ship.kind: expected one of Sloop, Brig, Frigate, got 1"}},
      {"WrongType",
       {{"scenes/bad.json", ship(R"("speed": "fast")")}},
       {"scenes/bad.json: Ship/Hold: Ship.speed: expected a number, got \"fast\""}},
      {"FractionForInt",
       {{"scenes/bad.json", ship(R"("guns": 3.5)")}},
       {"scenes/bad.json: Ship/Hold: Ship.guns: expected an integer, got 3.5"}},
      {"NestedStructField",
       {{"scenes/bad.json", ship(R"("crew": { "count": "many", "cook": "Sam" })")}},
       {"scenes/bad.json: Ship/Hold: Ship.crew.count: expected an integer, got \"many\"",
        "scenes/bad.json: Ship/Hold: Ship.crew.cook: unknown field"}},
      {"ListElement",
       {{"scenes/bad.json", ship(R"("watches": [ {}, { "count": true } ], "fleet": ["Brig", "Junk"])")}},
       {"scenes/bad.json: Ship/Hold: Ship.watches[1].count: expected an integer, got true",
        "scenes/bad.json: Ship/Hold: Ship.fleet[1]: unknown enum name \"Junk\""}},
      {"BadColours",
       {{"scenes/bad.json", ship(R"("sail": "#GG0000", "flag": [255, 0, 0])")}},
       {"scenes/bad.json: Ship/Hold: Ship.sail: expected [r, g, b], [r, g, b, a] or \"#RRGGBB\" / "
        "\"#RRGGBBAA\", got \"#GG0000\"",
        "scenes/bad.json: Ship/Hold: Ship.flag: colour channels go from 0 to 1"}},
      {"BadVectorAndQuat",
       {{"scenes/bad.json", ship(R"("offset": [1, 2], "heading": [0, 0, 0, 0])")}},
       {"scenes/bad.json: Ship/Hold: Ship.offset: expected [x, y, z], got an array of 2",
        "scenes/bad.json: Ship/Hold: Ship.heading: a quaternion cannot be [0, 0, 0, 0]"}},
      {"UnresolvedChild",
       {{"scenes/bad.json", ship(R"("target": "Ship/Mats")")}},
       {"scenes/bad.json: Ship/Hold: Ship.target: \"Ship\" has no child \"Mats\" (did you mean \"Mast\"?)"}},
      {"UnresolvedRoot",
       {{"scenes/bad.json", ship(R"("escorts": ["Ship", "Armada/One"])")}},
       {"scenes/bad.json: Ship/Hold: Ship.escorts[1]: no object \"Armada\" at the top of the file"}},
      {"ReferenceWithoutFittingComponent",
       {{"scenes/bad.json", ship(R"("mast": "Ship/Hold")")}},
       {"scenes/bad.json: Ship/Hold: Ship.mast: \"Ship/Hold\" has no component that is a Mast"}},
      {"NamedComponentOfWrongType",
       {{"scenes/bad.json", ship(R"("mast": "Ship/Hold:Ship")")}},
       {"scenes/bad.json: Ship/Hold: Ship.mast: the Ship on \"Ship/Hold\" is not a Mast"}},
      {"AmbiguousComponent",
       {{"scenes/bad.json",
         R"({ "objects": [ { "name": "Ship", "components": [ { "type": "Shroud" }, { "type": "Stay" },
          { "type": "Ship", "rigging": "Ship" } ] } ] })"}},
       {"scenes/bad.json: Ship: Ship.rigging: \"Ship\" has 2 components that are a Rigging; name one: "
        "\"Ship:Shroud\" or \"Ship:Stay\""}},
      {"AmbiguousPath",
       {{"scenes/bad.json",
         R"({ "objects": [ { "name": "Ship", "children": [ { "name": "Mast" }, { "name": "Mast" } ],
          "components": [ { "type": "Ship", "target": "Ship/Mast" } ] } ] })"}},
       {"scenes/bad.json: Ship: Ship.target: the path \"Ship/Mast\" names 2 objects"}},
      {"MalformedJson",
       {{"scenes/bad.json", "{ \"objects\": [\n  { \"name\": \"Ship\",, }\n] }"}},
       {"scenes/bad.json: malformed JSON: parse error at line 2, column"}},
      {"MissingSceneFile", {}, {"scenes/bad.json: cannot open", "scenes/bad.json: no such file"}},
      {"MissingPrefabFile",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "prefabs/none.json" } ] })"}},
       {"scenes/bad.json: Gun: prefab: \"prefabs/none.json\": cannot open",
        "prefabs/none.json: no such file"}},
      {"MissingPrefabInField",
       {{"scenes/bad.json", ship(R"("coinPrefab": {"prefab": "prefabs/none.json"})")}},
       {"scenes/bad.json: Ship/Hold: Ship.coinPrefab: prefab \"prefabs/none.json\": cannot open"}},
      {"PrefabPathEscapes",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "../outside.json" } ] })"}},
       {"scenes/bad.json: Gun: prefab: \"../outside.json\": content path \"../outside.json\" leaves the "
        "content root "
        "with \"..\""}},
      {"AssetPathAbsolute",
       {{"scenes/bad.json", ship(R"("recipe": {"asset": "/etc/hosts"})")}},
       {"scenes/bad.json: Ship/Hold: Ship.recipe: asset \"/etc/hosts\": absolute path"}},
      {"AssetOfWrongClass",
       {{"scenes/bad.json", ship(R"("recipe": {"asset": "waves/w.json"})")},
        {"waves/w.json", R"({ "type": "WaveTable" })"}},
       {"scenes/bad.json: Ship/Hold: Ship.recipe: asset \"waves/w.json\" is a WaveTable, not a PoolRecipe"}},
      {"ErrorsInsidePrefab",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "prefabs/broken.json" } ] })"},
        {"prefabs/broken.json",
         R"({ "objects": [ { "name": "Broken", "components": [ { "type": "Cannon", "range": [1] } ] } ] })"}},
       {"prefabs/broken.json: Broken: Cannon.range: expected a number, got an array of 1",
        "scenes/bad.json: Gun: prefab: \"prefabs/broken.json\": has errors"}},
      {"PrefabIncludesItself",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "prefabs/loop.json" } ] })"},
        {"prefabs/loop.json",
         R"({ "objects": [ { "name": "Loop", "children": [ { "prefab": "prefabs/loop.json" } ] } ] })"}},
       {"prefabs/loop.json: Loop/children[0]: prefab: \"prefabs/loop.json\": files include each other in a "
        "loop"}},
      {"PrefabWithTwoRoots",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "prefabs/two.json" } ] })"},
        {"prefabs/two.json", R"({ "objects": [ { "name": "A" }, { "name": "B" } ] })"}},
       {"prefabs/two.json: objects: a prefab file holds exactly one object, its root; found 2"}},
      {"OverrideOfMissingComponent",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "prefabs/cannon.json",
          "overrides": { "Barrel:Cannon": { "range": 1 }, "Cannon": { "rnge": 2 }, "Bore:Muzzle": {} } } ] })"},
        {"prefabs/cannon.json", kCannonPrefab}},
       {"scenes/bad.json: Gun: overrides[\"Barrel:Cannon\"]: \"Gun/Barrel\" has no Cannon component in its "
        "prefab",
        "scenes/bad.json: Gun: Cannon.rnge: unknown field (did you mean \"range\"?)",
        "scenes/bad.json: Gun: overrides[\"Bore:Muzzle\"]: \"Gun\" has no child \"Bore\" in its prefab"},
       3},
      {"OverridesWithoutPrefab",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Ship", "overrides": { "Ship": {} } } ] })"}},
       {"scenes/bad.json: Ship: overrides: only a prefab instance"}},
      {"ObjectKeys",
       {{"scenes/bad.json",
         R"({ "objects": [ { "name": "Ship", "postion": [0, 0, 0], "layer": 40, "active": 1,
          "rotation": "north", "components": [ { "type": "Transform" } ] }, { "name": "a/b" } ] })"}},
       {"scenes/bad.json: Ship: postion: unknown key (did you mean \"position\"?)",
        "scenes/bad.json: Ship: layer: layers go from 0 to 31, got 40",
        "scenes/bad.json: Ship: active: expected true or false, got 1",
        "scenes/bad.json: Ship: rotation: expected [x, y, z] Euler degrees or a quaternion [x, y, z, w], got "
        "\"north\"",
        "scenes/bad.json: Ship: Transform: every object has one",
        "scenes/bad.json: objects[1]: name: names cannot contain '/' or ':'"}},
      {"FieldsNamedLikeKeys",
       {{"scenes/bad.json", R"({ "objects": [ { "name": "Gun", "prefab": "prefabs/cannon.json",
          "components": [ { "type": "Muzzle", "@flash": [1, 1, 1], "@typo": "Spark", "@type": "Fog" } ],
          "overrides": { "Barrel:Muzzle": { "type": "Smoke" } } } ] })"},
        {"prefabs/cannon.json", kCannonPrefab}},
       {"scenes/bad.json: Gun: Muzzle.@flash: unknown field (\"flash\" needs no '@')",
        "scenes/bad.json: Gun: Muzzle.@typo: unknown field (did you mean \"@type\"?)",
        "scenes/bad.json: Gun: Muzzle.@type: unknown enum name \"Fog\"",
        "scenes/bad.json: Gun/Barrel: Muzzle.type: the override's key names the class"},
       3},
      {"NotAScene",
       {{"scenes/bad.json", R"([1, 2])"}},
       {"scenes/bad.json: expected {\"objects\": [...]}, got an array of 2"}},
      {"ValueTheClassRefuses",
       {{"scenes/bad.json", ship(R"("guns": -2, "watches": [ { "count": 2 }, { "count": 0 } ])")}},
       {"scenes/bad.json: Ship/Hold: Ship.guns: must not be negative, got -2",
        "scenes/bad.json: Ship/Hold: Ship.watches[1].count: must be at least 1"}},
      {"BadReferenceForms",
       {{"scenes/bad.json", ship(R"("target": 3, "mast": "Ship//Mast", "anchor": {"prefab": 1})")}},
       {"scenes/bad.json: Ship/Hold: Ship.target: expected a reference: a path \"Object/Child\", "
        "{\"prefab\": path}, {\"asset\": path} or "
        "null, got 3",
        "scenes/bad.json: Ship/Hold: Ship.mast: bad reference path \"Ship//Mast\"",
        "scenes/bad.json: Ship/Hold: Ship.anchor: expected a reference"}},
  };
}

// GoogleTest finds this function through the namespace of its argument, so it must stay in the one
// BadCase is in. Failures then show the case's name and not the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class DataErrorTest : public DataTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(DataErrorTest, DataErrorIsOneLineNamingFileObjectAndFieldAndNothingIsLeft) {
  const BadCase& c = GetParam();
  for (const auto& [path, text] : c.files) Write(path, text);
  // Taken before the load, so the later comparison shows how many objects the failed load left
  // behind.
  size_t before = engine_.ObjectCount();
  EXPECT_FALSE(Load("scenes/bad.json"));
  for (const std::string& expected : c.lines)
    EXPECT_EQ(log_.Count(root_ + "/" + expected), 1) << "expected a line with: " << expected << "\ngot:\n"
                                                     << Errors();
  // Equal counts mean that an error was neither lost on its way to the log nor logged without
  // being kept in the context.
  EXPECT_EQ(ctx_.errors.size(), log_.Lines().size());
  for (const std::string& line : ctx_.errors) {
    // rfind with position 0 looks at the start of the line alone, so this checks that the line
    // begins with the content root.
    EXPECT_EQ(line.rfind(root_ + "/", 0), 0u) << line;
    // One error is one line, which is what lets the counts of errors and log lines be compared
    // above.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  EXPECT_EQ(engine_.ActiveScene().rootCount(), 0);
  // The scene's own objects must be gone. What may stay are the templates of prefabs that loaded
  // without error, 3 objects for the cannon.
  EXPECT_EQ(engine_.ObjectCount(), before + c.templateObjects);
  // Activation comes after the whole file has been built, so a component that was fine by itself
  // must not have been woken either.
  EXPECT_EQ(g_awakes, 0);

  // The engine still works after the failure and the same context loads a good file.
  Write("scenes/ok.json", kOk);
  // The same context is used again: errors from the failed load must not make the next one fail.
  EXPECT_TRUE(Load("scenes/ok.json")) << Errors();
  EXPECT_NE(Find("Ok"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(DataErrors, DataErrorTest, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<BadCase>& p) {
                           // Names each test after its row, where the default would be a bare
                           // index, so a single case can be picked by name.
                           return std::string(p.param.name);
                         });

TEST_F(DataTest, DataErrorsOfAFileAreAllReportedUpToTheCap) {
  std::string objects;
  // 80 objects with one mistake each, so the number of errors is known and the index shows which
  // ones were kept.
  for (int i = 0; i < 80; ++i)
    objects += std::string(i ? "," : "") + R"({ "name": "S)" + std::to_string(i) +
               R"(", "components": [ { "type": "Ship", "speed": "slow" } ] })";
  Write("scenes/many.json", R"({ "objects": [ )" + objects + "] }");
  EXPECT_FALSE(Load("scenes/many.json"));
  // 50 errors and one closing line. 80 - 50 = 30 are left out, and that is the number the closing
  // line gives.
  ASSERT_EQ(ctx_.errors.size(), 51u);
  EXPECT_EQ(ctx_.errors[0], File("scenes/many.json") + ": S0: Ship.speed: expected a number, got \"slow\"");
  // S49 in place 49 shows that the first 50 are kept in file order.
  EXPECT_EQ(ctx_.errors[49], File("scenes/many.json") + ": S49: Ship.speed: expected a number, got \"slow\"");
  EXPECT_EQ(ctx_.errors[50], File("scenes/many.json") + ": 30 more errors not shown");
  EXPECT_EQ(engine_.ObjectCount(), 0u);
}

TEST_F(DataTest, DataErrorPrefabThatFailedIsReportedOncePerLoad) {
  Write("prefabs/broken.json", R"({ "objects": [ { "name": "B", "components": [ { "type": "Nope" } ] } ] })");
  Write("scenes/s.json", R"({ "objects": [ { "name": "A", "prefab": "prefabs/broken.json" },
    { "name": "C", "prefab": "prefabs/broken.json" } ] })");
  // Two objects use the same broken prefab, so the second one meets a file that has already failed
  // during this load.
  EXPECT_FALSE(Load("scenes/s.json"));
  // The details inside the prefab are given once. Both places that use it still get a line, but
  // the second says "did not load" where the first says "has errors".
  EXPECT_EQ(log_.Count("prefabs/broken.json: B: Nope: unknown component type"), 1) << Errors();
  EXPECT_EQ(log_.Count("s.json: A: prefab: \"prefabs/broken.json\": has errors"), 1) << Errors();
  EXPECT_EQ(log_.Count("s.json: C: prefab: \"prefabs/broken.json\": did not load"), 1) << Errors();
  // A failed prefab gives null when asked for directly as well, so the caller does not get a
  // half-built template.
  EXPECT_EQ(LoadPrefab("prefabs/broken.json", ctx_), nullptr);
  EXPECT_EQ(LoadPrefab("prefabs/none.json", ctx_), nullptr);
  EXPECT_EQ(log_.Count("prefabs/none.json: cannot open"), 1) << Errors();
  // Neither the scene's objects nor the broken prefab's parts may remain in the engine.
  EXPECT_EQ(engine_.ObjectCount(), 0u);
}

}  // namespace
}  // namespace engine
