// A stop asked for in the middle of a content load (a signal arriving) ends the load at the next object:
// the load fails as a bad file does, in one line, leaving nothing built.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StopRequest.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

int g_fieldReads = 0;

// Reading its fields asks the program to stop, as a signal arriving just then would.
class StopAsker : public Component {
  ENGINE_COMPONENT(StopAsker)

 public:
  int after = 0;
  void Fields(FieldVisitor& v) override {
    v("after", after);
    if (++g_fieldReads > after) RequestStop(SIGTERM);
  }
};

class LoadStopTest : public ::testing::Test {
 protected:
  LoadStopTest()
      : root_((fs::temp_directory_path() / ("broadside_loadstop_" + std::to_string(::getpid()))).string()),
        ctx_(root_, components_) {
    g_fieldReads = 0;
    ClearStopRequest();
    RegisterEngineComponents(components_);
    components_.Register<StopAsker>();
    fs::create_directories(fs::path(root_) / "scenes");
    fs::create_directories(fs::path(root_) / "prefabs");
  }
  ~LoadStopTest() override {
    ClearStopRequest();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(fs::path(root_) / rel) << text;
  }
  bool Load(const std::string& rel) { return LoadScene(rel, engine_.ActiveScene(), ctx_); }

  Engine engine_;
  LogCapture log_;
  ComponentRegistry components_;
  std::string root_;
  LoadContext ctx_;
};

TEST_F(LoadStopTest, AStopDuringTheReadEndsTheLoadAtTheNextObjectWithNothingBuilt) {
  Write("prefabs/crate.json", R"({ "objects": [ { "name": "Crate", "children": [ { "name": "Lid" } ] } ] })");
  Write("scenes/s.json", R"({ "objects": [
    { "name": "A", "components": [ { "type": "StopAsker", "after": 0 } ] },
    { "name": "B", "prefab": "prefabs/crate.json" },
    { "name": "C", "components": [ { "type": "StopAsker" } ] } ] })");
  EXPECT_FALSE(Load("scenes/s.json"));
  EXPECT_EQ(g_fieldReads, 1) << "the object after the request was not read";
  ASSERT_EQ(ctx_.errors.size(), 1u);
  EXPECT_EQ(ctx_.errors[0], "scenes/s.json: load stopped: the program is ending");
  EXPECT_EQ(engine_.ObjectCount(), 0u) << "not the prefab's template either";
  EXPECT_EQ(engine_.ActiveScene().GetRootGameObjects().size(), 0u);

  // A prefab asked for while the stop stands gives up too; once it is withdrawn, the same files load.
  EXPECT_EQ(LoadPrefab("prefabs/crate.json", ctx_), nullptr);
  EXPECT_EQ(log_.Count("prefabs/crate.json: load stopped"), 1);
  ClearStopRequest();
  g_fieldReads = -100;
  EXPECT_TRUE(Load("scenes/s.json")) << ctx_.errors.back();
  EXPECT_EQ(engine_.ActiveScene().GetRootGameObjects().size(), 3u);
}

}  // namespace
}  // namespace engine
