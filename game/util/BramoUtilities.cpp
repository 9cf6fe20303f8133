#include "game/util/BramoUtilities.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/routine/Routine.h"
#include "game/core/GameManager.h"
#include "game/util/BramoShaderUtilities.h"

namespace game {

using engine::Color;
using engine::Vec3;

float BramoUtilities::Decay(float from, float to, float lambda, float dt) {
  if (engine::mathf::Approximately(from, to)) return to;
  return engine::mathf::Lerp(from, to, 1.0f - std::exp(-lambda * dt));
}

Vec3 BramoUtilities::Decay(const Vec3& from, const Vec3& to, float lambda, float dt) {
  return {Decay(from.x, to.x, lambda, dt), Decay(from.y, to.y, lambda, dt), Decay(from.z, to.z, lambda, dt)};
}

Vec3 BramoUtilities::ParabolicLerp(const Vec3& start, const Vec3& end, float height, float t) {
  const float c = engine::mathf::Clamp01(t);
  const float arc = 2.0f * height * t - 2.0f * height * t * t;
  return {start.x + (end.x - start.x) * c, arc + engine::mathf::Lerp(start.y, end.y, c),
          start.z + (end.z - start.z) * c};
}

namespace {

int TintId() {
  static const int id = engine::Shader::PropertyToID("_tint");
  return id;
}

void WriteAlpha(engine::Renderer& renderer, engine::MaterialPropertyBlock& block, const Color& start,
                float alpha) {
  renderer.GetPropertyBlock(block);
  block.SetColor(TintId(), Color(start.r, start.g, start.b, alpha));
  renderer.SetPropertyBlock(block);
}

engine::Routine FadeRoutine(engine::Ref<engine::Renderer> target, Color start, float to, float duration,
                            BramoUtilities::FadeCallback callback) {
  // A non-positive duration (or a frame in which no time passes with it) must not turn into
  // an infinite or undefined step: such a fade ends on its first frame.
  const bool instant = !(duration > 0.0f);
  const float speed = instant ? 0.0f : 1.0f / duration;
  const std::string objectName = target ? target->name() : std::string();
  engine::MaterialPropertyBlock block;
  float alpha = start.a;
  for (;;) {
    engine::Renderer* renderer = target.Get();
    if (!renderer) {
      engine::LogWarning("Fade: the renderer of '" + objectName + "' is gone; its fade stops");
      co_return;
    }
    if (engine::mathf::Approximately(alpha, to)) {
      if (callback) callback(*renderer);
      co_return;
    }
    alpha = instant ? to : engine::mathf::MoveTowards(alpha, to, speed * engine::Time::deltaTime());
    WriteAlpha(*renderer, block, start, alpha);
    if (instant) continue;  // called back in this same frame
    co_await engine::NextFrame();
  }
}

}  // namespace

void BramoUtilities::Fade(engine::Renderer& renderer, float to, float duration, FadeCallback callback) {
  const engine::Shader* transparent = BramoShaderUtilities::transparentShader();
  engine::Material* current = renderer.renderMaterial();
  if (transparent && current && current->shader() != transparent) {
    // The renderer's own copy: the shared material stays opaque for everyone else.
    engine::Material* own = renderer.material();
    own->SetShader(transparent);
    own->SetRenderQueue(-1);
    current = own;
  }

  engine::MaterialPropertyBlock block;
  renderer.GetPropertyBlock(block);
  Color start = block.GetColor(TintId());
  if (!(start.r + start.g + start.b + start.a > 0.0f) && current) start = current->GetColor(TintId());

  engine::Routine routine =
      FadeRoutine(engine::Ref<engine::Renderer>(&renderer), start, to, duration, std::move(callback));
  // A fade outlives the component that asked for it; without a session manager it lives with the renderer.
  engine::Component* host = GameManager::instance.Get();
  if (!host) host = &renderer;
  host->StartRoutine(std::move(routine));
}

}  // namespace game
