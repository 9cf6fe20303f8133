#include "engine/camera/Camera.h"

#include <algorithm>
#include <vector>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"

namespace engine {
namespace {
// Enabled cameras in enable order; few of them, so a plain list.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

void Camera::Fields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView);
  v("nearClipPlane", nearClipPlane);
  v("farClipPlane", farClipPlane);
  v("orthographic", orthographic);
  v("orthographicSize", orthographicSize);
  v("backgroundColor", backgroundColor);
  v("depth", depth);
}

void Camera::OnEnable() { Enabled().push_back(this); }
void Camera::OnDisable() { std::erase(Enabled(), this); }

Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : Enabled()) {
    if (c->gameObject().tag == "MainCamera") return c;
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

void Camera::SetScreenSize(int width, int height) { Screen::SetSize(width, height); }
int Camera::pixelWidth() { return Screen::width(); }
int Camera::pixelHeight() { return Screen::height(); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Mat4 Camera::worldToCameraMatrix() const {
  // Our cameras look down +z with +x to their right; GL's view space looks down -z with
  // +x to the right, so only z flips (a mirror: front faces wind the other way in view space).
  // Scale is stripped: a camera's view never stretches.
  Mat4 rigid = glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
  Mat4 flipZ = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
  return flipZ * glm::inverse(rigid);
}

Mat4 Camera::projectionMatrix() const {
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspective(fieldOfView * mathf::kDeg2Rad, aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec4 clip = projectionMatrix() * worldToCameraMatrix() * Vec4(world, 1.0f);
  float dist = glm::dot(world - transform().position(), transform().forward());
  if (std::fabs(clip.w) < 1e-12f) return {0, 0, dist};
  Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(pixelWidth()),
          (ndc.y * 0.5f + 0.5f) * static_cast<float>(pixelHeight()), dist};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  Ray r = ScreenPointToRay({screen.x, screen.y});
  // z is a distance from the camera along its forward, like WorldToScreenPoint's; the ray
  // itself starts on the near plane, so step from the camera's position instead.
  float along = glm::dot(r.direction, transform().forward());
  return transform().position() + r.direction * (along > 1e-6f ? screen.z / along : screen.z);
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
  Vec2 ndc{screen.x / static_cast<float>(pixelWidth()) * 2 - 1, screen.y / static_cast<float>(pixelHeight()) * 2 - 1};
  Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  Vec4 nearP = inv * Vec4(ndc, -1, 1), farP = inv * Vec4(ndc, 1, 1);
  Vec3 a = Vec3(nearP) / nearP.w, b = Vec3(farP) / farP.w;
  Ray r;
  r.origin = a;
  Vec3 d = b - a;
  float len = glm::length(d);
  r.direction = len > 0 ? d / len : transform().forward();
  return r;
}

}  // namespace engine
