// The offscreen screenshot of a tiny scene on the fixed clock, and the ad placeholder a windowed run
// draws over the game and closes on a tap.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/app/AdPlaceholder.h"
#include "engine/app/App.h"
#include "engine/app/ImGuiLayer.h"
#include "engine/app/Window.h"
#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/services/LocalServices.h"

using namespace engine;

namespace {

// Counts the frames it sees, so the test knows how far the clock ran.
class FrameCounter : public Component {
  ENGINE_COMPONENT(FrameCounter)
 public:
  // Points at a counter in the test body. It must be set before the first frame, because Update
  // writes through it unconditionally, and the counter has to outlive the run.
  int* updates = nullptr;
  void Update() override { ++*updates; }
};

// A unit cube, each face its own four corners so the flat normals stay sharp.
bool CubeMesh(const MeshSource&, MeshData& out) {
  const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& normal : n) {
    // The helper axis must not be parallel to the normal, or the cross product below would be zero
    // and the face would collapse. The top and bottom faces take x, the other four take y.
    const Vec3 u = std::abs(normal.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 v = glm::cross(normal, u);
    // Indices count from the start of the whole mesh, so each face adds the number of vertices
    // pushed before it: with an empty mesh the third face starts at 8.
    const auto base = static_cast<uint32_t>(out.positions.size());
    for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
      // The normal reaches the face's plane and the two axes spread the corners over it. Halving
      // the sum puts every coordinate at -0.5 or 0.5, which gives sides of length 1.
      out.positions.push_back(0.5f * (normal + c.x * u + c.y * v));
      out.normals.push_back(normal);
    }
    // Counter-clockwise seen from outside: cross(b - a, c - a) along the normal.
    static constexpr uint32_t kOutward[] = {0, 1, 2, 0, 2, 3}, kInward[] = {0, 2, 1, 0, 3, 2};
    // For the +x face u is (0, 1, 0) and v is (0, 0, 1), so cross(u, v) is (1, 0, 0) and the dot
    // is 1: corners 0, 1, 2 already turn the right way.
    const bool outward = glm::dot(glm::cross(u, v), normal) > 0;
    for (uint32_t i : outward ? kOutward : kInward) out.indices.push_back(base + i);
  }
  return true;
}

// Gives each test its own temporary folder, named after the test, so the pictures and save folders
// of different tests cannot mix.
class AppScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("broadside_shot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed never reached TearDown. Its leftovers would let the checks for
    // existing files pass on old pictures.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    options.screenshot = (dir / "shot.png").string();
    options.saveDir = (dir / "save").string();
    options.screenshotAt = 0.5;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  AppOptions options;
};

TEST_F(AppScreenshotTest, WritesTheFrameAtTheRequestedTimeAtWindowSize) {
  int updates = 0;
  auto setup = [&](Engine&, const AppOptions&) {
    GetRenderBackend().SetMeshProvider(CubeMesh);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 0, -4});
    // A dark blue, far from the box's orange, so that the colour count and the corner comparison
    // below can tell the two apart.
    cam->AddComponent<Camera>()->backgroundColor = Color(0.1f, 0.1f, 0.3f);

    GameObject* box = GameObject::Create("box");
    box->transform().SetLocalEulerAngles({30, 40, 0});
    auto* renderer = box->AddComponent<MeshRenderer>();
    renderer->mesh.shape = MeshShape::Cube;
    renderer->localBounds.size = {1, 1, 1};
    Material* m = Material::Create(Shader::Find("Unlit/Color"), "box");
    // Unlit, so the tint reaches the picture without shading: 1, 0.5 and 0 become about 255, 128
    // and 0, the values expected at the centre.
    m->SetColor(Shader::PropertyToID("_tint"), Color(1, 0.5f, 0));
    renderer->SetSharedMaterial(m);
    box->AddComponent<FrameCounter>()->updates = &updates;
    return true;
  };
  const int rc = RunScreenshot(options, setup);
  // This has to come before the assertion on 0, or a machine without a context would fail the test
  // instead of skipping it.
  if (rc == 3) GTEST_SKIP() << "no offscreen GL context here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(updates, 32);  // 0.5 s of 1/64 s frames

  int w = 0, h = 0, channels = 0;
  // The last argument makes stb_image return four channels whatever the file holds. The pixel
  // arithmetic below steps by 4 and depends on it.
  stbi_uc* pixels = stbi_load(options.screenshot.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  auto at = [&](int x, int y) {
    const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
    // Packs red, green and blue into one int and drops alpha, so colours can be compared and kept
    // in a set.
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  std::set<int> colours;
  // Every eighth pixel both ways is 68 by 120 samples, enough to notice a flat picture without
  // visiting each pixel.
  for (int y = 0; y < h; y += 8)
    for (int x = 0; x < w; x += 8) colours.insert(at(x, y));
  EXPECT_GT(colours.size(), 1u) << "one flat colour";
  // The unlit box covers the middle in its own colour.
  const int centre = at(w / 2, h / 2);
  EXPECT_NEAR(centre >> 16, 255, 2);
  EXPECT_NEAR((centre >> 8) & 255, 128, 2);
  EXPECT_NEAR(centre & 255, 0, 2);
  // Row 4 is near the top edge, above the box, so it must show the background.
  EXPECT_NE(at(w / 2, 4), centre);
  stbi_image_free(pixels);
}

TEST_F(AppScreenshotTest, ASeriesOfTimesWritesOnePictureAtEachNamedByItsTime) {
  const std::string shot = (dir / "day.png").string();
  // The later time comes first here, so the check on the printed order shows that the times are
  // sorted and not just followed as given.
  const char* argv[] = {"broadside", "--screenshot", shot.c_str(), "--at", "0.5,0.25"};
  std::string error;
  ASSERT_TRUE(ParseOptions(5, argv, options, error)) << error;
  int updates = 0;
  auto setup = [&](Engine& e, const AppOptions&) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    GameObject::Create("clock")->AddComponent<FrameCounter>()->updates = &updates;
    e.app().persistentDataPath = dir.string();
    return true;
  };
  // The capture is ended right after the run, before a skip or a failed assertion can return and
  // leave stdout redirected.
  testing::internal::CaptureStdout();
  const int rc = RunScreenshot(options, setup);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (rc == 3) GTEST_SKIP() << "no offscreen GL context here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(updates, 32) << "the run ends at the last time";
  // The time goes between the stem and the extension: day.png at 0.25 becomes day-0.25.png. The
  // plain name is not written.
  EXPECT_TRUE(std::filesystem::exists(dir / "day-0.25.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "day-0.5.png"));
  EXPECT_FALSE(std::filesystem::exists(shot));
  // A missing first name gives npos, the largest value, so the comparison fails in that case too.
  EXPECT_LT(printed.find("day-0.25.png"), printed.find("day-0.5.png")) << "in time order";

  const char* bad[] = {"broadside", "--at", "0.25,soon"};
  AppOptions rejected;
  EXPECT_FALSE(ParseOptions(3, bad, rejected, error));
  EXPECT_NE(error.find("--at"), std::string::npos);
}

TEST_F(AppScreenshotTest, AGameThatCannotStartWritesNothing) {
  // A setup that returns false ends the run with code 1, and no picture may be left behind.
  const int rc = RunScreenshot(options, [](Engine&, const AppOptions&) { return false; });
  if (rc == 3) GTEST_SKIP() << "no offscreen GL context here";
  EXPECT_EQ(rc, 1);
  EXPECT_FALSE(std::filesystem::exists(options.screenshot));
}

// The second run in the same save folder takes its linked programs from the first run's cache.
TEST_F(AppScreenshotTest, TheSaveFolderKeepsTheLinkedProgramsForTheNextRun) {
  auto setup = [](Engine&, const AppOptions&) { return true; };
  std::vector<std::string> rendererLines;
  for (int run = 0; run < 2; ++run) {
    // A new capture for each run, so the driver check below looks at this run's lines only. The
    // renderer lines are gathered outside the loop, in run order.
    LogCapture log;
    const int rc = RunScreenshot(options, setup);
    if (rc == 3) GTEST_SKIP() << "no offscreen GL context here";
    ASSERT_EQ(rc, 0);
    if (log.Count("keeps no program binaries")) GTEST_SKIP() << "the driver keeps no program binaries";
    for (const std::string& line : log.Lines())
      if (line.find("GL renderer:") != std::string::npos) rendererLines.push_back(line);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "save" / "gl_programs.bin"));
  // Asserted, not expected, because the lines below index both entries.
  ASSERT_EQ(rendererLines.size(), 2u);
  // The leading space matters: without it "10 programs" would match as well.
  EXPECT_NE(rendererLines[0].find(" 0 programs from the program cache"), std::string::npos)
      << rendererLines[0];
  EXPECT_NE(rendererLines[1].find(" 0 compiled"), std::string::npos) << rendererLines[1];
}

// Leaves the scene it is in for the next one in the list after a few frames, as the splash does.
class LeaveAfter : public Component {
  ENGINE_COMPONENT(LeaveAfter)
 public:
  int frames = 3;
  void Update() override {
    // The comparison is with exactly zero, so the load is asked for once, on the third Update.
    // Later calls would go negative and do nothing. Index 1 is "Stage" in the list below.
    if (--frames == 0) Engine::Current().LoadScene(1);
  }
};

// A windowed run says once when the first frame of the scene after the first one is on screen.
TEST(AppWindowedRun, TheFirstFrameAfterTheEntrySceneIsLoggedOnce) {
  // The final 0 keeps a video driver that the environment has already chosen.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "broadside_windowed_first_stage";
  std::filesystem::remove_all(dir);
  AppOptions options;
  options.saveDir = (dir / "save").string();
  // Ends the run by itself. The entry scene leaves on its third update, so 12 frames leave room
  // for the next scene to be shown.
  options.frames = 12;
  auto setup = [](Engine& e, const AppOptions&) {
    e.SetSceneList({{"Entry",
                     [](Scene&) {
                       GameObject::Create("leaver")->AddComponent<LeaveAfter>();
                       return true;
                     }},
                    {"Stage", [](Scene&) {
                       GameObject* cam = GameObject::Create("Main Camera");
                       cam->tag = "MainCamera";
                       cam->AddComponent<Camera>();
                       return true;
                     }}});
    return e.LoadSceneNow(0);
  };
  LogCapture log;
  const int rc = RunWindowed(options, setup);
  // Cleaned up before the skip and the assertion, since either can return early.
  std::filesystem::remove_all(dir);
  if (rc == kExitNoDisplay) GTEST_SKIP() << "no offscreen GL window here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(log.Count("First stage frame after"), 1);
  EXPECT_EQ(log.Count("ms before)"), 1);
}

class AppAdPlaceholderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.hidden = true;
    std::string error;
    window = Window::Open(o, error);
    // Skipping here returns from SetUp before the services start, and GoogleTest then does not run
    // the test body.
    if (!window) GTEST_SKIP() << "no GL context can be made here: " << error;
    // With this off, pumping the services leaves an open ad alone, so only the tap can close it.
    services.Config().closeAdsOnPump = false;
    services.Ads().Start("key", [] {});
    services.Pump();
  }
  SDL_Event Pointer(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // The middle of a 540 by 960 window.
    e.button.x = 270;
    e.button.y = 480;
    return e;
  }

  std::unique_ptr<Window> window;
  LocalServices services{LocalServicesConfig{}, [] { return 0.0; }};
};

TEST_F(AppAdPlaceholderTest, CoversTheScreenAndATapClosesTheAd) {
  AdPlaceholder ad(&services.Ads());
  EXPECT_FALSE(ad.showing());
  EXPECT_FALSE(ad.HandleEvent(Pointer(SDL_MOUSEBUTTONDOWN)));  // no ad: the game's event

  int closes = 0;
  services.Ads().Listeners().interstitialClosed = [&] { ++closes; };
  services.Ads().ShowInterstitial();
  // The request alone is not enough to rely on: the ad is checked only after the services have
  // been pumped, and the same holds for its close below.
  services.Pump();
  ASSERT_TRUE(ad.showing());

  ImGuiLayer layer(*window);
  ASSERT_TRUE(layer.ok());
  // The GL functions are looked up through SDL at run time, which needs the window's context to
  // exist already.
  auto clearColor =
      reinterpret_cast<void (*)(float, float, float, float)>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<void (*)(unsigned)>(SDL_GL_GetProcAddress("glClear"));
  auto readPixels = reinterpret_cast<void (*)(int, int, int, int, unsigned, unsigned, void*)>(
      SDL_GL_GetProcAddress("glReadPixels"));
  ASSERT_TRUE(clearColor && clear && readPixels);
  clearColor(1, 0, 0, 1);  // red shows wherever the panel is not
  clear(0x4000);
  layer.BeginFrame();
  ad.Draw(layer);
  layer.EndFrame();
  std::vector<uint8_t> px(540 * 960 * 4);
  readPixels(0, 0, 540, 960, 0x1908, 0x1401, px.data());
  int red = 0, bright = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    // Counts pixels still in the clear colour. A single one means the panel does not cover the
    // whole window.
    if (px[i] > 200 && px[i + 1] < 50) ++red;
    if (px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200) ++bright;
  }
  EXPECT_EQ(red, 0) << "the panel leaves part of the game showing";
  EXPECT_GT(bright, 100) << "no text on the panel";

  EXPECT_TRUE(ad.HandleEvent(Pointer(SDL_MOUSEBUTTONDOWN)));  // the game does not see taps on the ad
  EXPECT_TRUE(ad.HandleEvent(Pointer(SDL_MOUSEBUTTONUP)));
  EXPECT_TRUE(ad.HandleEvent(Pointer(SDL_MOUSEBUTTONUP)));  // a second release before the close lands
  services.Pump();
  EXPECT_FALSE(ad.showing());
  // Two releases arrived before the pump, yet the listener may hear of one close only.
  EXPECT_EQ(closes, 1);
}

}  // namespace
