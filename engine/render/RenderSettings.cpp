/*
 * Names the light and scene-look fields for a FieldVisitor, and reaches the current engine's
 * settings through its RenderWorld.
 */
#include "engine/render/RenderSettings.h"

#include "engine/render/RenderWorld.h"

namespace engine {

void Light::Fields(FieldVisitor& v) {
  v("lightType", type);  // "type" names the component class in content files
  v("color", color);
  v("intensity", intensity);
  v("range", range);
  v("spotAngle", spotAngle);
  v("shadows", shadows);
}

void RenderSettings::Fields(FieldVisitor& v) {
  v("fog", fog);
  v("fogMode", fogMode);
  v("fogColor", fogColor);
  v("fogDensity", fogDensity);
  v("fogStartDistance", fogStartDistance);
  v("fogEndDistance", fogEndDistance);
  v("ambientLight", ambientLight);
  v("ambientIntensity", ambientIntensity);
  v("skyTopColor", skyTopColor);
  v("skyHorizonColor", skyHorizonColor);
  v("skyBottomColor", skyBottomColor);
  v("sun", sun);
}

// The settings live inside the current engine's RenderWorld, so another current engine gives
// another object; fetch the reference again rather than keeping it.
RenderSettings& RenderSettings::Current() {
  return RenderWorld::Current().settings();
}

}  // namespace engine
