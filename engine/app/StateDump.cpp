/*
 * Turns the engine's state into text and optionally saves it. DescribeState writes a header line,
 * the active scene, the persistent scene and the stored preferences, in that order; WriteStateDump
 * puts the result in a file.
 */
#include "engine/app/StateDump.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/store/KeyValueStore.h"

namespace engine {
namespace {

// Appends one line for the object, then recurses into its children, so a parent comes before its
// whole subtree. The rotation is written with w first.
void Describe(const Transform& t, std::string& out) {
  const GameObject& go = t.gameObject();
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  char line[256];
  std::snprintf(line, sizeof line, " %d (%.5f %.5f %.5f) (%.5f %.5f %.5f %.5f)\n", go.activeSelf() ? 1 : 0,
                static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                static_cast<double>(q.w), static_cast<double>(q.x), static_cast<double>(q.y),
                static_cast<double>(q.z));
  // The path is appended on its own, so a long one cannot be cut off by the fixed buffer.
  out += go.Path();
  out += line;
  for (int i = 0; i < t.childCount(); ++i) Describe(*t.GetChild(i), out);
}

void DescribeScene(const Scene& scene, std::string& out) {
  out += "scene " + scene.name() + " " + std::to_string(scene.buildIndex()) + "\n";
  for (const GameObject* root : scene.GetRootGameObjects()) Describe(root->transform(), out);
}

}  // namespace

std::string DescribeState(Engine& engine) {
  const TimeState& t = engine.time();
  char head[160];
  std::snprintf(head, sizeof head, "frame %llu time %.6f unscaled %.6f\n",
                static_cast<unsigned long long>(t.frameCount), t.time, t.unscaledTime);
  std::string out = head;
  DescribeScene(engine.ActiveScene(), out);
  DescribeScene(engine.PersistentScene(), out);
  out += "stored\n";
  out += Prefs::Describe();
  return out;
}

bool WriteStateDump(Engine& engine, const std::string& path) {
  // Binary mode keeps line ends as "\n" on every platform, so dumps can be compared byte for byte.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    LogWarning("Cannot write the state dump '" + path + "'.");
    return false;
  }
  const std::string text = DescribeState(engine);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the test so that the file is closed even after a short write. It also
  // flushes, so a full disk may only show up here.
  if (std::fclose(f) != 0 || !ok) {
    LogWarning("Cannot write the state dump '" + path + "'.");
    return false;
  }
  return true;
}

}  // namespace engine
