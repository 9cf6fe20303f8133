// Scene-wide look: fog, ambient light and the sky's colours, plus the Light
// component. Plain data that content fills and the backend reads each frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };
enum class LightType { Directional, Point, Spot };

class Light : public Component {
  ENGINE_COMPONENT(Light)

 public:
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;      // point and spot lights
  float spotAngle = 30;  // degrees, spot lights
  bool shadows = false;

  void Fields(FieldVisitor& v) override;
};

struct RenderSettings {
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;  // exponential modes
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  Color ambientLight{0.2f, 0.2f, 0.2f, 1};
  float ambientIntensity = 1;
  Color skyTopColor{0.25f, 0.5f, 0.9f, 1};
  Color skyHorizonColor{0.8f, 0.9f, 1, 1};
  Color skyBottomColor{0.9f, 0.95f, 1, 1};
  Ref<Light> sun;

  void Fields(FieldVisitor& v);
  // The current engine's settings.
  static RenderSettings& Current();
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::FogMode, "Linear", "Exponential", "ExponentialSquared");
ENGINE_ENUM_NAMES(engine::LightType, "Directional", "Point", "Spot");
