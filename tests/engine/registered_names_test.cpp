// Content names shapes and sprites by the names they were registered under; the loader turns each
// name into its index once, and a name nothing registered is one error line naming file, object and
// field, with nothing of the file left in the scene.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives each test its own engine, content folder and load context. Members are built in
// declaration order, so root_ and components_ must stay above ctx_, whose constructor takes both.
class RegisteredNamesTest : public ::testing::Test {
 protected:
  // Scenes name components by type strings such as "MeshRenderer", so the engine's types have to
  // be registered before the first Load.
  RegisteredNamesTest() : ctx_(root_, components_) { RegisterEngineComponents(components_); }
  ~RegisteredNamesTest() override {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static std::string MakeRoot() {
    std::string dir = (fs::path(testing::TempDir()) / "registered_names_XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, which is why it gets the string's own
    // writable buffer, and creates a folder no other run shares.
    if (!mkdtemp(dir.data())) return {};
    return dir;
  }
  bool Load(const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before LoadScene opens the file.
    std::ofstream(fs::path(root_) / "scene.json", std::ios::trunc) << text;
    return LoadScene("scene.json", engine_.ActiveScene(), ctx_);
  }

  Engine engine_;
  std::string root_ = MakeRoot();
  ComponentRegistry components_;
  LoadContext ctx_;
};

TEST_F(RegisteredNamesTest, KnownNamesLoadAsTheirIndices) {
  ASSERT_TRUE(Load(R"({ "objects": [
    { "name": "Box", "components": [ { "type": "MeshRenderer", "mesh": { "shape": "Cone" } } ] },
    { "name": "Hud", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Badge", "components": [ { "type": "RectTransform" }, { "type": "Image", "sprite": "ring" } ] },
      { "name": "Plain", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] } ] })"));
  std::vector<GameObject*> roots = engine_.ActiveScene().GetRootGameObjects();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->GetComponent<MeshRenderer>()->mesh.shape, MeshShape::Cone);
  Transform* badge = roots[1]->transform().Find("Badge");
  Transform* plain = roots[1]->transform().Find("Plain");
  ASSERT_TRUE(badge && plain);
  EXPECT_EQ(badge->gameObject().GetComponent<ui::Image>()->sprite, ui::SpriteId::Ring);
  // "Plain" gives no sprite field, so it must keep the default sprite and raise no error.
  EXPECT_EQ(plain->gameObject().GetComponent<ui::Image>()->sprite, ui::SpriteId::White);
  EXPECT_TRUE(ctx_.errors.empty());
}

TEST_F(RegisteredNamesTest, AnUnknownShapeOrSpriteIsOneLineNamingFileObjectAndField) {
  struct Case {
    const char* what;
    const char* scene;
    std::string line;  // the start of the one error line
  };
  const Case cases[] = {
      {"shape",
       R"({ "objects": [ { "name": "Box", "components": [
         { "type": "MeshRenderer", "mesh": { "shape": "Cubee", "size": [1, 2, 1] } } ] } ] })",
       root_ +
           "/scene.json: Box: MeshRenderer.mesh.shape: unknown enum name \"Cubee\" (did you mean \"Cube\"?)"},
      {"sprite",
       R"({ "objects": [ { "name": "Hud", "components": [ { "type": "Canvas" } ], "children": [
         { "name": "Badge", "components": [ { "type": "RectTransform" },
           { "type": "Image", "sprite": "circel" } ] } ] } ] })",
       root_ +
           "/scene.json: Hud/Badge: Image.sprite: unknown enum name \"circel\" (did you mean \"circle\"?)"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // ctx_ outlives each case, so the first case's error would otherwise be counted in the second.
    ctx_.errors.clear();
    EXPECT_FALSE(Load(c.scene)) << c.what;
    ASSERT_EQ(ctx_.errors.size(), 1u) << c.what;
    // rfind with position 0 can match at the very start alone, making this a prefix test; the
    // loader may add text after the suggestion.
    EXPECT_EQ(ctx_.errors[0].rfind(c.line, 0), 0u) << c.what << ": " << ctx_.errors[0];
    EXPECT_EQ(log.Lines().size(), 1u) << c.what;
    // "Box" and "Hud" are sound apart from one field, yet neither may remain as a root.
    EXPECT_EQ(engine_.ActiveScene().rootCount(), 0) << c.what;
  }
}

}  // namespace
