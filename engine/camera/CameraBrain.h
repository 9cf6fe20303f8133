// CameraBrain: the engine module that, every frame in the camera phase, hands the
// real camera (Camera::main()) to the highest-priority enabled virtual camera,
// blends between them when the live one changes, and lays impulse shakes on top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"

namespace engine {

class Camera;

// A blend for one pair of cameras, by object name; an empty name matches any camera.
struct CustomCameraBlend {
  std::string from;
  std::string to;
  CameraBlendDefinition blend;
  void Fields(FieldVisitor& v) {
    v("from", from);
    v("to", to);
    v("blend", blend);
  }
};

// How the main camera takes impulses: sources whose channel shares a bit with the mask.
struct ImpulseListener {
  bool enabled = true;
  float gain = 1;
  int channelMask = -1;
  void Fields(FieldVisitor& v) {
    v("enabled", enabled);
    v("gain", gain);
    v("channelMask", channelMask);
  }
};

// One shake, as an ImpulseSource starts it.
struct ImpulseDefinition {
  float force = 1;
  float amplitudeGain = 0.5f;     // units of positional shake per unit of force
  float rotationGain = 1.5f;      // degrees of rotational shake per unit of force
  float frequency = 12;           // oscillations per second
  float duration = 0.5f;          // seconds until the shake has died away
  float dissipationDistance = 0;  // felt only this close to `origin`; 0 reaches everywhere
  Vec3 origin{0};
  int channel = 1;
};

class CameraBrain final : public EngineModule {
 public:
  CameraBrain();
  static CameraBrain& Current() { return Engine::Current().Module<CameraBrain>(); }

  // Used when no custom blend and no camera override applies.
  CameraBlendDefinition defaultBlend;
  // The first entry that matches (from, to) wins; exact names before wildcards.
  std::vector<CustomCameraBlend> customBlends;
  // Blends and shakes run on scaled game time unless this is set.
  bool ignoreTimeScale = false;
  ImpulseListener impulseListener;

  void OnPhase(FramePhase phase) override;
  void OnSceneUnloaded() override;

  // The live camera as of the last camera phase; null when no virtual camera is enabled.
  VirtualCamera* ActiveVirtualCamera() const { return live_.Get(); }
  bool IsBlending() const { return blend_.active; }
  // Weight of the incoming camera in the running blend (1 when not blending).
  float BlendWeight() const { return blend_.active ? blend_.weight : 1.0f; }
  // The view the virtual cameras asked for this frame, before any shake.
  const CameraState& Output() const { return output_; }
  // The shake laid on the output this frame: an offset in the camera's own axes and a turn.
  Vec3 shakePosition() const { return shakePosition_; }
  Quat shakeRotation() const { return shakeRotation_; }

  // The blend used for a change of live camera from `from` (null: none) to `to`.
  CameraBlendDefinition BlendBetween(const VirtualCamera* from, const VirtualCamera& to) const;

  void AddImpulse(const ImpulseDefinition& impulse);
  size_t activeImpulseCount() const { return impulses_.size(); }
  // Reseeds the generator that picks each shake's phases.
  void SeedImpulses(uint32_t seed) { rng_.Seed(seed); }

  size_t cameraCount() const { return cameras_.size(); }

 private:
  friend class VirtualCamera;
  struct Blend {
    bool active = false;
    Ref<VirtualCamera> fromCamera;  // still evaluated while it stays enabled
    CameraState fromState;          // its last pose, or the view when the blend began
    CameraBlendStyle style = CameraBlendStyle::EaseInOut;
    float duration = 0;
    float elapsed = 0;
    float weight = 0;
    bool justStarted = false;
  };
  struct Impulse {
    ImpulseDefinition def;
    float age = 0;
    float phase[6] = {};
  };

  void Register(VirtualCamera* cam);
  void Unregister(VirtualCamera* cam);
  bool IsRegistered(const VirtualCamera* cam) const;
  VirtualCamera* PickLive();
  void StartBlend(VirtualCamera* from, VirtualCamera& to);
  void UpdateCameras(float dt);
  void UpdateShake(float dt, const Vec3& cameraPosition);

  std::vector<VirtualCamera*> cameras_;
  uint64_t nextStamp_ = 0;
  Ref<VirtualCamera> live_;
  bool hasOutput_ = false;
  CameraState output_;
  Blend blend_;
  std::vector<Impulse> impulses_;
  Rng rng_{0xC0FFEEu};
  Vec3 shakePosition_{0};
  Quat shakeRotation_{1, 0, 0, 0};
};

// Scene-side settings of the brain: copied into it whenever this component is enabled.
class CameraBrainSettings : public Component {
  ENGINE_COMPONENT(CameraBrainSettings)

 public:
  CameraBlendDefinition defaultBlend;
  std::vector<CustomCameraBlend> customBlends;
  bool ignoreTimeScale = false;
  ImpulseListener impulseListener;

  void Fields(FieldVisitor& v) override;
  void CheckFields(std::vector<FieldProblem>& problems) const override;
  void OnEnable() override;
};

}  // namespace engine
