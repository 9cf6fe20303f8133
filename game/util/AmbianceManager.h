// AmbianceManager: the scene's sky, horizon and fog settings, sent to every shader as
// global properties; the debug tools can paint the sky in a signal colour and restore it.
#pragma once

#include "engine/core/Math.h"
#include "game/core/MonoSingleton.h"
#include "game/util/ColorOverride.h"

namespace game {

class AmbianceManager : public MonoSingleton<AmbianceManager> {
  ENGINE_COMPONENT(AmbianceManager)

 public:
  engine::Color shadowColor;
  // Picked in sRGB; the horizon, sky and fog colours are sent in linear space.
  engine::Color horizonColor;
  engine::Color skyColor;
  float horizonLength = 0.0f;
  float horizonShift = 0.0f;
  engine::Color fogColor;
  float linearFogStart = 100.0f;
  float linearFogDepth = 100.0f;
  float linearFogBlend = 1.0f;
  float verticalFogStart = -1.0f;
  float verticalFogDepth = 10.0f;
  float verticalFogBlend = 1.0f;

  // The horizon and sky colours at creation, to come back to after an override.
  engine::Color originalHorizonColor;
  engine::Color originalSkyColor;

  void Awake() override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;

  // Sends the fields to the global shader properties.
  void ApplyParams();
  // Paints horizon and sky in the override's colour; Default brings back the colours of creation.
  void SetOverrideColor(ColorOverride cOverride);
};

}  // namespace game
