// The render data model: shaders and property ids, materials and their copies,
// property blocks, global properties, renderers and particle system timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

using namespace engine;

namespace {

// One sixty-fourth of a second is an exact binary fraction, so frame times add up without rounding
// and tests can name the very step on which something happens: 64 steps make exactly 1 s and 32
// make 0.5 s. With a step such as 0.01 the checks one step short of a limit could drift by a
// frame.
constexpr double kDt = 1.0 / 64.0;

// Members initialise in declaration order, so the engine exists before the shader lookup and the
// property ids that follow it. GoogleTest builds a new fixture for each test, which gives each one
// its own engine.
class RenderModelTest : public ::testing::Test {
 protected:
  Engine engine;
  const Shader* toon = Shader::Find("Toon/Opaque");
  const int tint = Shader::PropertyToID("_tint");
  const int ramp = Shader::PropertyToID("_rampThreshold");
  const int mainTex = Shader::PropertyToID("_mainTex");
  const int custom = Shader::PropertyToID("_renderModelCustom");
};

// ---------------------------------------------------------------- shaders and ids

TEST(RenderModelIds, EqualNamesGiveEqualIdsForTheWholeRun) {
  // The id is taken under one engine and compared under another, so it has to outlive the engine
  // that was running when the name was first seen.
  int first;
  {
    Engine e;
    first = Shader::PropertyToID("_worldAnchorPos");
  }
  Engine again;
  // Joining the name at run time gives it different storage from the literal, so equal ids show
  // that names are compared by content and not by address.
  std::string built = std::string("_world") + "AnchorPos";
  EXPECT_EQ(Shader::PropertyToID(built), first);
  EXPECT_EQ(Shader::PropertyToID(std::string_view("_worldAnchorPos")), first);
  // Neither a shared prefix nor a difference in case alone may merge two names.
  EXPECT_NE(Shader::PropertyToID("_worldAnchorPosX"), first);
  EXPECT_NE(Shader::PropertyToID("_tint"), Shader::PropertyToID("_Tint"));
  EXPECT_EQ(Shader::PropertyName(first), "_worldAnchorPos");
  // Numbers that belong to no property, here 0 and a very large one, give an empty name instead of
  // failing.
  EXPECT_EQ(Shader::PropertyName(0), "");
  EXPECT_EQ(Shader::PropertyName(1 << 30), "");
}

TEST(RenderModelShaders, BuiltInShadersAreFoundWithTheirProperties) {
  struct Case {
    const char* name;
    const char* property;
    int queue;
  };
  const Case cases[] = {
      {"Shader Graphs/Toon-v4", "_rampThreshold", render_queue::kGeometry},
      {"Shader Graphs/Toon-v4-Transparent", "_tint", render_queue::kTransparent},
      {"Unlit/Color", "_tint", render_queue::kGeometry},
      {"Sky", "_horizonColor", render_queue::kBackground},
      {"Water", "_waveAmplitude", render_queue::kTransparent},
      {"Particles", "_mainTex", render_queue::kTransparent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shader* s = Shader::Find(c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), c.name);
    EXPECT_EQ(s->renderQueue(), c.queue);
    int id = Shader::PropertyToID(c.property);
    ASSERT_TRUE(s->HasProperty(id));
    EXPECT_EQ(s->FindProperty(id)->name, c.property);
  }
  EXPECT_EQ(Shader::Find("Toon/Opaque"), Shader::Find("Toon/Opaque"));
  // Property lookup is per shader: the id is valid and other shaders declare it, yet this one
  // answers no.
  EXPECT_FALSE(Shader::Find("Unlit/Color")->HasProperty(Shader::PropertyToID("_rampThreshold")));
}

// The name is misspelt on purpose. The capture is created before the lookup so that it sees the
// warning, which must quote the requested name for the count to match.
TEST(RenderModelShaders, UnknownShaderIsNullWithAWarning) {
  LogCapture cap;
  EXPECT_EQ(Shader::Find("Toon/Opaqe"), nullptr);
  EXPECT_EQ(cap.Count("Toon/Opaqe"), 1);
}

TEST(RenderModelShaders, RegisteredShaderIsFoundAndANameKeepsItsFirstShader) {
  ShaderDesc desc;
  desc.name = "RenderModel/Outline";
  desc.properties.push_back({"_outlineWidth", ShaderPropertyType::Float, {0.02f, 0, 0, 0}, "", 0});
  const Shader* s = Shader::Register(desc);
  // Only the queue changes between the two registrations. The second call has to return the first
  // shader untouched, so the queue read below is still the geometry default and not overlay.
  desc.renderQueue = render_queue::kOverlay;
  EXPECT_EQ(Shader::Register(desc), s);
  EXPECT_EQ(Shader::Find("RenderModel/Outline"), s);
  EXPECT_EQ(s->renderQueue(), render_queue::kGeometry);
  EXPECT_TRUE(s->HasProperty(Shader::PropertyToID("_outlineWidth")));
}

// ---------------------------------------------------------------- materials

TEST_F(RenderModelTest, NewMaterialHoldsTheShaderDefaults) {
  Material* m = Material::Create(toon, "hull");
  EXPECT_EQ(m->shader(), toon);
  EXPECT_EQ(m->name, "hull");
  EXPECT_EQ(m->GetColor(tint), Color::White());
  EXPECT_FLOAT_EQ(m->GetFloat(ramp), 0.5f);
  EXPECT_EQ(m->GetTexture(mainTex), "white");
  EXPECT_EQ(m->renderQueue(), render_queue::kGeometry);
  EXPECT_TRUE(m->HasProperty(ramp));
  // A property the shader doesn't declare and nobody has set reads as zero, for floats and vectors
  // alike. HasProperty is the way to tell that apart from a stored zero.
  EXPECT_FALSE(m->HasProperty(custom));
  EXPECT_FLOAT_EQ(m->GetFloat(custom), 0.0f);
  EXPECT_EQ(m->GetVector(custom), Vec4(0, 0, 0, 0));
}

// Colours and vectors live in one store, with r, g, b, a read as x, y, z, w. Writing through
// either setter is therefore visible through the other getter.
TEST_F(RenderModelTest, ColourAndVectorShareTheirValue) {
  Material* m = Material::Create(toon);
  m->SetColor(tint, Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(m->GetVector(tint), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
  m->SetVector(tint, Vec4(1, 0, 0, 1));
  EXPECT_EQ(m->GetColor(tint), Color(1, 0, 0, 1));
}

TEST_F(RenderModelTest, CopyKeepsEveryPropertyAndStaysApart) {
  Material* original = Material::Create(toon, "sail");
  original->SetColor(tint, Color(0.2f, 0.4f, 0.6f, 0.8f));
  original->SetFloat(ramp, 0.75f);
  original->SetTexture(mainTex, "sail_stripes");
  original->SetVector(custom, Vec4(1, 2, 3, 4));
  // The same id now holds a vector and a float. They sit in separate lists, so neither write
  // displaces the other and a copy must carry both.
  original->SetFloat(custom, 9);
  original->SetRenderQueue(2100);

  Material* copy = Material::Create(*original);
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->name, "sail");
  EXPECT_EQ(copy->shader(), toon);
  EXPECT_EQ(copy->renderQueue(), 2100);
  // Every value the original holds, shader defaults included, reads the same on the copy.
  for (const auto& f : original->values().floats())
    EXPECT_EQ(copy->GetFloat(f.id), f.value) << Shader::PropertyName(f.id);
  for (const auto& v : original->values().vectors())
    EXPECT_EQ(copy->GetVector(v.id), v.value) << Shader::PropertyName(v.id);
  for (const auto& t : original->values().textures())
    EXPECT_EQ(copy->GetTexture(t.id), t.name) << Shader::PropertyName(t.id);
  // The loops above walk the original's values only, so they would miss extra entries on the copy.
  // Comparing the sizes closes that gap.
  EXPECT_EQ(copy->values().floats().size(), original->values().floats().size());
  EXPECT_EQ(copy->values().vectors().size(), original->values().vectors().size());
  EXPECT_EQ(copy->values().textures().size(), original->values().textures().size());
  EXPECT_TRUE(copy->HasProperty(custom));

  // Writing to the copy after the comparison shows that the values were duplicated rather than
  // shared.
  copy->SetFloat(ramp, 0.1f);
  copy->SetTexture(mainTex, "plain");
  EXPECT_FLOAT_EQ(original->GetFloat(ramp), 0.75f);
  EXPECT_EQ(original->GetTexture(mainTex), "sail_stripes");
}

// The starting shader has no ramp property, so the 0.5 read after the switch can only come from
// the new shader's defaults. The tint exists in both, and the red set earlier must win over the
// new default.
TEST_F(RenderModelTest, ChangingShaderKeepsValuesAndAddsTheNewDefaults) {
  Material* m = Material::Create(Shader::Find("Unlit/Color"));
  m->SetColor(tint, Color(1, 0, 0, 1));
  EXPECT_FALSE(m->HasProperty(ramp));
  m->SetShader(Shader::Find("Toon/Transparent"));
  EXPECT_EQ(m->GetColor(tint), Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(m->GetFloat(ramp), 0.5f);
  // No queue has been set on the material yet, so it follows its shader. An explicit 3100
  // overrides that, and -1 drops the override and returns to the shader's queue.
  EXPECT_EQ(m->renderQueue(), render_queue::kTransparent);
  m->SetRenderQueue(3100);
  EXPECT_EQ(m->renderQueue(), 3100);
  m->SetRenderQueue(-1);
  EXPECT_EQ(m->renderQueue(), render_queue::kTransparent);
}

TEST_F(RenderModelTest, DestroyedMaterialIsGoneAtTheEndOfTheFrame) {
  // Counted before the material is created, so the final comparison shows that the library is back
  // where it started.
  size_t before = MaterialLibrary::Current().count();
  Ref<Material> m = Material::Create(toon);
  DestroyMaterial(m.Get());
  DestroyMaterial(m.Get());  // twice is harmless
  // Destruction is deferred: until the step runs, the reference still resolves and the material
  // only reports that it is pending. Code later in the same frame can therefore still reach it.
  EXPECT_TRUE(m);
  EXPECT_TRUE(m->destroyPending());
  engine.Step(kDt);
  EXPECT_FALSE(m);
  EXPECT_EQ(MaterialLibrary::Current().count(), before);
}

TEST(RenderModelMaterials, MaterialsGoWithTheirEngine) {
  // Declared outside the engine's scope so that it can be asked after the engine has gone. It must
  // then read as null rather than point at a freed material.
  Ref<Material> m;
  {
    Engine e;
    m = Material::Create(Shader::Find("Sky"));
    EXPECT_TRUE(m);
  }
  EXPECT_FALSE(m);
}

TEST_F(RenderModelTest, MaterialWithoutShaderWarnsAndStillStoresValues) {
  LogCapture cap;
  // A null shader is accepted with one warning that carries the material's name. Values can still
  // be stored, and the queue falls back to geometry because there is no shader to supply one.
  Material* m = Material::Create(nullptr, "broken");
  EXPECT_EQ(cap.Count("broken"), 1);
  m->SetFloat(ramp, 2);
  EXPECT_FLOAT_EQ(m->GetFloat(ramp), 2);
  EXPECT_EQ(m->renderQueue(), render_queue::kGeometry);
}

// ---------------------------------------------------------------- property blocks

TEST_F(RenderModelTest, PropertyBlockSetGetClear) {
  MaterialPropertyBlock block;
  EXPECT_TRUE(block.isEmpty());
  block.SetFloat(ramp, 0.3f);
  block.SetColor(tint, Color(0, 1, 0, 1));
  EXPECT_FALSE(block.isEmpty());
  EXPECT_FLOAT_EQ(block.GetFloat(ramp), 0.3f);
  EXPECT_EQ(block.GetColor(tint), Color(0, 1, 0, 1));
  // The block also keeps floats and vectors apart: setting a colour makes HasVector true for that
  // id but leaves HasFloat false.
  EXPECT_TRUE(block.HasVector(tint));
  EXPECT_FALSE(block.HasFloat(tint));
  block.Clear();
  EXPECT_TRUE(block.isEmpty());
  EXPECT_FLOAT_EQ(block.GetFloat(ramp), 0.0f);
}

TEST_F(RenderModelTest, PropertyBlockShadowsTheMaterialThroughARoundTrip) {
  Material* shared = Material::Create(toon);
  shared->SetColor(tint, Color(1, 0, 0, 1));
  shared->SetFloat(ramp, 0.6f);
  auto* r = GameObject::Create("hull")->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(shared);

  MaterialPropertyBlock block;
  // Reading from a renderer that has no block yields an empty one, so callers can use the read,
  // change, write back sequence without checking first.
  r->GetPropertyBlock(block);
  EXPECT_TRUE(block.isEmpty());
  block.SetColor(tint, Color(0, 0, 1, 1));
  r->SetPropertyBlock(block);
  block.Clear();  // the renderer kept its own copy
  r->GetPropertyBlock(block);
  EXPECT_EQ(block.GetColor(tint), Color(0, 0, 1, 1));

  EXPECT_EQ(r->ResolveColor(tint), Color(0, 0, 1, 1));  // the block wins
  EXPECT_FLOAT_EQ(r->ResolveFloat(ramp), 0.6f);         // not in the block: the material's
  // The override is applied when a value is resolved and is not written into the material, so
  // other users of the shared material keep seeing red.
  EXPECT_EQ(shared->GetColor(tint), Color(1, 0, 0, 1));

  // A fresh read replaces what the caller's block held.
  MaterialPropertyBlock other;
  other.SetFloat(custom, 5);
  r->GetPropertyBlock(other);
  EXPECT_FALSE(other.HasFloat(custom));
  EXPECT_EQ(other.GetColor(tint), Color(0, 0, 1, 1));

  // Setting an empty block removes the override altogether: HasPropertyBlock turns false and the
  // tint resolves to the material's red again.
  r->SetPropertyBlock(MaterialPropertyBlock());
  EXPECT_FALSE(r->HasPropertyBlock());
  EXPECT_EQ(r->ResolveColor(tint), Color(1, 0, 0, 1));
}

// ---------------------------------------------------------------- globals

TEST_F(RenderModelTest, GlobalVectorRoundTripAndFallback) {
  const int anchor = Shader::PropertyToID("_worldAnchorPos");
  EXPECT_EQ(Shader::GetGlobalVector(anchor), Vec4(0, 0, 0, 0));
  Shader::SetGlobalVector(anchor, Vec4(10, 0, -4, 1));
  // A second write to the same id replaces the first, so the later vector is the one read back.
  Shader::SetGlobalVector(anchor, Vec4(12, 0, -5, 1));
  EXPECT_EQ(Shader::GetGlobalVector(anchor), Vec4(12, 0, -5, 1));
  Shader::SetGlobalColor(tint, Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(Shader::GetGlobalColor(tint), Color(0.5f, 0.5f, 0.5f, 1));
  Shader::SetGlobalFloat(ramp, 0.25f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(ramp), 0.25f);

  // Materials that set a value keep it; the global fills in what they lack.
  auto* r = GameObject::Create("hull")->AddComponent<MeshRenderer>();
  // The toon shader has no anchor property, so resolving it falls through to the global. It does
  // declare a tint, and its white default already counts as a value of the material, so the grey
  // global tint set above is not used.
  r->SetSharedMaterial(Material::Create(toon));
  EXPECT_EQ(r->ResolveVector(anchor), Vec4(12, 0, -5, 1));
  EXPECT_EQ(r->ResolveColor(tint), Color::White());
}

// Ids survive from one engine to the next, but global values do not: the 3 stored under the first
// engine must read as 0 under the second, although the id is the same.
TEST(RenderModelGlobals, EachEngineStartsWithoutGlobals) {
  const int id = Shader::PropertyToID("_renderModelGlobal");
  {
    Engine e;
    Shader::SetGlobalFloat(id, 3);
  }
  Engine e;
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(id), 0.0f);
}

// ---------------------------------------------------------------- renderers

TEST_F(RenderModelTest, MaterialInstantiatesOnceAndLeavesTheSharedOneAlone) {
  Material* shared = Material::Create(toon, "hull");
  shared->SetColor(tint, Color(1, 0, 0, 1));
  auto* r = GameObject::Create("ship")->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(shared);
  EXPECT_FALSE(r->hasMaterialInstance());
  EXPECT_EQ(r->renderMaterial(), shared);
  // Taken after the shared material exists and before the first call to material(). The later
  // check for exactly one more shows that the second call reused the instance instead of making
  // another.
  size_t before = MaterialLibrary::Current().count();

  Material* own = r->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(r->material(), own);
  EXPECT_EQ(MaterialLibrary::Current().count(), before + 1);
  EXPECT_EQ(own->GetColor(tint), Color(1, 0, 0, 1));
  EXPECT_EQ(own->name, "hull (Instance)");

  own->SetColor(tint, Color(0, 1, 0, 1));
  // The renderer keeps both pointers. The shared one is still reported as assigned, while drawing
  // and value resolution use the instance once it exists.
  EXPECT_EQ(r->sharedMaterial(), shared);
  EXPECT_EQ(shared->GetColor(tint), Color(1, 0, 0, 1));
  EXPECT_EQ(r->renderMaterial(), own);
  EXPECT_EQ(r->ResolveColor(tint), Color(0, 1, 0, 1));

  // Another renderer on the same shared material is untouched.
  auto* other = GameObject::Create("ship2")->AddComponent<MeshRenderer>();
  other->SetSharedMaterial(shared);
  EXPECT_EQ(other->ResolveColor(tint), Color(1, 0, 0, 1));
}

// A renderer owns the instance that material() makes for it. Assigning another shared material or
// destroying the object ends that instance, and references are used here because plain pointers
// would dangle after the step.
TEST_F(RenderModelTest, OwnMaterialGoesWithTheRendererOrANewSharedMaterial) {
  Ref<Material> shared = Material::Create(toon);
  GameObject* ship = GameObject::Create("ship");
  auto* r = ship->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(shared.Get());
  Ref<Material> own = r->material();

  Material* other = Material::Create(Shader::Find("Unlit/Color"));
  r->SetSharedMaterial(other);
  engine.Step(kDt);
  EXPECT_FALSE(own);
  EXPECT_EQ(r->renderMaterial(), other);
  // The next instance is copied from the newly assigned material, so it carries the Unlit/Color
  // shader and nothing of the old toon instance.
  own = r->material();
  EXPECT_EQ(own->shader(), Shader::Find("Unlit/Color"));

  engine::Destroy(ship);
  // Destruction is deferred, so the instance is checked only after two steps, by which time both
  // the object and the material it owned must be gone.
  engine.Step(kDt);
  engine.Step(kDt);
  EXPECT_FALSE(own);
  EXPECT_TRUE(shared);  // shared materials outlive the renderers that use them
}

TEST_F(RenderModelTest, EmptySlotHasNoMaterial) {
  auto* r = GameObject::Create("empty")->AddComponent<MeshRenderer>();
  EXPECT_EQ(r->sharedMaterial(), nullptr);
  EXPECT_EQ(r->material(), nullptr);
  // An index past the last slot gives null just like an empty slot, and no instance is made for
  // it.
  EXPECT_EQ(r->material(3), nullptr);
  // With no block, no material and no global value for this id, resolving ends at zero.
  EXPECT_FLOAT_EQ(r->ResolveFloat(ramp), 0.0f);
}

TEST_F(RenderModelTest, SlotsInstantiateSeparately) {
  Material* a = Material::Create(toon, "a");
  Material* b = Material::Create(toon, "b");
  auto* r = GameObject::Create("two")->AddComponent<MeshRenderer>();
  r->SetSharedMaterials({a, b});
  // Only the slot asked for gets an instance. Slot 0 goes on drawing with the shared material.
  Material* ownB = r->material(1);
  EXPECT_EQ(ownB->name, "b (Instance)");
  EXPECT_FALSE(r->hasMaterialInstance(0));
  EXPECT_EQ(r->renderMaterial(0), a);
  EXPECT_EQ(r->renderMaterial(1), ownB);
}

TEST_F(RenderModelTest, InstantiateCopiesRendererDataAndSharesTheSharedMaterials) {
  Material* shared = Material::Create(toon);
  GameObject* ship = GameObject::Create("ship");
  auto* r = ship->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(shared);
  r->mesh.shape = MeshShape::Capsule;
  r->mesh.size = {1, 2, 1};
  r->sortingOrder = 4;
  r->localBounds = {{0, 1, 0}, {1, 2, 1}};
  // The instance is made before the renderer is copied, so the test can show that the copy does
  // not take it over. The copy starts on the shared material, and its first call to material()
  // makes a third, separate one.
  Material* own = r->material();

  auto* copy = Instantiate(*r);
  ASSERT_NE(copy, r);
  EXPECT_EQ(copy->sharedMaterial(), shared);
  EXPECT_EQ(copy->mesh.shape, MeshShape::Capsule);
  EXPECT_EQ(copy->mesh.size, Vec3(1, 2, 1));
  EXPECT_EQ(copy->sortingOrder, 4);
  EXPECT_EQ(copy->localBounds.center, Vec3(0, 1, 0));
  EXPECT_FALSE(copy->hasMaterialInstance());
  Material* copyOwn = copy->material();
  EXPECT_NE(copyOwn, own);
  EXPECT_NE(copyOwn, shared);
}

TEST_F(RenderModelTest, EnabledRenderersAreListedForDrawing) {
  auto count = [] { return RenderWorld::Current().renderers().size(); };
  GameObject* a = GameObject::Create("a");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = GameObject::Create("b")->AddComponent<LineRenderer>();
  GameObject* c = GameObject::Create("c");
  // Deactivated before the component is added, so this renderer must not be listed yet. Only the
  // ones on a and b make up the count of 2.
  c->SetActive(false);
  c->AddComponent<SkinnedMeshRenderer>();
  EXPECT_EQ(count(), 2u);
  ra->SetEnabled(false);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(RenderWorld::Current().renderers()[0], rb);
  // With a's renderer disabled, the list now holds b and c. Enabling a again makes three, and
  // destroying c brings it back to two after the step.
  c->SetActive(true);
  EXPECT_EQ(count(), 2u);
  ra->SetEnabled(true);
  engine::Destroy(c);
  engine.Step(kDt);
  EXPECT_EQ(count(), 2u);
  // Checks membership without relying on the order, since entries have left and rejoined the list
  // by now.
  for (Renderer* r : RenderWorld::Current().renderers()) EXPECT_TRUE(r == ra || r == rb);
}

TEST_F(RenderModelTest, WorldBoundsFollowTheTransform) {
  GameObject* g = GameObject::Create("crate");
  g->transform().SetPosition({10, 0, 0});
  g->transform().SetLocalScale({2, 2, 2});
  g->transform().SetRotation(Euler(0, 90, 0));
  auto* r = g->AddComponent<MeshRenderer>();
  // The centre (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0) and moved
  // by 10, giving x = 12. The size (1, 1, 4) scales to (2, 2, 8), and the turn swaps x and z to
  // give (8, 2, 2). The rotation is not exact in floating point, hence the tolerance.
  r->localBounds = {{0, 0, 1}, {1, 1, 4}};
  Bounds b = r->bounds();
  EXPECT_NEAR(b.center.x, 12, 1e-4);
  EXPECT_NEAR(b.center.z, 0, 1e-4);
  EXPECT_NEAR(b.size.x, 8, 1e-4);
  EXPECT_NEAR(b.size.y, 2, 1e-4);
  EXPECT_NEAR(b.size.z, 2, 1e-4);
}

TEST_F(RenderModelTest, BlendShapeWeightsByIndex) {
  auto* s = GameObject::Create("sailor")->AddComponent<SkinnedMeshRenderer>();
  // Writing the highest index first grows the list to three entries, and the untouched index 1
  // reads as 0. Reading index 9 also gives 0.
  s->SetBlendShapeWeight(2, 75);
  s->SetBlendShapeWeight(0, 10);
  EXPECT_FLOAT_EQ(s->GetBlendShapeWeight(2), 75);
  EXPECT_FLOAT_EQ(s->GetBlendShapeWeight(0), 10);
  EXPECT_FLOAT_EQ(s->GetBlendShapeWeight(1), 0);
  EXPECT_FLOAT_EQ(s->GetBlendShapeWeight(9), 0);
  EXPECT_EQ(s->blendShapeWeights().size(), 3u);
  LogCapture cap;
  // A negative index is refused with a warning on write, and reads as 0.
  s->SetBlendShapeWeight(-1, 5);
  EXPECT_EQ(cap.Count("negative blend shape index"), 1);
  EXPECT_FLOAT_EQ(s->GetBlendShapeWeight(-1), 0);

  auto* copy = Instantiate(*s);
  EXPECT_FLOAT_EQ(copy->GetBlendShapeWeight(2), 75);
}

TEST_F(RenderModelTest, LinePositionsInWorldOrLocalSpace) {
  GameObject* g = GameObject::Create("rope");
  g->transform().SetPosition({0, 5, 0});
  auto* line = g->AddComponent<LineRenderer>();
  line->positions = {{0, 0, 0}, {1, 0, 0}};
  line->SetPosition(1, {2, 0, 0});
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetWorldPosition(1), Vec3(2, 0, 0));
  // Switching the flag leaves the stored points alone and changes how they are read: the same (2,
  // 0, 0) is now taken relative to the object at height 5, giving (2, 5, 0).
  line->useWorldSpace = false;
  EXPECT_EQ(line->GetWorldPosition(1), Vec3(2, 5, 0));
  LogCapture cap;
  // With two positions the valid indices are 0 and 1, so 2 is the first one that draws the
  // warning.
  line->SetPosition(2, {0, 0, 0});
  EXPECT_EQ(cap.Count("outside the 2 positions"), 1);
}

TEST_F(RenderModelTest, RenderSettingsArePlainDataOfTheEngine) {
  RenderSettings& s = RenderSettings::Current();
  s.fog = true;
  s.fogColor = Color(0.7f, 0.8f, 0.9f, 1);
  s.fogStartDistance = 20;
  s.skyHorizonColor = Color(1, 0.9f, 0.8f, 1);
  auto* sun = GameObject::Create("sun")->AddComponent<Light>();
  s.sun = sun;
  // Current() hands out the same object each time within an engine, so changes made through the
  // reference are seen by later callers.
  EXPECT_EQ(&RenderSettings::Current(), &s);
  EXPECT_TRUE(RenderSettings::Current().fog);
  EXPECT_EQ(RenderSettings::Current().sun.Get(), sun);
  EXPECT_EQ(RenderSettings::Current().fogColor, Color(0.7f, 0.8f, 0.9f, 1));
}

// ---------------------------------------------------------------- particle systems

// Counts the stop callbacks its object receives.
class StopListener : public Component {
  ENGINE_COMPONENT(StopListener)
 public:
  int stops = 0;
  void OnParticleSystemStopped() override { ++stops; }
};

class RenderModelParticles : public ::testing::Test {
 protected:
  Engine engine;
  // Builds the object inactive, fills in the settings and only then activates it, because
  // playOnAwake starts the system on activation and would otherwise run with default settings.
  // Each call overwrites the listener member, so a test that needs the listener copies the pointer
  // right after its own call.
  ParticleSystem* Make(const char* name, bool loop, float duration, float lifetime,
                       ParticleSystemStopAction action = ParticleSystemStopAction::None,
                       Transform* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent);
    g->SetActive(false);
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->loop = loop;
    ps->duration = duration;
    ps->startLifetime = lifetime;
    ps->stopAction = action;
    listener = g->AddComponent<StopListener>();
    g->SetActive(true);
    return ps;
  }
  size_t Active() { return ParticleModule::Current().activeCount(); }
  StopListener* listener = nullptr;
};

TEST_F(RenderModelParticles, StopCallsBackOnceWhenTheLastParticlesDie) {
  ParticleSystem* ps = Make("smoke", true, 2, 1, ParticleSystemStopAction::Callback);
  StopListener* l = listener;
  EXPECT_TRUE(ps->isPlaying());  // playOnAwake
  // 200 steps are 3.125 s, well past the 2 s duration, so a looping system that failed to restart
  // would have ended by now.
  engine.Run(200, kDt);          // looping: runs on past its duration
  EXPECT_TRUE(ps->isEmitting());

  ps->Stop();
  // Stop() ends emission and isPlaying at once, but the system counts as stopped only when its
  // last particles have died. Those emitted just before the stop live for another 1 s, which is 64
  // steps.
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  EXPECT_FALSE(ps->isStopped());
  engine.Run(63, kDt);  // one step short of startLifetime
  EXPECT_EQ(l->stops, 0);
  EXPECT_TRUE(ps->IsAlive());
  engine.Step(kDt);
  EXPECT_EQ(l->stops, 1);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(Active(), 0u);
  // Two more seconds show that the callback is not repeated while the system stays stopped.
  engine.Run(128, kDt);
  EXPECT_EQ(l->stops, 1);
}

TEST_F(RenderModelParticles, NonLoopingRunEndsByItselfThenItsParticlesDie) {
  ParticleSystem* ps = Make("burst", false, 1, 0.5f, ParticleSystemStopAction::Callback);
  StopListener* l = listener;
  engine.Run(63, kDt);
  EXPECT_TRUE(ps->isEmitting());
  engine.Step(kDt);  // 1 s: emission over, the last particles live on
  EXPECT_FALSE(ps->isEmitting());
  // Unlike after a call to Stop(), a run that reaches its duration still counts as playing until
  // the last particles die. That takes another 0.5 s, or 32 steps, so the end comes on step 96.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 1.0f);
  engine.Run(31, kDt);
  EXPECT_EQ(l->stops, 0);
  engine.Step(kDt);  // 1.5 s
  EXPECT_EQ(l->stops, 1);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(RenderModelParticles, StopActionsOnceStopped) {
  struct Case {
    ParticleSystemStopAction action;
    bool activeAfter;
    bool aliveAfter;
    int callbacks;
  };
  const Case cases[] = {
      {ParticleSystemStopAction::None, true, true, 0},
      {ParticleSystemStopAction::Disable, false, true, 0},
      {ParticleSystemStopAction::Destroy, false, false, 0},
      {ParticleSystemStopAction::Callback, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.action));
    ParticleSystem* ps = Make("fx", false, 0.25f, 0.25f, c.action);
    // A reference rather than a pointer, because the Destroy action removes the object during the
    // run. The listener goes with it, which is why its count is read only while the object is
    // alive.
    Ref<GameObject> g = &ps->gameObject();
    StopListener* l = listener;
    // Duration and lifetime are 0.25 s each, so the stop is due after 0.5 s, on step 32. After 31
    // steps nothing may have happened yet, whatever the action.
    engine.Run(31, kDt);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->activeSelf());
    EXPECT_EQ(l->stops, 0);
    engine.Step(kDt);  // 0.5 s
    EXPECT_EQ(static_cast<bool>(g), c.aliveAfter);
    if (g) {
      EXPECT_EQ(g->activeSelf(), c.activeAfter);
      EXPECT_EQ(l->stops, c.callbacks);
    }
  }
}

TEST_F(RenderModelParticles, ClearEndsTheWaitForParticlesAndStopActionFollowsNextFrame) {
  ParticleSystem* ps = Make("spray", true, 1, 3, ParticleSystemStopAction::Callback);
  StopListener* l = listener;
  engine.Run(10, kDt);
  ps->Clear();  // emitting: the system goes on
  EXPECT_TRUE(ps->isEmitting());
  ps->Stop();
  engine.Run(10, kDt);
  ps->Clear();
  // Clearing after Stop() leaves no particles to wait for, so the state changes at once instead of
  // 3 s after the stop. The callback is not made from inside Clear(); it comes with the next step.
  EXPECT_TRUE(ps->isStopped());
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_EQ(l->stops, 0);
  engine.Step(kDt);
  EXPECT_EQ(l->stops, 1);
  // Over 4.6 s pass here, longer than the 3 s the cleared particles would have lived, so their
  // original end must not trigger a second callback.
  engine.Run(300, kDt);
  EXPECT_EQ(l->stops, 1);
}

TEST_F(RenderModelParticles, StopAndClearStopsAtOnce) {
  ParticleSystem* ps = Make("spark", true, 1, 3, ParticleSystemStopAction::Callback);
  StopListener* l = listener;
  engine.Step(kDt);
  ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(Active(), 0u);
  engine.Step(kDt);
  EXPECT_EQ(l->stops, 1);
}

TEST_F(RenderModelParticles, PlayAgainBeforeTheStopActionCancelsIt) {
  ParticleSystem* ps = Make("spark", true, 1, 3, ParticleSystemStopAction::Callback);
  StopListener* l = listener;
  // The system is stopped at this point, but its callback waits for the next frame. Calling Play()
  // before that frame must drop the waiting action.
  ps->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  ps->Play();
  engine.Run(10, kDt);
  EXPECT_EQ(l->stops, 0);
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(RenderModelParticles, PlayAndStopReachTheChildren) {
  ParticleSystem* root = Make("explosion", true, 1, 0.5f);
  root->playOnAwake = false;
  // The child starts by itself when it is activated, so the recursive stop on the root has
  // something to act on.
  ParticleSystem* child = Make("debris", true, 1, 0.25f, ParticleSystemStopAction::None, &root->transform());
  root->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(child->isStopped());

  root->Play(false);
  EXPECT_TRUE(root->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  // The root is already playing, but the call still has to pass on to the child that Play(false)
  // left out.
  root->Play();
  EXPECT_TRUE(child->isPlaying());
  EXPECT_EQ(Active(), 2u);

  root->Stop();
  // Stopping the root also stops the child. The child's particles live 0.25 s, or 16 steps, and
  // the root's 0.5 s, or 32, so each system reaches the stopped state on its own schedule.
  engine.Run(16, kDt);  // the child's particles are gone, the root's live on
  EXPECT_TRUE(child->isStopped());
  EXPECT_FALSE(root->isStopped());
  engine.Run(16, kDt);
  EXPECT_TRUE(root->isStopped());
  EXPECT_EQ(Active(), 0u);
}

TEST_F(RenderModelParticles, OnlyRunningSystemsAreVisited) {
  ParticleSystem* a = Make("a", true, 1, 1);
  ParticleSystem* b = Make("b", true, 1, 1);
  ParticleSystem* c = Make("c", true, 1, 1);
  EXPECT_EQ(Active(), 3u);
  // Pausing takes a system off the active list and freezes its clock, while Play() puts it back
  // and continues from the same time.
  b->Pause();
  EXPECT_TRUE(b->isPaused());
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(Active(), 2u);
  float pausedAt = b->time();
  engine.Run(8, kDt);
  EXPECT_FLOAT_EQ(b->time(), pausedAt);
  EXPECT_FLOAT_EQ(a->time(), 0.125f);
  b->Play();
  EXPECT_EQ(Active(), 3u);
  // Removing c and then a, on either side of b in creation order, must leave b listed and still
  // advancing. Its clock then moves by exactly one step.
  c->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  a->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(Active(), 1u);
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(b->time(), pausedAt + static_cast<float>(kDt));
}

TEST_F(RenderModelParticles, DeactivatingStopsWithoutTheStopAction) {
  ParticleSystem* ps = Make("wake", true, 1, 1, ParticleSystemStopAction::Callback);
  StopListener* l = listener;
  ps->Stop();
  // Emission has ended but particles are still alive, so the stop action is due later.
  // Deactivating the object stops the system at once and drops that action, as the following 2 s
  // without a callback show.
  ps->gameObject().SetActive(false);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(Active(), 0u);
  engine.Run(128, kDt);
  EXPECT_EQ(l->stops, 0);
  ps->Play();  // inactive: nothing happens
  EXPECT_TRUE(ps->isStopped());
  ps->gameObject().SetActive(true);  // playOnAwake again
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(RenderModelParticles, UnscaledSystemsRunWhileTimeIsFrozen) {
  ParticleSystem* scaled = Make("scaled", false, 0.5f, 0.5f);
  ParticleSystem* unscaled = Make("unscaled", false, 0.5f, 0.5f);
  unscaled->useUnscaledTime = true;
  Time::SetTimeScale(0);
  // 64 steps are 1 s, just enough for the unscaled system's 0.5 s of emission and 0.5 s of
  // particle life. The scaled one sees no time pass and stays at 0, still emitting.
  engine.Run(64, kDt);
  EXPECT_TRUE(unscaled->isStopped());
  EXPECT_TRUE(scaled->isEmitting());
  EXPECT_FLOAT_EQ(scaled->time(), 0.0f);
}

TEST_F(RenderModelParticles, SimulationSpeedScalesTheClock) {
  ParticleSystem* ps = Make("fast", false, 1, 1, ParticleSystemStopAction::Callback);
  // Duration and lifetime add up to 2 s on the system's own clock, which at double speed is 1 s of
  // frames. After 63 steps that clock stands at 1.96875 s, and step 64 brings it to the end.
  ps->simulationSpeed = 2;
  StopListener* l = listener;
  engine.Run(63, kDt);
  EXPECT_EQ(l->stops, 0);
  engine.Step(kDt);
  EXPECT_EQ(l->stops, 1);
}

}  // namespace
