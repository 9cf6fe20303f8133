/*
 * Fills a registry with the engine's built-in component classes, so that content files can create
 * them by name. One function makes one Register call per class, and each call stores a factory
 * under that class's kTypeName. The scene loader later looks the names up through Create, so the
 * calls must have run before content is loaded.
 */
#include "engine/data/ComponentRegistry.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/ImpulseSource.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshColliderSource.h"
#include "engine/nav/NavMeshRendererSource.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A component class missing from this list cannot be made from a file: Create returns null for its
// name and the scene loader reports an unknown component type. The order of the calls does not
// matter, since the registry keeps its names sorted.
void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Transform>();
  registry.Register<Camera>();
  registry.Register<VirtualCamera>();
  registry.Register<CameraBrainSettings>();
  registry.Register<ImpulseSource>();

  registry.Register<Renderer>();
  registry.Register<MeshRenderer>();
  registry.Register<SkinnedMeshRenderer>();
  registry.Register<LineRenderer>();
  registry.Register<ParticleSystem>();
  registry.Register<Light>();

  registry.Register<NavMeshSurface>();
  registry.Register<NavMeshBoxSource>();
  registry.Register<NavMeshRendererSource>();
  registry.Register<NavMeshColliderSource>();
  registry.Register<NavMeshTriangleSource>();
  registry.Register<NavMeshAgent>();

  registry.Register<BoxCollider>();
  registry.Register<SphereCollider>();
  registry.Register<CapsuleCollider>();
  registry.Register<MeshCollider>();
  registry.Register<Rigidbody>();
  registry.Register<FixedJoint>();
  registry.Register<HingeJoint>();
  registry.Register<CharacterJoint>();
  registry.Register<PhysicsSettings>();

  // These names share one flat table with the classes above, so a kTypeName already taken would be
  // logged and the later class left out.
  registry.Register<ui::RectTransform>();
  registry.Register<ui::Canvas>();
  registry.Register<ui::CanvasGroup>();
  registry.Register<ui::Graphic>();
  registry.Register<ui::Image>();
  registry.Register<ui::Text>();
  registry.Register<ui::Selectable>();
  registry.Register<ui::Button>();
  registry.Register<ui::Toggle>();
  registry.Register<ui::Slider>();
  registry.Register<ui::Dropdown>();
  registry.Register<ui::InputField>();
}

}  // namespace engine
