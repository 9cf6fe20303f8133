// The renderer backends: the GL backend on an offscreen Mesa context (pixels of a fixed scene, batching,
// property blocks, a golden image) and the null backend (culling, batching, particles, lines, overlay
// counts), plus the backend locator, the shader source rewrite and the PNG writer.
//
// The golden image is regenerated with BROADSIDE_UPDATE_GOLDEN=1 ./engine_tests
// --gtest_filter='GlRender*Golden*'
#include <gtest/gtest.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/render/gl/GlShaders.h"
#include "engine/render/gl/NullRenderBackend.h"
#include "engine/render/gl/OffscreenGlContext.h"
#include "engine/render/gl/ProgramBinaryFile.h"
#include "engine/render/mesh/MeshLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/draw/UiRenderer.h"
#include "tests/common/AllocationCounter.h"

using namespace engine;

namespace {

// The allocations `draw` makes once warmed up (lists at their working size), each call after an
// uncounted `step` of the engine.
template <class Step, class Draw>
int AllocationsOf(Step&& step, Draw&& draw) {
  // The particles of the busy scene live 0.5 s, which is 32 steps, so 40 rounds bring their number
  // and the lists that hold them to a steady size before counting begins.
  for (int i = 0; i < 40; ++i) {
    step();
    draw();
  }
  testalloc::count = 0;
  // The result is the sum over ten draws, not an average, so a single allocation in any of them
  // shows. Counting is switched on around the draw alone, which leaves the engine's own
  // allocations out.
  for (int i = 0; i < 10; ++i) {
    step();
    testalloc::counting = true;
    draw();
    testalloc::counting = false;
  }
  return testalloc::count;
}

// Exact in binary, so 64 steps are one second without rounding and the particle counts further
// down can be worked out by hand.
constexpr double kDt = 1.0 / 64.0;
constexpr int kSize = 128;

// ---------------------------------------------------------------- meshes the tests build themselves

// A unit cube (side `size`), one flat face per side, wound outwards.
void Cube(const Vec3& size, MeshData& out) {
  // Because the cross product of u and v is n, walking the corners from (-1, -1) over (1, -1) and
  // (1, 1) to (-1, 1) goes counter-clockwise as seen from outside.
  struct Face {
    Vec3 n, u, v;  // cross(u, v) == n
  };
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  const Vec3 h = size * 0.5f;
  // Every face gets four vertices of its own, since a shared corner could hold only one normal. A
  // cube thus has 24 vertices and 12 triangles, the figure the triangle counts below rest on.
  for (const Face& f : faces) {
    const auto base = uint32_t(out.positions.size());
    // The product is taken per component, so h picks out the half extent along the normal. For a
    // unit cube the +x face has its centre at (0.5, 0, 0) and its first corner at (0.5, -0.5,
    // -0.5).
    const Vec3 c = f.n * h;
    for (Vec2 k : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
      out.positions.push_back(c + (f.u * k.x + f.v * k.y) * h);
      out.normals.push_back(f.n);
      out.uvs.push_back(k * 0.5f + 0.5f);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
  }
}

// A grid on y = 0 facing +y, `cells` by `cells`.
void Plane(const Vec3& size, int cells, MeshData& out) {
  // There is one more vertex than cells along each side: 520 cells give 521 * 521 = 271441
  // vertices. cells must be at least 1 because positions are divided by it.
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float fx = float(x) / float(cells) - 0.5f, fz = float(z) / float(cells) - 0.5f;
      out.positions.push_back({fx * size.x, 0, fz * size.z});
      out.normals.push_back({0, 1, 0});
      out.smoothNormals.push_back({0, 1, 0});
    }
  const auto row = uint32_t(cells + 1);
  for (uint32_t z = 0; z < uint32_t(cells); ++z)
    for (uint32_t x = 0; x < uint32_t(cells); ++x) {
      // With 2 cells a row holds 3 vertices. The cell at x = 1, z = 0 then has corners 1, 2, 4 and
      // 5 and gives the triangles 1, 4, 5 and 1, 5, 2, both facing up.
      const uint32_t p00 = z * row + x, p10 = p00 + 1, p01 = p00 + row, p11 = p01 + 1;
      for (uint32_t i : {p00, p01, p11, p00, p11, p10}) out.indices.push_back(i);
    }
}

// Supplies the meshes and counts the requests, so a test can see whether a backend keeps what it
// has built.
struct Provider {
  int calls = 0;
  MeshProvider Get() {
    // The callback holds this object's address, so the Provider must outlive the backend it is
    // given to. The fixtures ensure that by declaring the provider before the backend.
    return [this](const MeshSource& s, MeshData& out) {
      // Counted before the shape is looked at, so a request that fails is included.
      ++calls;
      if (s.shape == MeshShape::Cube)
        Cube(s.size, out);
      else if (s.shape == MeshShape::Plane)
        Plane(s.size, s.segments, out);
      else
        return false;
      return true;
    };
  }
};

// ---------------------------------------------------------------- scene helpers

MeshSource CubeSource(float side = 1) {
  MeshSource s;
  s.shape = MeshShape::Cube;
  s.size = Vec3(side);
  return s;
}

// Position and target must differ, since their difference is the viewing direction. The far plane
// at 500 is what leaves out a box placed at 800 in the culling test.
Camera* MakeCamera(const Vec3& position, const Vec3& target, float fov = 50) {
  GameObject* go = GameObject::Create("Main Camera");
  go->tag = "MainCamera";
  go->transform().SetPosition(position);
  go->transform().SetRotation(LookRotation(target - position));
  Camera* cam = go->AddComponent<Camera>();
  cam->fieldOfView = fov;
  cam->nearClipPlane = 0.3f;
  cam->farClipPlane = 500;
  return cam;
}

// Each call makes a new material, so boxes share one only when they are given the same pointer. An
// outline of 0 means no outline draw for that object.
Material* ToonMaterial(const Color& tint, float outline = 0, bool transparent = false) {
  Material* m = Material::Create(
      Shader::Find(transparent ? "Shader Graphs/Toon-v4-Transparent" : "Shader Graphs/Toon-v4"), "Toon");
  m->SetColor(Shader::PropertyToID("_tint"), tint);
  m->SetFloat(Shader::PropertyToID("_outlineThickness"), outline);
  m->SetColor(Shader::PropertyToID("_outlineColor"), {0.05f, 0.04f, 0.08f, 1});
  return m;
}

MeshRenderer* MakeBox(Material* m, const Vec3& position, float side = 1, const std::string& name = "Box") {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(position);
  MeshRenderer* r = go->AddComponent<MeshRenderer>();
  // Only a description of the mesh is set here; the backend asks for the geometry when it draws.
  // Boxes of equal side describe the same mesh and lead to a single request.
  r->mesh = CubeSource(side);
  r->SetSharedMaterial(m);
  return r;
}

// The sun shines from the upper left behind the camera of the fixed scene.
const Vec3 kToSun = glm::normalize(Vec3(-1.0f, 1.2f, 0.4f));
const Color kSky{0.15f, 0.35f, 0.8f, 1};
const Color kHorizon{0.95f, 0.85f, 0.65f, 1};

void SetSky() {
  Shader::SetGlobalColor(Shader::PropertyToID("_skyColor"), kSky);
  Shader::SetGlobalColor(Shader::PropertyToID("_horizonColor"), kHorizon);
  Shader::SetGlobalFloat(Shader::PropertyToID("_horizonLength"), 0.2f);
  Shader::SetGlobalFloat(Shader::PropertyToID("_horizonShift"), 0);
  Shader::SetGlobalColor(Shader::PropertyToID("_shadowColor"), {0.35f, 0.35f, 0.5f, 1});
  GameObject* sun = GameObject::Create("Sun");
  // The rotation points along the light's travel, which is the opposite of the direction towards
  // the sun.
  sun->transform().SetRotation(LookRotation(-kToSun));
  Light* light = sun->AddComponent<Light>();
  RenderSettings::Current().sun = light;
}

// The fog is linear: beyond start, the share of an object's own colour that remains is 1 - (range
// - start) / depth. With start 10 and depth 40, half of it is left at a range of 30.
void SetFog(float start, float depth) {
  Shader::SetGlobalColor(Shader::PropertyToID("_fogColor"), kHorizon);
  Shader::SetGlobalFloat(Shader::PropertyToID("_linearFogStart"), start);
  Shader::SetGlobalFloat(Shader::PropertyToID("_linearFogDepth"), depth);
  Shader::SetGlobalFloat(Shader::PropertyToID("_linearFogPow"), 1);
}

// ---------------------------------------------------------------- images

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // bottom row first
  Vec3 At(int x, int y) const {
    // Four bytes per pixel, rows counted from the bottom as screen points are. The coordinates are
    // not checked here and must lie inside the image.
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
  // The mean colour of the 3x3 pixels around (x, y).
  Vec3 Around(Vec2 p) const {
    const int cx = int(p.x), cy = int(p.y);
    // Averaging evens out a single odd pixel. Coordinates are clamped to the image, so at the
    // border the edge pixels count more than once: around y = 127 of 128 rows, the rows are 126,
    // 127 and 127.
    Vec3 sum(0);
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x) sum += At(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return sum / 9.0f;
  }
};

// Compares red, green and blue as a length; the alpha of the colour is ignored.
float Distance(const Vec3& a, const Color& c) {
  return glm::length(a - Vec3(c.r, c.g, c.b));
}
// The weights add up to 1, so a grey keeps its own value and the result stays between 0 and 1.
float Luminance(const Vec3& c) {
  return glm::dot(c, Vec3(0.299f, 0.587f, 0.114f));
}

// The result matches image pixels only while the size given to Camera::SetScreenSize equals that
// of the render target.
Vec2 ScreenOf(const Camera& cam, const Vec3& world) {
  const Vec3 s = cam.WorldToScreenPoint(world);
  return {s.x, s.y};
}

// ---------------------------------------------------------------- the GL fixture

class GlRenderTest : public ::testing::Test {
 protected:
  // One context serves the whole suite. The driver variable has to be set before the context is
  // created. On failure the pointer stays null and the error text is kept for the skip message.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The static raw pointer takes over ownership here; TearDownTestSuite deletes it.
    context_ = OffscreenGlContext::Create(contextError_).release();
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }

  // A machine that cannot make a context skips these tests instead of failing them. The backend is
  // created only once the context is current, because its Init already needs GL.
  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no GL context could be made on the offscreen driver: " << contextError_;
    context_->MakeCurrent();
    backend = std::make_unique<GlRenderBackend>();
    ASSERT_TRUE(backend->Init());
    backend->SetMeshProvider(provider.Get());
    ASSERT_TRUE(backend->UseOffscreenTarget(kSize, kSize));
    // The same size as the target above, so that projected points can be used directly as pixel
    // positions.
    Camera::SetScreenSize(kSize, kSize);
  }

  // Each call moves the engine on by one step before drawing, so two calls give two successive
  // frames. Failures are reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  Image Render() {
    engine.Step(kDt);
    backend->RenderFrame();
    Image img{kSize, kSize, {}};
    EXPECT_TRUE(backend->ReadPixels(img.px));
    EXPECT_EQ(backend->gl().GetError(), GLenum(GL_NO_ERROR));
    return img;
  }

  static OffscreenGlContext* context_;
  static std::string contextError_;
  // Members are destroyed in reverse order: the backend goes first, then the provider it calls,
  // then the engine, all while the suite's context still exists.
  Engine engine;
  Provider provider;
  std::unique_ptr<GlRenderBackend> backend;
};
OffscreenGlContext* GlRenderTest::context_ = nullptr;
std::string GlRenderTest::contextError_;

// The fixed scene: a box seen from the upper left with its left face lit and its front face in shade.
struct FixedScene {
  Camera* cam;
  MeshRenderer* box;
  Material* boxMaterial;
};

// The box has a side of 1.5, so its faces lie 0.75 from the origin. The tests aim at face centres
// with that number.
FixedScene BuildFixedScene(float outline = 0.06f) {
  SetSky();
  FixedScene s{};
  s.cam = MakeCamera({-3.2f, 1.6f, -4.5f}, {0, 0.3f, 0});
  s.boxMaterial = ToonMaterial({0.95f, 0.55f, 0.3f, 1}, outline);
  s.box = MakeBox(s.boxMaterial, {0, 0, 0}, 1.5f);
  return s;
}

TEST_F(GlRenderTest, SkyRunsFromTheHorizonColourUpToTheSkyColour) {
  FixedScene s = BuildFixedScene();
  const Image img = Render();
  // The row where a level ray from the camera meets the screen is the horizon.
  const Vec3 camPos = s.cam->transform().position();
  // Flattening the forward direction gives a level ray. The point 400 units along it is still
  // inside the far plane, and its screen row is the horizon.
  Vec3 flat = s.cam->transform().forward();
  flat.y = 0;
  const Vec2 horizon = ScreenOf(*s.cam, camPos + glm::normalize(flat) * 400.0f);
  // The horizon must lie between rows 70 and 108, which leaves enough sky above it to sample a
  // middle and a top that differ.
  ASSERT_GT(horizon.y, 70);
  ASSERT_LT(horizon.y, kSize - 20);
  // Column 8 is well to the left of the box, so nothing but sky is sampled.
  const Vec3 top = img.Around({8, kSize - 2});
  const Vec3 atHorizon = img.Around({8, horizon.y + 1});
  EXPECT_LT(Distance(top, kSky), 0.08f) << top.x << " " << top.y << " " << top.z;
  EXPECT_LT(Distance(atHorizon, kHorizon), 0.1f) << atHorizon.x << " " << atHorizon.y << " " << atHorizon.z;
  // In between it is a blend: closer to the horizon colour than the top is.
  const Vec3 mid = img.Around({8, (horizon.y + kSize) * 0.5f});
  // The first check gives the direction of the blend. The second makes sure the middle is not
  // simply the horizon colour again.
  EXPECT_LT(Distance(mid, kHorizon), Distance(top, kHorizon));
  EXPECT_GT(Distance(mid, kHorizon), 0.05f);
}

TEST_F(GlRenderTest, LitSideOfTheBoxIsBrighterThanItsShadedSide) {
  FixedScene s = BuildFixedScene();
  const Image img = Render();
  const float h = 0.75f;
  // These two hold the scene to its purpose: towards the sun, the left face gives about 0.62 and
  // the front about -0.25. If the sun or the box were moved, they would fail before the colours
  // mislead.
  ASSERT_GT(glm::dot(Vec3(-1, 0, 0), kToSun), 0.3f);
  ASSERT_LT(glm::dot(Vec3(0, 0, -1), kToSun), -0.2f);
  const Vec3 lit = img.Around(ScreenOf(*s.cam, {-h, 0, 0}));
  const Vec3 shaded = img.Around(ScreenOf(*s.cam, {0, 0, -h}));
  const Vec3 top = img.Around(ScreenOf(*s.cam, {0, h, 0}));
  EXPECT_GT(Luminance(lit), Luminance(shaded) + 0.15f);
  EXPECT_GT(Luminance(top), Luminance(shaded) + 0.15f);
  // Lit faces show the tint under a white sun; the shaded one the tint under the shadow colour.
  EXPECT_LT(Distance(lit, {0.95f, 0.55f, 0.3f, 1}), 0.06f);
  // The shadow colour multiplies the tint channel by channel, which gives about (0.33, 0.19,
  // 0.15).
  EXPECT_LT(Distance(shaded, {0.95f * 0.35f, 0.55f * 0.35f, 0.3f * 0.5f, 1}), 0.06f);
}

TEST_F(GlRenderTest, OutlineDarkensARingAroundTheBoxOnly) {
  FixedScene s = BuildFixedScene(0.0f);
  const Image plain = Render();
  // The thickness is the one thing changed between the two frames, so each differing pixel can be
  // put down to the outline.
  s.boxMaterial->SetFloat(Shader::PropertyToID("_outlineThickness"), 0.08f);
  const Image outlined = Render();
  const Vec2 centre = ScreenOf(*s.cam, {0, 0, 0});
  int changed = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Vec3 a = plain.At(x, y), b = outlined.At(x, y);
      if (glm::length(a - b) < 0.02f) continue;
      ++changed;
      // A changed pixel must have the outline's colour, be darker than before and lie within 40
      // pixels of the box's centre.
      EXPECT_LT(Distance(b, {0.05f, 0.04f, 0.08f, 1}), 0.05f) << "at " << x << "," << y;
      EXPECT_LT(Luminance(b), Luminance(a));
      EXPECT_LT(glm::length(Vec2(x, y) - centre), 40.0f) << "far from the box at " << x << "," << y;
    }
  // Without a minimum, an outline that drew nothing would pass the loop.
  EXPECT_GT(changed, 60);
  // The faces themselves keep their colours.
  EXPECT_LT(glm::length(plain.Around(ScreenOf(*s.cam, {-0.75f, 0, 0})) -
                        outlined.Around(ScreenOf(*s.cam, {-0.75f, 0, 0}))),
            0.01f);
}

TEST_F(GlRenderTest, FogBringsAFarBoxTowardsTheFogColour) {
  SetSky();
  Camera* cam = MakeCamera({0, 1, -5}, {0, 1, 30});
  Material* red = ToonMaterial({1, 0.1f, 0.1f, 1});
  MakeBox(red, {-2, 1, 2}, 1.5f, "Near");
  MakeBox(red, {4, 1, 35}, 3.0f, "Far");
  // The near face of the first box: centre at z = 2 less half its side of 1.5. The far face is
  // found likewise from 35 and a side of 3.
  const Vec2 nearPx = ScreenOf(*cam, {-2, 1, 1.25f});
  const Vec3 farFace{4, 1, 33.5f};
  const Vec2 farPx = ScreenOf(*cam, farFace);
  // Taken before the fog is set, as the reference for both boxes.
  const Image clear = Render();
  SetFog(10, 40);
  const Image fogged = Render();

  // The near box stands before the fog starts.
  EXPECT_LT(glm::length(clear.Around(nearPx) - fogged.Around(nearPx)), 0.02f);
  // The far one is most of the way into the fog: what remains of its distance to the fog colour is
  // what the linear fog leaves at that range.
  const float range = glm::length(farFace - cam->transform().position());
  const float before = Distance(clear.Around(farPx), kHorizon),
              after = Distance(fogged.Around(farPx), kHorizon);
  // Keeps the ratio below meaningful by making sure the divisor is well away from zero.
  EXPECT_GT(before, 0.5f);
  // The range is about 38.7, so (38.7 - 10) / 40 = 0.72 of the way is fogged and 0.28 of the
  // distance should remain.
  EXPECT_NEAR(after / before, 1.0f - (range - 10.0f) / 40.0f, 0.03f);
}

TEST_F(GlRenderTest, HalfTransparentBoxBlendsWithWhatIsBehindIt) {
  SetSky();
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  Material* glass = ToonMaterial({0.2f, 0.9f, 0.3f, 1}, 0, true);
  MeshRenderer* box = MakeBox(glass, {0, 0, 0}, 1.5f);
  const Vec2 px = ScreenOf(*cam, {0, 0, -0.75f});

  // Three frames at the same pixel: without the box, with it at full alpha, and at half. The first
  // two give the ends the third has to lie between.
  box->gameObject().SetActive(false);
  const Vec3 behind = Render().Around(px);
  box->gameObject().SetActive(true);
  glass->SetFloat(Shader::PropertyToID("_alpha"), 1);
  const Vec3 solid = Render().Around(px);
  glass->SetFloat(Shader::PropertyToID("_alpha"), 0.5f);
  const Vec3 half = Render().Around(px);

  // If box and background looked alike, any blend would pass.
  ASSERT_GT(glm::length(solid - behind), 0.3f);
  // At alpha 0.5 both sides contribute equally, hence the plain mean.
  const Vec3 expected = (solid + behind) * 0.5f;
  EXPECT_LT(glm::length(half - expected), 0.03f);
}

TEST_F(GlRenderTest, NearerTransparentObjectIsDrawnLastWhateverTheCreationOrder) {
  SetSky();
  // The sides facing the camera are turned away from the sun. A white shadow colour leaves their
  // tints unchanged, so the pixel shows pure red and blue mixed.
  Shader::SetGlobalColor(Shader::PropertyToID("_shadowColor"), Color::White());
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  const Vec2 px = ScreenOf(*cam, {0, 0, 0});
  Vec3 seen[2];
  // The first round creates the near box first, the second the far one. The picture must come out
  // the same.
  for (int order = 0; order < 2; ++order) {
    Material* red = ToonMaterial({1, 0, 0, 1}, 0, true);
    Material* blue = ToonMaterial({0, 0, 1, 1}, 0, true);
    red->SetFloat(Shader::PropertyToID("_alpha"), 0.7f);
    blue->SetFloat(Shader::PropertyToID("_alpha"), 0.7f);
    MeshRenderer* nearBox = order == 0 ? MakeBox(red, {0, 0, -1}) : nullptr;
    MeshRenderer* farBox = MakeBox(blue, {0, 0, 1});
    if (!nearBox) nearBox = MakeBox(red, {0, 0, -1});
    seen[order] = Render().Around(px);
    // Both boxes go at the end of the next engine step. Render steps before it draws, so the
    // second round does not see them.
    Destroy(&nearBox->gameObject());
    Destroy(&farBox->gameObject());
  }
  // At alpha 0.7 the last layer makes up 0.7 of the pixel, and a layer under it at most 0.3 * 0.7
  // = 0.21.
  for (const Vec3& c : seen) EXPECT_GT(c.x, c.z + 0.2f) << "the red box in front should dominate";
  EXPECT_LT(glm::length(seen[0] - seen[1]), 0.01f);
}

TEST_F(GlRenderTest, PropertyBlockTintChangesOnlyThatObjectsPixels) {
  SetSky();
  Camera* cam = MakeCamera({0, 1, -6}, {0, 0, 0});
  Material* shared = ToonMaterial({0.8f, 0.8f, 0.8f, 1}, 0.05f);
  // Both boxes use the same material, so a tint that leaked from the block into the material would
  // recolour the right one as well.
  MeshRenderer* left = MakeBox(shared, {-1.5f, 0, 0});
  MakeBox(shared, {1.5f, 0, 0});
  const Image before = Render();

  MaterialPropertyBlock block;
  block.SetColor(Shader::PropertyToID("_tint"), {1, 0, 0, 1});
  left->SetPropertyBlock(block);
  const Image after = Render();

  const Vec2 leftPx = ScreenOf(*cam, {-1.5f, 0, -0.5f});
  Vec2 lo(1e9f), hi(-1e9f);
  // The three bits of i choose the corner's signs: i = 5 gives +x, -y, +z. The eight projected
  // corners span the screen rectangle the box can cover.
  for (int i = 0; i < 8; ++i) {
    const Vec2 p = ScreenOf(
        *cam, Vec3(-1.5f, 0, 0) + Vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  int changed = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (glm::length(before.At(x, y) - after.At(x, y)) < 1e-3f) continue;
      ++changed;
      // One pixel of margin allows for rounding at the edges. The outline has the same colour in
      // both frames and so does not widen the changed area.
      EXPECT_TRUE(x >= lo.x - 1 && x <= hi.x + 1 && y >= lo.y - 1 && y <= hi.y + 1)
          << "changed outside the tinted box at " << x << "," << y;
    }
  // Guards against a block that had no effect, which would leave the loop with nothing to object
  // to.
  EXPECT_GT(changed, 100);
  const Vec3 tinted = after.Around(leftPx);
  EXPECT_GT(tinted.x, 0.3f);
  EXPECT_LT(tinted.y, 0.05f);
  // The shared material itself is untouched.
  EXPECT_EQ(shared->GetColor(Shader::PropertyToID("_tint")), Color(0.8f, 0.8f, 0.8f, 1));
}

TEST_F(GlRenderTest, HundredBoxesSharingAMaterialNeedAHandfulOfStateChanges) {
  SetSky();
  MakeCamera({0, 12, -20}, {0, 0, 0});
  // The outline is thick enough to stay visible at this distance; thinner ones than half a pixel
  // would be left out and change the counts.
  Material* m = ToonMaterial({0.7f, 0.6f, 0.4f, 1}, 0.25f);
  // A grid of ten by ten, 1.6 apart: box 37 stands in column 7, row 3, at x = 4.2 and z = -2.2.
  for (int i = 0; i < 100; ++i) MakeBox(m, {float(i % 10) * 1.6f - 7, 0, float(i / 10) * 1.6f - 7}, 1);
  Render();
  const RenderStats& st = backend->stats();
  EXPECT_EQ(st.visibleRenderers, 100);
  EXPECT_EQ(st.drawCalls, 1 + 100 + 100);  // sky, boxes, outlines
  // 100 boxes and 100 outlines of 12 triangles each, on top of the sky's.
  EXPECT_EQ(st.triangles, kSkyTriangles + 200 * 12);
  EXPECT_LE(st.stateChanges, 12);
  EXPECT_EQ(st.materialBinds, 2);  // once for the toon pass, once for the outline pass
  // All the boxes have the same size, so the geometry was requested once and is held once.
  EXPECT_EQ(provider.calls, 1);
  EXPECT_EQ(backend->meshCount(), 1u);
}

TEST_F(GlRenderTest, ScreenshotWritesThePixelsTopRowFirst) {
  BuildFixedScene();
  engine.Step(kDt);
  const auto path = std::filesystem::temp_directory_path() / "broadside_gl_render_shot.png";
  // The window is made the target first, so that the check after the screenshot can tell whether
  // the earlier target was restored.
  backend->UseWindowTarget();
  ASSERT_TRUE(SaveScreenshot(*backend, path.string(), 64, 32));
  EXPECT_FALSE(backend->isOffscreen());  // back on the window

  int w = 0, h = 0, n = 0;
  uint8_t* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  // The same frame is drawn again at the screenshot's size. The engine is not stepped in between,
  // so the pixels must agree byte for byte.
  ASSERT_TRUE(backend->UseOffscreenTarget(64, 32));
  backend->RenderFrame();
  std::vector<uint8_t> px;
  ASSERT_TRUE(backend->ReadPixels(px));
  // The file's first row is the framebuffer's top row, the last one read back.
  for (int x = 0; x < 64; ++x)
    for (int c = 0; c < 4; ++c) {
      // Row 31 is the last of the 32 read back. The next line checks the opposite end, so a file
      // written without the flip would fail.
      EXPECT_EQ(data[x * 4 + c], px[(size_t(31) * 64 + size_t(x)) * 4 + size_t(c)]);
      EXPECT_EQ(data[(size_t(31) * 64 + size_t(x)) * 4 + size_t(c)], px[size_t(x) * 4 + size_t(c)]);
    }
  stbi_image_free(data);
  std::filesystem::remove(path);
}

TEST_F(GlRenderTest, OverlayQuadsDrawOverTheSceneWithTheirTextureAndClip) {
  BuildFixedScene();
  const uint8_t checker[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // Nearest filtering keeps each texel's colour pure inside its quarter of the quad. The rows are
  // red, green and then blue, white.
  const TextureHandle tex = backend->CreateTexture(2, 2, checker, {.repeat = false, .nearest = true});
  ASSERT_NE(tex, kNoTexture);
  DrawList2D ui;
  ui.AddQuad(kNoTexture, {0, 0}, {32, 32}, {0, 0}, {1, 1}, PackRGBA8(255, 255, 0, 255));
  ui.AddQuad(tex, {64, 64}, {128, 128}, {0, 0}, {1, 1}, PackRGBA8(255, 255, 255, 255));
  // A position followed by a size: x from 0 to 20 and y from 100 to 128. Of the 64 by 64 quad
  // drawn with it, only that corner appears.
  const ClipRect2D clip{0, 100, 20, 28};
  ui.AddQuad(kNoTexture, {0, 64}, {64, 128}, {0, 0}, {1, 1}, PackRGBA8(0, 0, 0, 128), &clip);
  engine.Step(kDt);
  backend->RenderFrame(&ui);
  Image img{kSize, kSize, {}};
  ASSERT_TRUE(backend->ReadPixels(img.px));

  EXPECT_LT(Distance(img.At(10, 10), {1, 1, 0, 1}), 0.01f);
  // Texel rows: the first row given (v = 0) is at the bottom of the quad.
  EXPECT_LT(Distance(img.At(70, 70), {1, 0, 0, 1}), 0.01f);
  EXPECT_LT(Distance(img.At(120, 70), {0, 1, 0, 1}), 0.01f);
  EXPECT_LT(Distance(img.At(70, 120), {0, 0, 1, 1}), 0.01f);
  // The clipped quad darkens only inside its clip rect, by half.
  backend->RenderFrame(nullptr);
  // The scene again without the overlay and without an engine step, so the clipped quad is the
  // only reason for a difference at these points.
  Image bare{kSize, kSize, {}};
  ASSERT_TRUE(backend->ReadPixels(bare.px));
  // Black at alpha 128/255 leaves 127/255 of what was there.
  EXPECT_LT(glm::length(img.At(10, 110) - bare.At(10, 110) * (127.0f / 255.0f)), 0.02f);
  EXPECT_LT(glm::length(img.At(40, 110) - bare.At(40, 110)), 0.005f);
  EXPECT_LT(glm::length(img.At(10, 90) - bare.At(10, 90)), 0.005f);
  backend->DestroyTexture(tex);
}

// The whole look in one picture: sky, sea, fogged distance, outlined toon boxes, a glass box,
// a line, particles. Compared with the committed image within a small tolerance.
TEST_F(GlRenderTest, FixedSceneMatchesTheGoldenImage) {
  BuildFixedScene();
  SetFog(12, 45);
  Shader::SetGlobalVector(Shader::PropertyToID("_worldAnchorPos"), {3, 0, 7, 0});
  MakeBox(ToonMaterial({0.3f, 0.8f, 0.4f, 1}, 0.04f), {2.5f, 0.2f, 3}, 1.0f, "Green");
  MakeBox(ToonMaterial({0.9f, 0.2f, 0.2f, 1}, 0.1f), {6, 1, 40}, 4.0f, "Far");
  Material* glass = ToonMaterial({0.4f, 0.6f, 1, 1}, 0, true);
  glass->SetFloat(Shader::PropertyToID("_alpha"), 0.5f);
  MakeBox(glass, {-1.6f, 0.4f, -1.2f}, 0.8f, "Glass");
  GameObject* sea = GameObject::Create("Sea");
  // Level with the underside of the fixed box, whose half side is 0.75. The plane is centred at z
  // = 20 and reaches from -20 to 60.
  sea->transform().SetPosition({0, -0.75f, 20});
  MeshRenderer* seaRenderer = sea->AddComponent<MeshRenderer>();
  seaRenderer->mesh.shape = MeshShape::Plane;
  seaRenderer->mesh.size = {80, 1, 80};
  seaRenderer->mesh.segments = 40;
  Material* seaMaterial = Material::Create(Shader::Find("Water"), "Sea");
  seaMaterial->SetColor(Shader::PropertyToID("_tint"), {0.17f, 0.72f, 0.79f, 1});
  seaRenderer->SetSharedMaterial(seaMaterial);
  GameObject* lineGo = GameObject::Create("Rope");
  LineRenderer* line = lineGo->AddComponent<LineRenderer>();
  line->positions = {{-2, 1.5f, 1}, {0, 2.2f, 1.5f}, {2, 1.4f, 2}};
  line->width = 0.08f;
  line->color = {0.3f, 0.2f, 0.1f, 1};
  GameObject* smoke = GameObject::Create("Smoke");
  smoke->transform().SetPosition({1.5f, 1, 0});
  // The system points straight up. An up vector of its own is given because world up would be
  // parallel to that direction and leave the roll undefined.
  smoke->transform().SetRotation(LookRotation({0, 1, 0}, {0, 0, 1}));
  ParticleSystem* ps = smoke->AddComponent<ParticleSystem>();
  ps->startSpeed = 1;
  ps->startSize = 0.3f;
  ps->startLifetime = 2;
  ps->rateOverTime = 20;
  ps->startColor = {1, 1, 1, 0.8f};
  // Each step is drawn, since particles advance with drawn frames. These 32 and the one in Render
  // make 33 / 64 s, which at 20 a second gives 10 whole particles.
  for (int i = 0; i < 32; ++i) {
    engine.Step(kDt);
    backend->RenderFrame();
  }
  const Image img = Render();
  EXPECT_EQ(backend->stats().particles, 10);  // 33 frames at 20 a second

  // Found from this source file's own path, so the comparison needs the source tree where it was
  // compiled.
  const auto golden = std::filesystem::path(__FILE__).parent_path() / "golden" / "fixed_scene.png";
  if (const char* update = std::getenv("BROADSIDE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(WritePng(golden.string(), img.w, img.h, img.px));
    // A run that writes the image ends as skipped, so it cannot be taken for a comparison that
    // passed.
    GTEST_SKIP() << "wrote " << golden.string();
  }
  int w = 0, h = 0, n = 0;
  uint8_t* data = stbi_load(golden.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr) << "no golden image at " << golden.string()
                           << "; make it with BROADSIDE_UPDATE_GOLDEN=1";
  ASSERT_EQ(w, img.w);
  ASSERT_EQ(h, img.h);
  int off = 0, worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The PNG starts with the top row and the frame buffer with the bottom one, so row y is
      // compared with row h - 1 - y of the file.
      const uint8_t* g = &data[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
      const uint8_t* p = &img.px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      int d = 0;
      // The largest difference among red, green and blue decides; alpha is not compared.
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(g[c]) - int(p[c])));
      worst = std::max(worst, d);
      // Small differences are not counted at all. For 128 by 128 pixels the limit below is 81
      // pixels beyond the tolerance, and the worst value appears only in the message.
      if (d > 6) ++off;
    }
  stbi_image_free(data);
  // Rasterisers may differ on a few edge pixels; the picture must not.
  EXPECT_LE(off, w * h / 200) << "pixels off by more than 6/255: " << off << " (worst " << worst << ")";
}

// Everything a frame can hold: shared and tinted toon boxes, glass, a line, particles, the sea, an overlay.
void BuildBusyScene(DrawList2D& ui) {
  SetSky();
  SetFog(10, 60);
  MakeCamera({0, 3, -8}, {0, 0, 4});
  Material* shared = ToonMaterial({0.8f, 0.7f, 0.5f, 1}, 0.05f);
  Material* glass = ToonMaterial({0.3f, 0.5f, 1, 1}, 0, true);
  MaterialPropertyBlock block;
  // Six of the thirty boxes are glass and ten carry a tint of their own. Boxes 9 and 24 are both,
  // so tinted glass is covered too.
  for (int i = 0; i < 30; ++i) {
    MeshRenderer* r =
        MakeBox(i % 5 == 4 ? glass : shared, {float(i % 6) * 1.5f - 4, 0, float(i / 6) * 2}, 0.8f);
    if (i % 3 == 0) {
      block.SetColor(Shader::PropertyToID("_tint"), {1, float(i) / 30.0f, 0, 1});
      r->SetPropertyBlock(block);
    }
  }
  LineRenderer* line = GameObject::Create("Rope")->AddComponent<LineRenderer>();
  line->positions = {{-2, 2, 1}, {0, 3, 2}, {2, 2, 3}};
  ParticleSystem* ps = GameObject::Create("Smoke")->AddComponent<ParticleSystem>();
  ps->rateOverTime = 40;
  ps->startLifetime = 0.5f;  // as many die as are born by the time the counting starts
  MeshRenderer* sea = GameObject::Create("Sea")->AddComponent<MeshRenderer>();
  sea->mesh.shape = MeshShape::Plane;
  sea->mesh.size = {60, 1, 60};
  sea->mesh.segments = 20;
  sea->SetSharedMaterial(Material::Create(Shader::Find("Water"), "Sea"));
  // The strips share texture and clip, so the overlay can draw all twenty as one batch.
  for (int i = 0; i < 20; ++i)
    ui.AddQuad(kNoTexture, {float(i) * 5, 0}, {float(i) * 5 + 4, 10}, {0, 0}, {1, 1},
               PackRGBA8(255, 255, 255));
}

// A run that draws only its last frame (a screenshot) shows the particles a window drawing every
// frame would, when it advances them on the frames it does not draw.
TEST_F(GlRenderTest, ParticlesAdvancedWithoutDrawingMatchThoseDrawnEveryFrame) {
  MakeCamera({0, 1, -6}, {0, 1, 0});
  GameObject* previous = nullptr;
  // Runs 32 steps with the given action after each, then one step and one draw that are the same
  // for all variants. Only the treatment of the undrawn frames can make the counts differ.
  auto particlesAfter = [&](void (*each)(RenderBackend&)) {
    // The previous system is gone after the first step, so the final count covers the new one
    // alone.
    if (previous) Destroy(previous);
    previous = GameObject::Create("Smoke");
    ParticleSystem* ps = previous->AddComponent<ParticleSystem>();
    ps->startLifetime = 2;
    ps->rateOverTime = 20;
    for (int i = 0; i < 32; ++i) {
      engine.Step(kDt);
      each(*backend);
    }
    engine.Step(kDt);
    backend->RenderFrame();
    return backend->stats().particles;
  };
  const int drawnEveryFrame = particlesAfter([](RenderBackend& b) { b.RenderFrame(); });
  const int advanced = particlesAfter([](RenderBackend& b) { b.AdvanceParticles(); });
  const int neither = particlesAfter([](RenderBackend&) {});
  EXPECT_EQ(drawnEveryFrame, 10);  // 33 frames at 20 a second
  EXPECT_EQ(advanced, drawnEveryFrame);
  // With neither drawing nor advancing, only the last of the 33 frames adds simulated time, too
  // little for ten particles.
  EXPECT_LT(neither, drawnEveryFrame) << "the frames not drawn were not simulated";
}

TEST_F(GlRenderTest, DrawingAFrameAllocatesNothing) {
  DrawList2D ui;
  BuildBusyScene(ui);
  EXPECT_EQ(AllocationsOf([&] { engine.Step(kDt); }, [&] { backend->RenderFrame(&ui); }), 0);
  // Zero allocations would also hold for a frame that drew nothing, so these two lines make sure
  // the scene was really there.
  EXPECT_GT(backend->stats().particles, 0);
  EXPECT_GT(backend->stats().drawCalls, 40);
}

// A world canvas of w x h canvas units at 1 cm each, centred at `at`, its front towards a camera on
// the -z side; a red back, and over it, when `label` is given, that text with an outline.
ui::Canvas* MakeWorldLabel(const Vec3& at, Vec2 size, const char* label = nullptr) {
  GameObject* g = GameObject::Create("Label");
  g->transform().SetPosition(at);
  // One canvas unit becomes 0.01 world units: a size of 300 by 150 covers 3 by 1.5 in the world.
  g->transform().SetLocalScale(Vec3(0.01f));
  auto* canvas = g->AddComponent<ui::Canvas>();
  canvas->renderMode = ui::CanvasRenderMode::WorldSpace;
  canvas->GetComponent<ui::RectTransform>()->sizeDelta = size;
  auto* back = GameObject::Create("Back", &g->transform())->AddComponent<ui::Image>();
  back->GetComponent<ui::RectTransform>()->Stretch();
  back->color = {0.9f, 0.1f, 0.1f, 1};
  // The ring is partly filled and the text outlined, so a labelled canvas exercises more of the
  // UI's geometry than a plain rectangle does.
  if (label) {
    auto* ring = GameObject::Create("Ring", &g->transform())->AddComponent<ui::Image>();
    ring->GetComponent<ui::RectTransform>()->Stretch();
    ring->sprite = ui::SpriteId::Ring;
    ring->type = ui::ImageType::Filled;
    ring->fillMethod = ui::FillMethod::Radial360;
    ring->fillAmount = 0.7f;
    ring->preserveAspect = true;
    auto* text = GameObject::Create("Text", &g->transform())->AddComponent<ui::Text>();
    text->GetComponent<ui::RectTransform>()->Stretch();
    text->text = label;
    text->alignment = ui::TextAnchor::MiddleCenter;
    text->outlineWidth = 3;
  }
  return canvas;
}

// A label behind an opaque box is hidden where the box covers it and shows beside it; in front of the
// box it covers the box.
TEST_F(GlRenderTest, AWorldCanvasIsHiddenByWhatStandsInFrontOfIt) {
  // The UI is given the size of the render target, so that its layout and the pixels read back
  // agree.
  ui::EventSystem::Current().SetScreenSize({kSize, kSize});
  auto& ui = engine.Module<ui::UiRenderer>();
  ui.SetTextureCreator(
      [this](int w, int h, const uint8_t* rgba) { return backend->CreateTexture(w, h, rgba); });
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
  const Color boxColor{0.1f, 0.8f, 0.2f, 1};
  // Seen from the origin, the sight line to (-0.6, 0, 6) crosses the box's front face at z = 3.5
  // near x = -0.35, inside its span from -1.1 to -0.1. The line to (1, 0, 6) passes to the right
  // of it.
  MakeBox(ToonMaterial(boxColor), {-0.6f, 0, 4}, 1);
  ui::Canvas* canvas = MakeWorldLabel({0, 0, 6}, {300, 150});
  auto render = [&] {
    engine.Step(kDt);
    backend->RenderFrame(&ui.drawList());
    Image img{kSize, kSize, {}};
    EXPECT_TRUE(backend->ReadPixels(img.px));
    return img;
  };
  const Color red{0.9f, 0.1f, 0.1f, 1};
  Image img = render();
  const Vec3 covered = img.Around(ScreenOf(*cam, {-0.6f, 0, 6})),
             open = img.Around(ScreenOf(*cam, {1, 0, 6}));
  EXPECT_LT(Distance(open, red), 0.1f) << open.x << " " << open.y << " " << open.z;
  // Two checks, because a pixel that is merely not red might be sky; more green than red says the
  // box is what hides the label.
  EXPECT_GT(Distance(covered, red), 0.5f) << covered.x << " " << covered.y << " " << covered.z;
  EXPECT_GT(covered.y, covered.x);  // the box's green

  // At z = 3 the label stands before the box's front face at 3.5. The point sampled next has the
  // box directly behind it.
  canvas->transform().SetPosition({0, 0, 3});
  img = render();
  const Vec3 over = img.Around(ScreenOf(*cam, {-0.3f, 0, 3}));
  EXPECT_LT(Distance(over, red), 0.1f) << over.x << " " << over.y << " " << over.z;
}

// ---------------------------------------------------------------- programs and pipelines

// Sources two programs share (the toon vertex stage of the opaque and the transparent toon) compile once.
TEST_F(GlRenderTest, EachDistinctShaderSourceIsCompiledOnce) {
  // The stage is part of the key, since the same text as a vertex and as a fragment shader would
  // be two compilations.
  std::set<std::pair<int, std::string>> distinct;
  for (size_t k = 0; k < size_t(ProgramKind::Count); ++k) {
    const GlProgramSource src = ProgramSource(ProgramKind(k));
    distinct.insert({0, src.vertex});
    distinct.insert({1, src.fragment});
  }
  EXPECT_EQ(backend->shaderCompiles(), int(distinct.size()));
  // Fewer than two per program means some source really is shared; otherwise the check above would
  // say nothing about reuse.
  EXPECT_LT(backend->shaderCompiles(), 2 * int(ProgramKind::Count));
}

// A busy frame and then some: a mirrored box, an unlit box, a line drawn with an opaque toon material and
// a textured overlay quad.
void BuildEveryPipelineScene(GlRenderBackend& backend, DrawList2D& ui) {
  BuildBusyScene(ui);
  // A negative scale along one axis reverses the winding of the triangles, which an ordinary box
  // does not exercise.
  MakeBox(ToonMaterial({0.5f, 0.8f, 0.5f, 1}, 0.05f), {2, 1, 2})->transform().SetLocalScale({-1, 1, 1});
  MakeBox(Material::Create(Shader::Find("Unlit/Color"), "Unlit"), {-2, 1, 2});
  LineRenderer* rope = GameObject::Create("Tarred rope")->AddComponent<LineRenderer>();
  rope->positions = {{-2, 1, 0}, {2, 1, 0}};
  rope->SetSharedMaterial(ToonMaterial({0.2f, 0.1f, 0.1f, 1}));
  // What the texels hold does not matter, as no test of this scene reads pixels. The quad is there
  // to draw the overlay with a texture.
  const uint8_t texels[4 * 4] = {};
  ui.AddQuad(backend.CreateTexture(2, 2, texels), {0, 100}, {20, 120}, {0, 0}, {1, 1},
             PackRGBA8(255, 255, 255));
}

// The splash's frames (an overlay and no camera) draw every pipeline a frame can use, one a frame before
// the clear; the frames of the busy scene that follow then meet none their driver has not built.
TEST_F(GlRenderTest, TheSplashFramesWarmEveryPipelineTheSceneThenDraws) {
  const PipelineWarmup& pipelines = backend->pipelines();
  // Read before the first frame, while every planned pipeline is still pending. The tracker is
  // held by reference, so later calls see the progress.
  const int planned = pipelines.Pending(true);
  DrawList2D splash;
  splash.AddQuad(kNoTexture, {0, 0}, {float(kSize), 20}, {0, 0}, {1, 1}, PackRGBA8(240, 180, 70));
  int frames = 0;
  // The limit of 200 ends the loop if a pipeline never gets its warm-up; the check after it then
  // fails instead of the test hanging.
  for (; frames < 200 && pipelines.Pending(true) > 0; ++frames) {
    engine.Step(kDt);
    backend->RenderFrame(&splash);
  }
  EXPECT_EQ(pipelines.Pending(true), 0);
  // The splash's quad draws one pipeline itself and each frame warms one more: with 12 planned, 11
  // frames would do.
  EXPECT_EQ(frames, planned - 1) << "one warm-up a frame, bar the splash's own pipeline";
  const int coldDuringSplash = pipelines.coldDraws();
  // The single cold draw is the splash's own quad in its first frame, which no earlier frame could
  // have prepared.
  EXPECT_EQ(coldDuringSplash, 1);

  DrawList2D ui;
  BuildEveryPipelineScene(*backend, ui);
  // Several frames, because particles appear only after some time and their pipeline is not used
  // before that.
  for (int i = 0; i < 20; ++i) {
    engine.Step(kDt);
    backend->RenderFrame(&ui);
  }
  EXPECT_GT(backend->stats().particles, 0);
  EXPECT_EQ(pipelines.coldDraws(), coldDuringSplash) << "a stage frame met a pipeline no warm-up drew";
  EXPECT_EQ(backend->gl().GetError(), GLenum(GL_NO_ERROR));
}

// With no frames before it the same scene's first frames meet its pipelines cold, each once.
TEST_F(GlRenderTest, WithoutWarmupFramesEachPipelineIsColdOnceOnly) {
  DrawList2D ui;
  BuildEveryPipelineScene(*backend, ui);
  for (int i = 0; i < 20; ++i) {
    engine.Step(kDt);
    backend->RenderFrame(&ui);
  }
  const PipelineWarmup& pipelines = backend->pipelines();
  const int cold = pipelines.coldDraws();
  // Makes sure cold draws are noticed at all; with a counter stuck at zero the comparison after
  // the next 20 frames would prove nothing.
  EXPECT_GT(cold, 5);
  for (int i = 0; i < 20; ++i) {
    engine.Step(kDt);
    backend->RenderFrame(&ui);
  }
  EXPECT_EQ(pipelines.coldDraws(), cold) << "a pipeline was counted cold twice";
}

// ---------------------------------------------------------------- the program cache

// A folder of its own for one test's cache file, removed with it.
struct CacheFolder {
  std::filesystem::path dir;
  // The process id and the random suffix keep runs side by side apart. mkdtemp replaces the X
  // characters within name itself, so name holds the real folder once the call has succeeded.
  CacheFolder() {
    std::string name = (std::filesystem::temp_directory_path() /
                        ("broadside_programs_" + std::to_string(getpid()) + "_XXXXXX"))
                           .string();
    dir = mkdtemp(name.data()) ? name : std::string();
  }
  ~CacheFolder() {
    std::error_code ec;
    // The form with an error code does not throw, which matters in a destructor.
    std::filesystem::remove_all(dir, ec);
  }
  std::string file() const { return (dir / "gl_programs.bin").string(); }
};

// The path has to be set before Init, because Init is where the programs are loaded from the file
// or compiled and written to it.
std::unique_ptr<GlRenderBackend> CachedBackend(const std::string& path) {
  auto b = std::make_unique<GlRenderBackend>();
  b->SetProgramCachePath(path);
  EXPECT_TRUE(b->Init());
  return b;
}

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary and closes at the end of the statement, so the whole content is on
// file before the next backend opens it.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(GlRenderTest, ProgramsComeBackFromTheCacheAndDrawTheSame) {
  const CacheFolder folder;
  auto first = CachedBackend(folder.file());
  if (!std::filesystem::exists(folder.file())) GTEST_SKIP() << "the driver keeps no program binaries";
  EXPECT_EQ(first->programsLinked(), int(ProgramKind::Count));
  EXPECT_EQ(first->programsFromCache(), 0);
  // The first backend is gone before the second starts, so the programs can only come from the
  // file.
  first.reset();

  auto second = CachedBackend(folder.file());
  EXPECT_EQ(second->programsFromCache(), int(ProgramKind::Count));
  EXPECT_EQ(second->programsLinked(), 0);
  EXPECT_EQ(second->shaderCompiles(), 0);
  // The second backend shares no targets or meshes with the fixture's and needs its own before it
  // can draw.
  second->SetMeshProvider(provider.Get());
  ASSERT_TRUE(second->UseOffscreenTarget(kSize, kSize));
  BuildFixedScene();
  // One step serves both backends, so they draw exactly the same state of the scene.
  engine.Step(kDt);
  Image compiled{kSize, kSize, {}}, cached{kSize, kSize, {}};
  backend->RenderFrame();
  ASSERT_TRUE(backend->ReadPixels(compiled.px));
  second->RenderFrame();
  ASSERT_TRUE(second->ReadPixels(cached.px));
  // Equal to the byte, without tolerance, since both pictures come from the same driver.
  EXPECT_TRUE(compiled.px == cached.px) << "the cached programs draw another picture";
}

// Whatever is wrong with the file, the programs are compiled, one line says why, and the file is written
// anew so the launch after takes them all from it.
TEST_F(GlRenderTest, ADamagedOrForeignProgramCacheIsCompiledPastWithOneLineAndWrittenAnew) {
  const CacheFolder folder;
  // Run only for the file it leaves behind; the backend itself is dropped at once.
  CachedBackend(folder.file());
  if (!std::filesystem::exists(folder.file())) GTEST_SKIP() << "the driver keeps no program binaries";
  const std::vector<uint8_t> good = FileBytes(folder.file());
  // The key, as the file lays it out after its 8-byte magic: a 32-bit length, then the bytes.
  ASSERT_GT(good.size(), 12u);
  // The length has its lowest byte first: the bytes 5, 1, 0, 0 mean 5 + 256 = 261.
  const size_t keyLength =
      size_t(good[8]) | size_t(good[9]) << 8 | size_t(good[10]) << 16 | size_t(good[11]) << 24;
  ASSERT_LE(12 + keyLength, good.size());
  const std::string key(good.begin() + 12, good.begin() + 12 + std::ptrdiff_t(keyLength));
  std::vector<ProgramBinary> programs;
  std::string error;
  // Decoding the good file gives the parts from which the foreign and the garbled files are put
  // together below.
  ASSERT_TRUE(program_binary_file::Decode(good, key, uint32_t(ProgramKind::Count), programs, error)) << error;
  std::vector<ProgramBinary> garbled = programs;
  // Only the binaries are overwritten. Encoded again under the right key they make a well-formed
  // file, so it is the driver that has to turn them down.
  for (ProgramBinary& p : garbled) std::fill(p.data.begin(), p.data.end(), uint8_t(0x5A));
  std::vector<uint8_t> bent = good;
  // Flipping all the bits of a byte changes it whatever its value was.
  bent[bent.size() / 2] ^= 0xFF;

  // Each case pairs the file's content with a piece of the log line that must name its cause.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)),
       "damaged"},
      {"a byte changed", bent, "damaged"},
      {"empty", {}, "not a program cache"},
      {"made by another driver", program_binary_file::Encode(key + " (another)", programs), "another driver"},
      {"binaries the driver refuses", program_binary_file::Encode(key, garbled), "refused"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(folder.file(), c.bytes);
    {
      // The capture lives in this block only, so the lines counted belong to the launch that met
      // the bad file and not to the one after it.
      LogCapture log;
      auto b = CachedBackend(folder.file());
      EXPECT_EQ(b->programsLinked(), int(ProgramKind::Count)) << c.what;
      EXPECT_EQ(log.Count("GL program cache"), 1) << c.what;
      EXPECT_EQ(log.Count(c.reason), 1) << c.what;
    }
    // A second launch shows that the first has replaced the file: all programs now come from the
    // cache.
    auto next = CachedBackend(folder.file());
    EXPECT_EQ(next->programsFromCache(), int(ProgramKind::Count))
        << c.what << ": the cache was not written anew";
  }
}

// ---------------------------------------------------------------- the null backend

class NullRenderTest : public ::testing::Test {
 protected:
  // No context is needed here, so nothing is skipped. The backend and the camera get the same
  // portrait size, since the width of the view follows from it.
  void SetUp() override {
    backend.SetMeshProvider(provider.Get());
    backend.Resize(540, 960);
    Camera::SetScreenSize(540, 960);
  }
  void Frame(const DrawList2D* ui = nullptr) {
    engine.Step(kDt);
    backend.RenderFrame(ui);
  }
  Engine engine;
  Provider provider;
  NullRenderBackend backend;
};

TEST_F(NullRenderTest, PlanningAFrameAllocatesNothing) {
  DrawList2D ui;
  BuildBusyScene(ui);
  // The same scene as in the GL test, but without a driver, so only the planning of the frame is
  // measured.
  EXPECT_EQ(AllocationsOf([&] { engine.Step(kDt); }, [&] { backend.RenderFrame(&ui); }), 0);
  EXPECT_GT(backend.stats().particles, 0);
}

// World canvases, once warm, are built by the UI and planned by the backend without allocating.
TEST_F(NullRenderTest, BuildingAndPlanningWorldCanvasesAllocatesNothing) {
  DrawList2D overlay;
  BuildBusyScene(overlay);
  ui::EventSystem::Current().SetScreenSize({540, 960});
  auto& ui = engine.Module<ui::UiRenderer>();
  ui.SetTextureCreator(
      [this](int w, int h, const uint8_t* rgba) { return backend.CreateTexture(w, h, rgba); });
  for (int i = 0; i < 4; ++i) MakeWorldLabel({float(i) - 1.5f, 2, 3}, {120, 60}, "7/10");
  // The UI is built inside the measured part, so its allocations count as well as the backend's.
  EXPECT_EQ(AllocationsOf([&] { engine.Step(kDt); },
                          [&] {
                            ui.Build();
                            backend.RenderFrame(&ui.drawList());
                          }),
            0);
  // Shows that the four labels were really built and handed over, and not left out of a cheap
  // frame.
  EXPECT_EQ(ui.stats().canvases, 4);
  EXPECT_EQ(RenderWorld::Current().worldUi().panels.size(), 4u);
}

TEST_F(NullRenderTest, RenderersOutsideTheViewAreCulled) {
  MakeCamera({0, 0, 0}, {0, 0, 10});
  Material* m = ToonMaterial({1, 1, 1, 1});
  MakeBox(m, {0, 0, 10});   // ahead
  MakeBox(m, {0, 0, -10});  // behind
  MakeBox(m, {60, 0, 10});  // far off to the side
  MakeBox(m, {0, 0, 800});  // past the far plane
  // Half the view is 2.62 wide at this depth: the centre is outside, the near side inside.
  MeshRenderer* edge = MakeBox(m, {3.0f, 0, 10}, 1);
  Frame();
  // The visible ones are the box ahead and the one at the edge, whose near side at x = 2.5 is
  // inside the view.
  EXPECT_EQ(backend.stats().visibleRenderers, 2);
  EXPECT_EQ(backend.stats().culledRenderers, 3);

  // Renderer bounds, when set, replace the mesh's.
  edge->localBounds = {{0, 0, 0}, {0.1f, 0.1f, 0.1f}};
  // With bounds this small at x = 6.5 nothing reaches the view's edge at 2.62, so the object drops
  // out.
  edge->transform().SetPosition({6.5f, 0, 10});
  Frame();
  EXPECT_EQ(backend.stats().visibleRenderers, 1);
  // Bounds are relative to the object: their centre at -4 puts them at x = 2.5 in the world, back
  // inside the view although the object has not moved.
  edge->localBounds = {{-4, 0, 0}, {0.1f, 0.1f, 0.1f}};
  Frame();
  EXPECT_EQ(backend.stats().visibleRenderers, 2);
}

TEST_F(NullRenderTest, DrawOrderGroupsMaterialsWhateverTheCreationOrder) {
  MakeCamera({0, 30, -40}, {0, 0, 0});
  Material* a = ToonMaterial({1, 0, 0, 1}, 0.2f);
  Material* b = ToonMaterial({0, 1, 0, 1}, 0.2f);
  Material* unlit = Material::Create(Shader::Find("Unlit/Color"), "Flat");
  // The three materials take turns, so drawing in creation order would change the material at
  // every box.
  for (int i = 0; i < 90; ++i) {
    Material* m = i % 3 == 0 ? a : i % 3 == 1 ? b : unlit;
    MakeBox(m, {float(i % 10) * 2 - 9, 0, float(i / 10) * 2 - 9}, 1, "Box");
  }
  Frame();
  const RenderStats& st = backend.stats();
  EXPECT_EQ(st.visibleRenderers, 90);
  EXPECT_EQ(st.drawCalls, 1 + 90 + 60);  // sky, boxes, outlines of the toon ones
  // Three binds for the boxes and two for the outlines, as the unlit material has none.
  EXPECT_EQ(st.materialBinds, 3 + 2);
  EXPECT_EQ(st.programBinds, 1 + 2 + 1);  // sky, toon and unlit, outline
  EXPECT_EQ(st.meshBinds, 2);             // the sky's and the cube's
  EXPECT_LE(st.stateChanges, 16);
}

// A planning backend that notes what each draw is: "sky", or the drawn object's name ("+outline" for
// its outline shell), and whether the frame began with a colour clear.
class RecordingRenderBackend final : public NullRenderBackend {
 public:
  std::vector<std::string> draws;
  bool clearedColour = false;

 protected:
  // The list starts anew with each frame, so it holds the last frame only. A null clear colour
  // means the frame begins without a colour clear.
  void DeviceBeginFrame(const FrameConstants&, const Color* clear, bool) override {
    draws.clear();
    clearedColour = clear != nullptr;
  }
  // The same object is drawn once for its faces and once for its outline. The program bound last
  // is what lets DeviceDraw tell the two apart.
  void DeviceBindProgram(ProgramKind program) override { program_ = program; }
  void DeviceDrawSky() override { draws.emplace_back("sky"); }
  void DeviceDraw(const DrawItem& item, const PropertySheet*) override {
    draws.push_back(item.renderer->gameObject().name + (program_ == ProgramKind::Outline ? "+outline" : ""));
  }
  void DeviceDrawOverlay(const Batch2D&) override { draws.emplace_back("overlay"); }

 private:
  // Count stands for no program bound yet.
  ProgramKind program_ = ProgramKind::Count;
};

// The sky paints the whole screen first (so no colour clear is needed), then the opaque objects come
// nearest first whatever their material or creation order, their outlines after them in the same
// order, then the see-through ones farthest first, and the overlay last.
TEST_F(NullRenderTest, SkyFirstThenOpaqueNearestFirstThenTransparentFarthestFirst) {
  // Used in place of the fixture's backend, so it needs its own mesh provider and size.
  RecordingRenderBackend recorder;
  recorder.SetMeshProvider(provider.Get());
  recorder.Resize(540, 960);
  MakeCamera({0, 0, 0}, {0, 0, 1});
  Material* a = ToonMaterial({1, 0, 0, 1}, 0.05f);
  Material* b = ToonMaterial({0, 1, 0, 1});
  Material* glass = ToonMaterial({0, 0, 1, 1}, 0, true);
  glass->SetFloat(Shader::PropertyToID("_alpha"), 0.5f);
  // Created far to near, the materials interleaved; the two at 60 and 62 share a distance band.
  MakeBox(a, {0, 0, 62}, 1, "A62");
  MakeBox(b, {0, 0, 61}, 1, "B61");
  MakeBox(a, {0, 0, 60}, 1, "A60");
  MakeBox(b, {0, 0, 20}, 1, "B20");
  MakeBox(a, {0, 0, 9}, 1, "A9");
  MakeBox(glass, {0, 1, 4}, 1, "Glass4");
  MakeBox(glass, {0, 1, 30}, 1, "Glass30");
  DrawList2D ui;
  ui.AddQuad(kNoTexture, {0, 0}, {10, 10}, {0, 0}, {1, 1}, PackRGBA8(255, 255, 255));
  engine.Step(kDt);
  recorder.RenderFrame(&ui);

  EXPECT_FALSE(recorder.clearedColour);
  const std::vector<std::string>& d = recorder.draws;
  // The sky, five opaque boxes, three outlines for those with material a, two glass boxes and one
  // overlay batch: 12 in all.
  ASSERT_EQ(d.size(), 1u + 5u + 3u + 2u + 1u);
  EXPECT_EQ(d[0], "sky");
  EXPECT_EQ((std::vector<std::string>(d.begin() + 1, d.begin() + 3)),
            (std::vector<std::string>{"A9", "B20"}));
  // In the far band a material's two boxes are drawn one after the other, nearer first.
  const std::vector<std::string> far(d.begin() + 3, d.begin() + 6);
  const auto a60 = std::find(far.begin(), far.end(), "A60") - far.begin();
  const auto a62 = std::find(far.begin(), far.end(), "A62") - far.begin();
  // B61 stands between the two by distance, so sorting by distance alone would part them. Where
  // B61 itself comes in the band is left open.
  EXPECT_EQ(a62, a60 + 1) << far[0] << " " << far[1] << " " << far[2];
  EXPECT_NE(std::find(far.begin(), far.end(), "B61"), far.end());
  EXPECT_EQ((std::vector<std::string>(d.begin() + 6, d.begin() + 9)),
            (std::vector<std::string>{"A9+outline", "A60+outline", "A62+outline"}));
  EXPECT_EQ((std::vector<std::string>(d.begin() + 9, d.begin() + 11)),
            (std::vector<std::string>{"Glass30", "Glass4"}));
  EXPECT_EQ(d.back(), "overlay");

  // Without a camera there is no sky to cover the screen: the colour is cleared.
  Destroy(&Camera::main()->gameObject());
  // The camera is removed at the end of this step, before the frame is drawn.
  engine.Step(kDt);
  recorder.RenderFrame(&ui);
  EXPECT_TRUE(recorder.clearedColour);
  EXPECT_EQ(recorder.draws, std::vector<std::string>{"overlay"});
}

TEST_F(NullRenderTest, OutlinesThinnerThanHalfAPixelAreLeftOut) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
  // 960 pixels over the 50 degree view: 1029 pixels per unit at unit depth.
  struct Case {
    float thickness, depth;
    bool drawn;
  };
  // The width in pixels is thickness * 1029 / depth: 0.05 at 20 gives 2.6 and at 200 gives 0.26;
  // 0.01 at 20 gives 0.51, just enough, and at 40 gives 0.26.
  const Case cases[] = {
      {0.05f, 20, true}, {0.05f, 200, false}, {0.01f, 20, true}, {0.01f, 40, false}, {0, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.thickness) + " at " + std::to_string(c.depth));
    MeshRenderer* box = MakeBox(ToonMaterial({1, 1, 1, 1}, c.thickness), {0, 0, c.depth});
    Frame();
    EXPECT_EQ(backend.stats().drawCalls, 1 + 1 + (c.drawn ? 1 : 0));
    // Gone by the next round's frame, so the count always covers a single box.
    Destroy(&box->gameObject());
  }
  // Orthographic views have one scale at every depth: 48 pixels per unit here.
  cam->orthographic = true;
  cam->orthographicSize = 10;
  // 0.02 * 48 = 0.96 pixels is drawn even 200 units away, while the 0.005 of the next box comes to
  // 0.24 and is left out however near it stands.
  MeshRenderer* wide = MakeBox(ToonMaterial({1, 1, 1, 1}, 0.02f), {0, 0, 200});
  MakeBox(ToonMaterial({1, 1, 1, 1}, 0.005f), {2, 0, 20});
  Frame();
  EXPECT_EQ(backend.stats().drawCalls, 1 + 2 + 1);
  Destroy(&wide->gameObject());
  Frame();
  // The box left over has the thin outline, so just the sky and its faces remain.
  EXPECT_EQ(backend.stats().drawCalls, 1 + 1);
}

TEST_F(NullRenderTest, DifferentMeshesShareBuffersSoDrawingThemSwitchesNone) {
  MakeCamera({0, 10, -40}, {0, 0, 0});
  Material* m = ToonMaterial({1, 1, 1, 1});
  // Ten sides from 0.5 to 1.4, hence ten different meshes.
  for (int i = 0; i < 10; ++i) MakeBox(m, {float(i) * 2 - 9, 0, 0}, 0.5f + 0.1f * float(i));
  Frame();
  EXPECT_EQ(backend.meshCount(), 10u);
  EXPECT_EQ(backend.meshPageCount(), 1u);
  EXPECT_EQ(backend.stats().drawCalls, 1 + 10);
  EXPECT_EQ(backend.stats().meshBinds, 2);  // the sky's and the shared page

  // A mesh too big for a page gets one of its own; the next small one starts a fresh page.
  GameObject* sea = GameObject::Create("Sea");
  MeshRenderer* big = sea->AddComponent<MeshRenderer>();
  big->mesh.shape = MeshShape::Plane;
  big->mesh.size = {50, 1, 50};
  big->mesh.segments = 520;  // 271441 vertices
  big->SetSharedMaterial(m);
  MakeBox(m, {0, 2, 0}, 3);
  Frame();
  // The page of the small boxes, the plane's own and the fresh one opened for the box of side 3.
  EXPECT_EQ(backend.meshPageCount(), 3u);
  EXPECT_EQ(backend.stats().drawCalls, 1 + 12);
  // One for the sky and one for each of the three pages.
  EXPECT_EQ(backend.stats().meshBinds, 4);
}

TEST(NullRenderBuiltInMeshes, TheEnginesShapesDrawWithoutAProvider) {
  Engine engine;
  NullRenderBackend backend;
  backend.Resize(540, 960);
  Camera::SetScreenSize(540, 960);
  MakeCamera({0, 4, -12}, {0, 0, 0});
  MeshRenderer* capsule = MakeBox(ToonMaterial({1, 1, 1, 1}), {0, 0, 0});
  // Changed before the first frame, so the cube that MakeBox describes is never asked for.
  capsule->mesh.shape = MeshShape::Capsule;
  capsule->mesh.size = {3, 1.5f, 9};
  engine.Step(kDt);
  backend.RenderFrame();
  const Mesh* built = MeshLibrary::Current().Get(capsule->mesh);
  ASSERT_NE(built, nullptr);
  // A cube has 12 triangles, so more than that rules out a cube drawn in the capsule's place.
  ASSERT_GT(built->triangleCount(), 12u);
  EXPECT_EQ(backend.stats().triangles, kSkyTriangles + int(built->triangleCount()));
  EXPECT_EQ(backend.stats().visibleRenderers, 1);
}

TEST_F(NullRenderTest, MeshIsBuiltOnceAndAMissingOneWarnsOnce) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  Material* m = ToonMaterial({1, 1, 1, 1});
  for (int i = 0; i < 20; ++i) MakeBox(m, {float(i) * 0.1f, 0, 0});
  MeshRenderer* odd = MakeBox(m, {0, 1, 0});
  odd->mesh.shape = MeshShape::Capsule;  // the test provider cannot build it
  LogCapture cap;
  // Two frames, because a backend that forgot the failure would ask the provider and warn again in
  // the second.
  Frame();
  Frame();
  // One request for the cube shared by twenty boxes and one for the capsule that failed.
  EXPECT_EQ(provider.calls, 2);
  EXPECT_EQ(cap.Count("Capsule"), 1);
  // The sky and the twenty boxes; the object without a mesh is passed over.
  EXPECT_EQ(backend.stats().drawCalls, 1 + 20);
  // A different size is a different mesh.
  MakeBox(m, {0, -1, 0}, 2);
  Frame();
  EXPECT_EQ(provider.calls, 3);
}

TEST_F(NullRenderTest, ParticlesFollowTheSystemsClockWithoutTouchingTheGameRandom) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  GameObject* go = GameObject::Create("Sparks");
  ParticleSystem* ps = go->AddComponent<ParticleSystem>();
  ps->rateOverTime = 32;
  ps->startLifetime = 1;
  // Ten seconds outlast the 185 frames of this test, under 3 s, so the system does not reach its
  // end by itself.
  ps->duration = 10;

  Random::InitState(7);
  // The first value after the seed is noted and the seed set again. If the particles drew from the
  // same generator, the value read after the frames would be a different one.
  const float expectedFirst = Random::Range(0.0f, 1.0f);
  Random::InitState(7);
  for (int i = 0; i < 16; ++i) Frame();  // a quarter second at 32 a second
  EXPECT_EQ(backend.stats().particles, 8);
  // Each particle is a quad of two triangles.
  EXPECT_EQ(backend.stats().triangles, kSkyTriangles + 8 * 2);
  for (int i = 0; i < 64; ++i) Frame();  // past a lifetime: as many die as are born
  EXPECT_EQ(backend.stats().particles, 32);
  EXPECT_EQ(Random::Range(0.0f, 1.0f), expectedFirst);

  ps->Pause();
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_EQ(backend.stats().particles, 32);  // frozen, still drawn
  ps->Play();
  // Stopping ends the births but lets living particles finish. The 65 frames that follow are just
  // over the lifetime of 1 s, so the last one is gone as well.
  ps->Stop();
  for (int i = 0; i < 65; ++i) Frame();
  EXPECT_EQ(backend.stats().particles, 0);
  // The sky alone: a system without particles costs no draw call.
  EXPECT_EQ(backend.stats().drawCalls, 1);

  // The pool caps each system.
  ps->maxParticles = 5;
  ps->Play();
  // Half a second at 32 a second would give 16 particles, so the limit of 5 is what holds the
  // number down.
  for (int i = 0; i < 32; ++i) Frame();
  EXPECT_EQ(backend.stats().particles, 5);
}

TEST_F(NullRenderTest, LineRibbonsHaveTwoTrianglesPerSegment) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  struct Case {
    int points;
    bool loop;
    int triangles;
  };
  // Two triangles per segment. A loop adds a closing segment, so 5 points give 10 triangles
  // instead of 8, but with 2 points it would only retrace the first and is not added. A single
  // point gives nothing.
  const Case cases[] = {{2, false, 2}, {5, false, 8}, {5, true, 10}, {1, false, 0}, {2, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + (c.loop ? " looped" : ""));
    GameObject* go = GameObject::Create("Line");
    LineRenderer* line = go->AddComponent<LineRenderer>();
    // The points lie on a circle, so no two coincide and no segment has zero length.
    for (int i = 0; i < c.points; ++i) line->positions.push_back({std::cos(float(i)), std::sin(float(i)), 0});
    line->loop = c.loop;
    Frame();
    EXPECT_EQ(backend.stats().triangles, kSkyTriangles + c.triangles);
    EXPECT_EQ(backend.stats().drawCalls, 1 + (c.triangles > 0 ? 1 : 0));
    Destroy(go);
  }
}

TEST_F(NullRenderTest, OverlayBatchesAreDrawCallsWithoutACamera) {
  DrawList2D ui;
  // The count is compared with this starting value, so textures the backend may hold for itself do
  // not matter.
  const int texturesBefore = backend.liveTextures();
  const TextureHandle font = backend.CreateTexture(64, 64, nullptr);
  ASSERT_NE(font, kNoTexture);
  ui.AddQuad(kNoTexture, {0, 0}, {10, 10}, {0, 0}, {1, 1}, PackRGBA8(255, 0, 0));
  ui.AddQuad(kNoTexture, {10, 0}, {20, 10}, {0, 0}, {1, 1}, PackRGBA8(0, 255, 0));  // same batch
  ui.AddQuad(font, {0, 20}, {10, 30}, {0, 0}, {1, 1}, PackRGBA8(255, 255, 255));
  const ClipRect2D clip{0, 0, 5, 5};
  ui.AddQuad(font, {0, 40}, {10, 50}, {0, 0}, {1, 1}, PackRGBA8(255, 255, 255), &clip);
  // A new texture or a new clip starts a new batch: the two plain quads share one, and the font's
  // quads need two because just the last is clipped.
  ASSERT_EQ(ui.batches.size(), 3u);
  Frame(&ui);
  EXPECT_EQ(backend.stats().drawCalls, 3);
  // Four quads of two triangles each. There is no camera, so no sky is added.
  EXPECT_EQ(backend.stats().triangles, 8);
  // Three batches need two binds, because the last two use the same texture.
  EXPECT_EQ(backend.stats().textureBinds, 2);
  EXPECT_EQ(backend.liveTextures(), texturesBefore + 1);
  backend.DestroyTexture(font);
  EXPECT_EQ(backend.liveTextures(), texturesBefore);
}

TEST_F(NullRenderTest, FogAndSkyFallBackToTheRenderSettings) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  RenderSettings& s = RenderSettings::Current();
  s.fog = true;
  s.fogStartDistance = 20;
  s.fogEndDistance = 120;
  s.fogColor = {0.1f, 0.2f, 0.3f, 1};
  s.skyTopColor = {0.3f, 0.4f, 0.5f, 1};
  Frame();
  // The second number is the depth, end less start: 120 - 20 = 100. The last one is 1 while fog is
  // on.
  EXPECT_EQ(backend.frameConstants().fogParams, Vec4(20, 100, 1, 1));
  EXPECT_EQ(backend.frameConstants().fogColor, Vec4(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(backend.frameConstants().skyColor, Vec4(0.3f, 0.4f, 0.5f, 1));

  // From here on the shader globals are set and take precedence over the render settings, which
  // keep their earlier values.
  SetFog(5, 30);
  Shader::SetGlobalColor(Shader::PropertyToID("_skyColor"), kSky);
  Shader::SetGlobalFloat(Shader::PropertyToID("_verticalFogDepth"), 4);
  Shader::SetGlobalFloat(Shader::PropertyToID("_verticalFogStartHeight"), -1);
  Frame();
  EXPECT_EQ(backend.frameConstants().fogParams, Vec4(5, 30, 1, 1));
  EXPECT_EQ(backend.frameConstants().fogColor, ToVec4(kHorizon));
  EXPECT_EQ(backend.frameConstants().skyColor, ToVec4(kSky));
  EXPECT_EQ(backend.frameConstants().verticalFog, Vec4(-1, 4, 1, 1));

  s.fog = false;
  // With the globals cleared the settings decide again, and their fog has just been switched off.
  RenderWorld::Current().globals().Clear();
  Frame();
  EXPECT_EQ(backend.frameConstants().fogParams.w, 0);
}

TEST_F(NullRenderTest, ToonShadersAreFoundByTheirOldNamesToo) {
  const Shader* opaque = Shader::Find("Shader Graphs/Toon-v4");
  const Shader* transparent = Shader::Find("Shader Graphs/Toon-v4-Transparent");
  ASSERT_NE(opaque, nullptr);
  ASSERT_NE(transparent, nullptr);
  // The pointers are compared, so the other name must lead to the same shader object and not to an
  // equal copy.
  EXPECT_EQ(Shader::Find("Toon/Opaque"), opaque);
  EXPECT_EQ(Shader::Find("Toon/Transparent"), transparent);
  EXPECT_EQ(transparent->blend(), BlendMode::AlphaBlend);
  for (const char* p : {"_tint", "_tex", "_alphaOverride", "_exposure", "_alpha", "_pulse", "_pulseColor",
                        "_outlineColor", "_outlineThickness"}) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(opaque->HasProperty(Shader::PropertyToID(p)));
    EXPECT_TRUE(transparent->HasProperty(Shader::PropertyToID(p)));
  }
  EXPECT_EQ(opaque->FindProperty(Shader::PropertyToID("_exposure"))->defaultValue.x, 1);
}

TEST(NullRenderLocator, TheInstalledBackendIsNullUntilOneIsInstalled) {
  EXPECT_EQ(GetRenderBackend().name(), "null");
  auto mine = std::make_unique<NullRenderBackend>();
  // The address is noted before the pointer is moved away, to compare with what the locator
  // returns.
  RenderBackend* raw = mine.get();
  EXPECT_EQ(&InstallRenderBackend(std::move(mine)), raw);
  EXPECT_EQ(&GetRenderBackend(), raw);
  // Installing null brings a null backend back instead of leaving none. raw is only compared as an
  // address from here on and not read.
  RenderBackend& back = InstallRenderBackend(nullptr);
  EXPECT_NE(&back, raw);
  EXPECT_EQ(back.name(), "null");
}

TEST(NullRenderShaderSource, DesktopContextsGetTheCoreVersionAndNoPrecision) {
  struct Case {
    const char* es;
    bool esContext;
    const char* expected;
  };
  // For desktop the version line is replaced and precision lines are dropped, indented ones too.
  // An identifier that merely begins with the word stays, and a last line without a newline gets
  // one.
  const Case cases[] = {
      {"#version 300 es\nprecision highp float;\nvoid main() {}\n", true,
       "#version 300 es\nprecision highp float;\nvoid main() {}\n"},
      {"#version 300 es\nprecision highp float;\nvoid main() {}\n", false,
       "#version 330 core\nvoid main() {}\n"},
      {"#version 300 es\n  precision mediump int;\nuniform float precisionless;\n", false,
       "#version 330 core\nuniform float precisionless;\n"},
      {"#version 300 es\nout vec4 o;", false, "#version 330 core\nout vec4 o;\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdaptShaderSource(c.es, c.esContext), c.expected);
}

TEST(NullRenderPng, WritePngPutsTheLastRowReadFirstAndRejectsAWrongSize) {
  const auto path = std::filesystem::temp_directory_path() / "broadside_null_render.png";
  // Bottom row (first in memory): red, green; top row: blue, white.
  const std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  ASSERT_TRUE(WritePng(path.string(), 2, 2, px));
  int w = 0, h = 0, n = 0;
  uint8_t* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  // Two by two pixels of four bytes. They are copied so the decoder's buffer can be freed before
  // the check.
  const std::vector<uint8_t> file(data, data + 16);
  stbi_image_free(data);
  EXPECT_EQ(file, (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
  LogCapture cap;
  // A size of 3 by 2 needs 24 bytes and only 16 are given, so the call must refuse with a single
  // log line.
  EXPECT_FALSE(WritePng(path.string(), 3, 2, px));
  EXPECT_EQ(cap.Count("WritePng"), 1);
  std::filesystem::remove(path);
}

}  // namespace
