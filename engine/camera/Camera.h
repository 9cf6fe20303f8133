// Camera: the one real camera the world is drawn through. Virtual cameras (see
// CameraBrain) take over its pose; the app tells it the size of the screen in pixels.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  ENGINE_COMPONENT(Camera)

 public:
  float fieldOfView = 50;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;
  Color backgroundColor{0.45f, 0.7f, 0.9f, 1};
  int depth = 0;  // the camera with the lowest depth among enabled ones is `main`

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // The enabled camera tagged "MainCamera", else the first enabled one; null when none.
  static Camera* main();

  // Screen size in pixels (set by the app every frame; tests set it themselves).
  static void SetScreenSize(int width, int height);
  static int pixelWidth();
  static int pixelHeight();
  float aspect() const;

  Mat4 worldToCameraMatrix() const;  // view matrix: looks down +z of the transform
  Mat4 projectionMatrix() const;     // clip space with depth in [-1, 1]
  // Pixels with the origin at the bottom-left; z is the distance along the camera's forward.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Ray ScreenPointToRay(const Vec2& screen) const;
};

}  // namespace engine
