// Frame cost of the GL renderer at 540x960 offscreen on llvmpipe (two threads, or the machine's
// default): each view of the shipped first stage, and a busier made-up scene of ~300 mixed renderers (ships,
// crew, cargo, coins, islands, a sea), lines, particles and a HUD overlay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ShippedStage.h"
#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/render/gl/NullRenderBackend.h"
#include "engine/render/gl/OffscreenGlContext.h"
#include "engine/render/mesh/Shapes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/draw/UiRenderer.h"
#include "game/render/GameShapes.h"
#include "game/render/GameSprites.h"

namespace {

using namespace engine;

// Shared by the render target and Camera::SetScreenSize in the benchmarks below, so the camera and
// the target agree on the portrait shape.
constexpr int kWidth = 540, kHeight = 960;

// Tally kept by Place and by the code in BuildStage that makes renderers by hand. A full build
// gives 291: the sea 1, six ships of 14 parts, crew 14, cargo 50, rocks 30, islands 8, coins 100,
// ropes 4. The smoke emitters are not counted.
struct Stage {
  int renderers = 0;
};

MeshRenderer* Place(MeshShape shape, const Vec3& size, const Vec3& pos, float yaw, Material* m,
                    Stage& stage) {
  GameObject* go = GameObject::Create(ShapeName(shape));
  go->transform().SetPosition(pos);
  go->transform().SetRotation(Euler(0, yaw, 0));
  MeshRenderer* r = go->AddComponent<MeshRenderer>();
  r->mesh.shape = shape;
  r->mesh.size = size;
  r->mesh.segments = 12;
  r->SetSharedMaterial(m);
  ++stage.renderers;
  return r;
}

// A deterministic spread of numbers for placement.
float Hash(int i, int salt) {
  // Unsigned arithmetic wraps on overflow, so the mix is well defined and gives the same value on
  // each run. The low 16 bits divided by 65535 land in 0 to 1, both ends included. Each caller
  // below passes its own salt, otherwise an object's x, z and yaw would be correlated.
  uint32_t x = uint32_t(i) * 2654435761u ^ uint32_t(salt) * 40503u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return float(x & 0xFFFF) / 65535.0f;
}

Stage BuildStage() {
  Stage stage;
  Shader::SetGlobalColor(Shader::PropertyToID("_skyColor"), {0.25f, 0.55f, 0.9f, 1});
  Shader::SetGlobalColor(Shader::PropertyToID("_horizonColor"), {0.95f, 0.9f, 0.75f, 1});
  Shader::SetGlobalFloat(Shader::PropertyToID("_horizonLength"), 0.25f);
  Shader::SetGlobalColor(Shader::PropertyToID("_fogColor"), {0.95f, 0.9f, 0.75f, 1});
  Shader::SetGlobalFloat(Shader::PropertyToID("_linearFogStart"), 30);
  Shader::SetGlobalFloat(Shader::PropertyToID("_linearFogDepth"), 90);
  Shader::SetGlobalFloat(Shader::PropertyToID("_linearFogPow"), 1.2f);
  Shader::SetGlobalColor(Shader::PropertyToID("_shadowColor"), {0.55f, 0.55f, 0.75f, 1});

  GameObject* sun = GameObject::Create("Sun");
  sun->transform().SetRotation(Euler(50, -30, 0));
  RenderSettings::Current().sun = sun->AddComponent<Light>();

  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform().SetPosition({0, 9, -14});
  camGo->transform().SetRotation(LookRotation(Vec3(0, 1, 8) - Vec3(0, 9, -14)));
  Camera* cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 55;
  cam->farClipPlane = 300;

  const Shader* toon = Shader::Find("Shader Graphs/Toon-v4");
  const Shader* glass = Shader::Find("Shader Graphs/Toon-v4-Transparent");
  const int outline = Shader::PropertyToID("_outlineThickness");
  auto toonMaterial = [&](const char* name, float thickness) {
    Material* m = Material::Create(toon, name);
    m->SetFloat(outline, thickness);
    return m;
  };
  Material* ships = toonMaterial("Ships", 0.05f);
  Material* props = toonMaterial("Props", 0.03f);
  Material* crew = toonMaterial("Crew", 0.02f);
  Material* land = toonMaterial("Land", 0.0f);
  Material* coins = Material::Create(glass, "Coins");
  coins->SetFloat(Shader::PropertyToID("_alpha"), 0.85f);

  GameObject* sea = GameObject::Create("Sea");
  MeshRenderer* seaR = sea->AddComponent<MeshRenderer>();
  seaR->mesh.shape = MeshShape::Plane;
  seaR->mesh.size = {240, 1, 240};
  seaR->mesh.segments = 48;
  seaR->SetSharedMaterial(Material::Create(Shader::Find("Water"), "Sea"));
  ++stage.renderers;

  const game::GameShapes& g = game::RegisterShapes();
  // The player's ship and five more ahead, each with masts, sails, cannons and a flag.
  for (int s = 0; s < 6; ++s) {
    const Vec3 at = s == 0 ? Vec3(0) : Vec3((Hash(s, 1) - 0.5f) * 40, 0, 20 + float(s) * 18);
    const float yaw = s == 0 ? 0 : Hash(s, 2) * 360;
    Place(g.hull, {4, 2, 12}, at, yaw, ships, stage);
    for (int m = 0; m < 2; ++m) {
      const Vec3 mastAt = at + Vec3(0, 2, float(m) * 4 - 2);
      Place(g.mast, {4, 9, 0.3f}, mastAt, yaw, ships, stage);
      Place(g.sail, {3.5f, 3.5f, 1}, mastAt + Vec3(0, 7, 0), yaw, ships, stage);
      Place(g.sail, {3, 2.5f, 1}, mastAt + Vec3(0, 4, 0), yaw, ships, stage);
    }
    Place(g.flag, {1.5f, 1, 1}, at + Vec3(0, 11, 2), yaw, ships, stage);
    for (int c = 0; c < 6; ++c)
      Place(g.cannon, {0.8f, 0.7f, 1.6f}, at + Vec3(c % 2 ? 1.5f : -1.5f, 2, float(c / 2) * 2.5f - 2.5f),
            yaw + (c % 2 ? 90.0f : -90.0f), props, stage);
  }
  // Crew on the player's deck, one of them flashing from a hit.
  for (int i = 0; i < 14; ++i) {
    MeshRenderer* r = Place(g.humanoid, {1, 1.7f, 1}, {(Hash(i, 3) - 0.5f) * 3, 2, (Hash(i, 4) - 0.5f) * 9},
                            Hash(i, 5) * 360, crew, stage);
    if (i == 0) {
      MaterialPropertyBlock block;
      block.SetFloat(Shader::PropertyToID("_pulse"), 1);
      block.SetColor(Shader::PropertyToID("_pulseColor"), {1, 0.2f, 0.2f, 1});
      r->SetPropertyBlock(block);
    }
  }
  // Floating cargo, rocks and islands along the way, some of them behind the camera.
  for (int i = 0; i < 50; ++i)
    Place(i % 2 ? g.crate : g.barrel, {1, 1, 1}, {(Hash(i, 6) - 0.5f) * 60, 0, Hash(i, 7) * 150 - 20},
          Hash(i, 8) * 360, props, stage);
  for (int i = 0; i < 30; ++i)
    Place(g.rock, {3, 2, 3}, {(Hash(i, 9) - 0.5f) * 90, 0, Hash(i, 10) * 170 - 20}, Hash(i, 11) * 360, land,
          stage);
  for (int i = 0; i < 8; ++i)
    Place(g.island, {30, 8, 30}, {(i % 2 ? 1 : -1) * (40 + Hash(i, 12) * 30), 0, float(i) * 30},
          Hash(i, 13) * 360, land, stage);
  // Rows of coins to collect.
  for (int i = 0; i < 100; ++i)
    Place(g.coin, {0.8f, 0.1f, 0.8f}, {float(i % 5) * 2 - 4, 1.2f, 8 + float(i / 5) * 3}, 90, coins, stage);
  // Rigging lines and smoke.
  for (int i = 0; i < 4; ++i) {
    LineRenderer* line = GameObject::Create("Rope")->AddComponent<LineRenderer>();
    line->positions = {
        {-1.8f, 2.5f, float(i) * 2 - 3}, {0, 10.5f, float(i) * 2 - 3}, {1.8f, 2.5f, float(i) * 2 - 3}};
    line->width = 0.05f;
    line->color = {0.25f, 0.18f, 0.1f, 1};
    ++stage.renderers;
  }
  for (int i = 0; i < 4; ++i) {
    GameObject* go = GameObject::Create("Smoke");
    go->transform().SetPosition({(Hash(i, 14) - 0.5f) * 30, 2, 25 + float(i) * 20});
    go->transform().SetRotation(LookRotation({0, 1, 0}, {0, 0, 1}));
    ParticleSystem* ps = go->AddComponent<ParticleSystem>();
    ps->rateOverTime = 30;
    ps->startLifetime = 2;
    ps->startSpeed = 2;
    ps->startSize = 1;
    ps->startColor = {0.9f, 0.9f, 0.9f, 0.6f};
  }
  return stage;
}

// A HUD of 40 quads: panels in plain colour, then glyph-sized quads from one atlas.
void BuildHud(DrawList2D& ui, TextureHandle atlas) {
  // Panels are 52 wide at a pitch of 62; the last ends at x 506, inside the 540 width.
  for (int i = 0; i < 8; ++i)
    ui.AddQuad(kNoTexture, {20.0f + float(i) * 62, 880}, {72.0f + float(i) * 62, 940}, {0, 0}, {1, 1},
               PackRGBA8(20, 30, 60, 180));
  // Added after the panels so they lie over them in list order, with a single switch from
  // untextured to the atlas.
  for (int i = 0; i < 32; ++i)
    ui.AddQuad(atlas, {30.0f + float(i) * 14, 900}, {42.0f + float(i) * 14, 920}, {0, 0}, {1, 1},
               PackRGBA8(255, 255, 255));
}

// Takes a copy because sorting would reorder the caller's samples. An even count yields the upper
// middle value, so 1, 2, 3, 4 gives 3; no samples gives 0 instead of an out-of-range read.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// llvmpipe reads LP_NUM_THREADS as its screen starts (with each new context here); 0 leaves it to
// the machine's default.
void UseRasterThreads(int threads) {
  if (threads > 0)
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  else
    unsetenv("LP_NUM_THREADS");
}

// llvmpipe's rasteriser threads running in this process, by their names.
int RasterThreads() {
  int n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with("llvmpipe")) ++n;
  }
  return n;
}

// Each frame's draw up to glFinish: the wall time, the CPU time of the whole process (the rasteriser
// threads too), which other work on the machine disturbs less, and the time until glFinish is called
// (on llvmpipe the vertex work and the binning; the rest is rasterising).
class DrawTimes {
 public:
  DrawTimes() {
    wall_.reserve(4096);
    cpu_.reserve(4096);
  }
  template <class Draw>
  void Time(benchmark::State& state, Draw draw, GlRenderBackend& backend) {
    const double cpu0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    submit_.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    backend.gl().Finish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    cpu_.push_back(ProcessCpuMs() - cpu0);
    wall_.push_back(took.count() * 1e3);
    state.SetIterationTime(took.count());
  }
  void Report(benchmark::State& state) const {
    state.counters["median_ms"] = Median(wall_);
    state.counters["median_cpu_ms"] = Median(cpu_);
    state.counters["submit_ms"] = Median(submit_);
    state.counters["raster_threads"] = RasterThreads();
  }

 private:
  static double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
  }
  std::vector<double> wall_, cpu_, submit_;
};

void ReportStats(benchmark::State& state, const RenderStats& st, int renderers) {
  state.counters["renderers"] = renderers;
  state.counters["visible"] = st.visibleRenderers;
  state.counters["culled"] = st.culledRenderers;
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["triangles"] = st.triangles;
  state.counters["state_changes"] = st.stateChanges;
  state.counters["material_binds"] = st.materialBinds;
  state.counters["mesh_binds"] = st.meshBinds;
}

// The whole frame on the GL backend: planning, GL calls and llvmpipe's rasterising (glFinish).
// Argument: llvmpipe's threads (0: the machine's default).
void BM_RenderStageFrameGl(benchmark::State& state) {
  UseRasterThreads(int(state.range(0)));
  std::string error;
  std::unique_ptr<OffscreenGlContext> context = OffscreenGlContext::Create(error);
  if (!context) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  Engine engine;
  GlRenderBackend backend;
  if (!backend.Init() || !backend.UseOffscreenTarget(kWidth, kHeight)) {
    state.SkipWithError("the GL renderer did not start");
    return;
  }
  Camera::SetScreenSize(kWidth, kHeight);
  const Stage stage = BuildStage();
  std::vector<uint8_t> glyphs(64 * 64 * 4, 255);
  DrawList2D ui;
  BuildHud(ui, backend.CreateTexture(64, 64, glyphs.data()));
  // Warm up: every mesh uploaded, the particles running.
  for (int i = 0; i < 60; ++i) {
    engine.Step(1.0 / 60.0);
    backend.RenderFrame(&ui);
  }
  backend.gl().Finish();

  DrawTimes times;
  for (auto _ : state) {
    engine.Step(1.0 / 60.0);
    times.Time(
        state, [&] { backend.RenderFrame(&ui); }, backend);
  }
  ReportStats(state, backend.stats(), stage.renderers);
  times.Report(state);
}
BENCHMARK(BM_RenderStageFrameGl)
    ->UseManualTime()
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Each view the shipped stage shows, reached by playing it headless: the title over the berth, the
// harbor once the session starts, the deck under sail, an island stop and the crow's nest. Only the
// frame's drawing is timed, up to glFinish.
// The battle's two views: from the game camera with the enemy alongside, and through the swivel
// cannon's sight; both as busy as a battle gets (see BusyBattle).
enum class View { Menu, Harbor, Deck, Island, Nest, Battle, Swivel };
constexpr const char* kViewNames[] = {"menu", "harbor", "deck", "island", "nest", "battle", "swivel"};

bool ReachView(benchstage::ShippedStage& stage, View view, benchstage::BusyBattle& busy) {
  switch (view) {
    case View::Menu:
      return stage.launched();
    case View::Harbor:
      return stage.moored();
    case View::Deck:
      return stage.SetSail();
    case View::Island:
      return stage.moored() && stage.SailToIsland();
    case View::Nest:
      return stage.SetSail() && stage.ClimbToNest();
    case View::Battle:
    case View::Swivel:
      return stage.SailToBattle() && busy.Begin(stage, view == View::Swivel);
  }
  return false;
}

bool StillInView(const benchstage::ShippedStage& stage, View view) {
  using State = benchstage::ShippedStage::State;
  switch (view) {
    case View::Menu:
      return stage.launched();
    case View::Harbor:
      return stage.moored();
    case View::Deck:
      return stage.state() == State::Voyaging && !stage.inNest();
    case View::Island:
      return stage.state() == State::Plundering;
    case View::Nest:
      return stage.inNest();
    case View::Battle:
    case View::Swivel:
      return stage.state() == State::ShipBattle;
  }
  return false;
}

// The sea's triangles the view's camera sees, waves left out, and how many of them cover under 16
// pixels; with `plain`, what a Plane of the same cells all the way out would show.
struct SeaInView {
  int seen = 0, tiny = 0;
};
SeaInView CountSea(bool plain) {
  SeaInView count;
  const Camera* camera = Camera::main();
  if (!camera) return count;
  const Mat4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
  for (Renderer* r : RenderWorld::Current().renderers()) {
    const auto* sea = dynamic_cast<const MeshRenderer*>(r);
    if (!sea || sea->mesh.shape != game::RegisterShapes().sea || !r->isActiveAndEnabled()) continue;
    MeshSource source = sea->mesh;
    if (plain) source.shape = MeshShape::Plane;
    Mesh mesh;
    BuildMesh(source, mesh);
    const Mat4 mvp = viewProj * r->transform().localToWorldMatrix();
    for (size_t t = 0; t + 2 < mesh.indexCount(); t += 3) {
      std::array<Vec4, 3> corner;
      for (size_t k = 0; k < 3; ++k) corner[k] = mvp * Vec4(mesh.positions[mesh.Index(t + k)], 1);
      // Cut at the near plane (z = -w in clip space), then seen if the pixels' box meets the screen.
      std::array<Vec2, 4> px;
      size_t n = 0;
      for (size_t k = 0; k < 3; ++k) {
        const Vec4 &a = corner[k], &b = corner[(k + 1) % 3];
        const float da = a.z + a.w, db = b.z + b.w;
        const auto put = [&](const Vec4& c) {
          px[n++] = {(c.x / c.w + 1) * 0.5f * kWidth, (c.y / c.w + 1) * 0.5f * kHeight};
        };
        if (da >= 0) put(a);
        if ((da >= 0) != (db >= 0)) put(a + (b - a) * (da / (da - db)));
      }
      if (n < 3) continue;
      float x0 = px[0].x, x1 = x0, y0 = px[0].y, y1 = y0, area = 0;
      for (size_t k = 0; k < n; ++k) {
        x0 = std::min(x0, px[k].x), x1 = std::max(x1, px[k].x);
        y0 = std::min(y0, px[k].y), y1 = std::max(y1, px[k].y);
        const Vec2 &a = px[k], &b = px[(k + 1) % n];
        area += 0.5f * (a.x * b.y - a.y * b.x);
      }
      if (x1 < 0 || y1 < 0 || x0 > float(kWidth) || y0 > float(kHeight)) continue;
      ++count.seen;
      count.tiny += std::abs(area) < 16;
    }
  }
  return count;
}

// `count` world canvases standing a few metres before the camera, facing it as the game's billboards
// do (they ride on the camera, which the world anchor does not move): a count with an outline over a
// radial ring, and a small bar.
void AddWorldLabels(int count) {
  Camera* camera = Camera::main();
  if (!camera || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    GameObject* g = GameObject::Create("Bench Label", &camera->transform());
    const float across = (float(i % 4) - 1.5f) * 0.9f, up = float(i / 4) * 0.8f - 0.4f;
    g->transform().SetLocalPosition({across, up, 7.0f});
    g->transform().SetLocalScale(Vec3(0.0035f));  // about 0.55 m across: some 80 pixels at 7 m
    auto* canvas = g->AddComponent<ui::Canvas>();
    canvas->renderMode = ui::CanvasRenderMode::WorldSpace;
    canvas->GetComponent<ui::RectTransform>()->sizeDelta = {160, 160};
    auto* ring = GameObject::Create("Ring", &g->transform())->AddComponent<ui::Image>();
    ring->GetComponent<ui::RectTransform>()->Stretch();
    ring->sprite = ui::SpriteId::Ring;
    ring->type = ui::ImageType::Filled;
    ring->fillMethod = ui::FillMethod::Radial360;
    ring->fillAmount = 0.65f;
    auto* bar = GameObject::Create("Bar", &g->transform())->AddComponent<ui::Image>();
    bar->GetComponent<ui::RectTransform>()->sizeDelta = {140, 18};
    bar->GetComponent<ui::RectTransform>()->anchoredPosition = {0, -95};
    bar->sprite = ui::SpriteId::Pill;
    bar->type = ui::ImageType::Filled;
    bar->fillAmount = 0.4f;
    auto* text = GameObject::Create("Count", &g->transform())->AddComponent<ui::Text>();
    text->GetComponent<ui::RectTransform>()->Stretch();
    text->text = "7/10";
    text->fontSize = 40;
    text->alignment = ui::TextAnchor::MiddleCenter;
    text->outlineWidth = 3;
  }
}

// Arguments: the view, llvmpipe's threads (0: the machine's default), then how many world canvases
// stand in the view.
void BM_RenderViewGl(benchmark::State& state) {
  const auto view = View(state.range(0));
  const int labels = int(state.range(2));
  UseRasterThreads(int(state.range(1)));
  std::string error;
  std::unique_ptr<OffscreenGlContext> context = OffscreenGlContext::Create(error);
  if (!context) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  GlRenderBackend backend;
  if (!backend.Init() || !backend.UseOffscreenTarget(kWidth, kHeight)) {
    state.SkipWithError("the GL renderer did not start");
    return;
  }
  game::RegisterShapes();
  game::RegisterSprites();
  const bool battle = view == View::Battle || view == View::Swivel;
  benchstage::ShippedStage stage(
      view == View::Menu ? benchstage::ShippedStage::Until::Menu : benchstage::ShippedStage::Until::Moored,
      &backend, {},
      battle ? benchstage::ShippedStage::Saved(benchstage::ShippedStage::kDayTwoArmed)
             : benchstage::ShippedStage::Saved());
  benchstage::BusyBattle busy;
  if (!ReachView(stage, view, busy)) {
    state.SkipWithError("the stage did not reach the view");
    return;
  }
  AddWorldLabels(labels);
  ui::UiRenderer& ui = ui::UiRenderer::Current();
  // Warm up: every mesh uploaded, every shader variant llvmpipe makes built.
  for (int i = 0; i < 30; ++i) {
    stage.Step();
    backend.RenderFrame(&ui.drawList());
  }
  backend.gl().Finish();

  DrawTimes times;
  std::vector<double> builds;
  builds.reserve(4096);
  for (auto _ : state) {
    busy.TopUp();
    stage.Step();
    // The UI's build (screen and world canvases) once more, timed on its own: the step hides it.
    const auto t0 = std::chrono::steady_clock::now();
    ui.Build();
    builds.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    times.Time(
        state, [&] { backend.RenderFrame(&ui.drawList()); }, backend);
  }
  state.counters["ui_build_us"] = Median(builds);
  state.counters["world_canvases"] = double(RenderWorld::Current().worldUi().panels.size());
  if (!StillInView(stage, view)) {
    state.SkipWithError("the stage left the view while timed");
    return;
  }
  ReportStats(state, backend.stats(), int(RenderWorld::Current().renderers().size()));
  times.Report(state);
  const SeaInView sea = CountSea(false), plain = CountSea(true);
  state.counters["sea_seen"] = sea.seen;
  state.counters["sea_tiny"] = sea.tiny;
  state.counters["plain_sea_seen"] = plain.seen;
  state.counters["plain_sea_tiny"] = plain.tiny;
  state.SetLabel(
      std::string(kViewNames[size_t(view)]) +
      (state.range(1) > 0 ? ", " + std::to_string(state.range(1)) + " threads" : ", default threads"));
}
BENCHMARK(BM_RenderViewGl)
    ->ArgsProduct({{int(View::Menu), int(View::Harbor), int(View::Deck), int(View::Island), int(View::Nest),
                    int(View::Battle), int(View::Swivel)},
                   {2, 0},
                   {0}})
    ->ArgsProduct({{int(View::Harbor), int(View::Deck)}, {2}, {8}})
    ->ArgNames({"view", "threads", "labels"})
    ->UseManualTime()
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

// The planning alone (gather, cull, sort, particles, counting) on the null backend.
void BM_RenderStagePlanNull(benchmark::State& state) {
  Engine engine;
  // Needs no GL context, so this benchmark also runs where the other two would be skipped.
  NullRenderBackend backend;
  backend.Resize(kWidth, kHeight);
  Camera::SetScreenSize(kWidth, kHeight);
  const Stage stage = BuildStage();
  DrawList2D ui;
  BuildHud(ui, backend.CreateTexture(64, 64, nullptr));
  for (int i = 0; i < 60; ++i) {
    engine.Step(1.0 / 60.0);
    backend.RenderFrame(&ui);
  }
  for (auto _ : state) {
    // Here the step is part of the reported time, as there is no separate stopwatch around
    // RenderFrame.
    engine.Step(1.0 / 60.0);
    backend.RenderFrame(&ui);
  }
  ReportStats(state, backend.stats(), stage.renderers);
}
BENCHMARK(BM_RenderStagePlanNull)->Unit(benchmark::kMicrosecond);

}  // namespace
