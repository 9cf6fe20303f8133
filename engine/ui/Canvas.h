// Canvas: the root of a UI tree, over the screen (scaled from a reference resolution)
// or placed in the world. CanvasGroup: fades and locks a whole subtree at once.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// A world canvas (renderMode WorldSpace) is a box of its RectTransform's sizeDelta in canvas units,
// centred on its pivot at the object's place; the object's scale turns units into metres (0.01: a
// unit is a centimetre). Its front is what a camera looking along the object's forward sees; a
// billboard is one whose rotation the game keeps equal to the camera's. It is drawn in the scene,
// depth-tested, among the see-through things (sortingOrder first, then farthest first), and pressed
// through the main camera's ray once no screen canvas took the press.
class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)

 public:
  ~Canvas() override;

  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;  // higher draws on top and is hit first
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  // 0 scales with the screen's width, 1 with its height, in between a blend of the two.
  float matchWidthOrHeight = 0.5f;
  float constantScale = 1;  // pixels per canvas unit in ConstantPixelSize mode

  // Screen pixels per canvas unit (1 on a world canvas).
  float scaleFactor() const;
  // The canvas's size in canvas units: the screen over the scale, or the box of a world canvas.
  Vec2 size() const;
  bool isRootCanvas() const;

  // The scale that fits `reference` to `screen`, blended in log space between width and height.
  static float ScaleFor(Vec2 screen, Vec2 reference, float matchWidthOrHeight);

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class EventSystem;
  size_t registryIndex_ = static_cast<size_t>(-1);
  // The last scale worked out and what it was worked out for: every layout and every screen point
  // asks for it, and it changes only with the screen or the settings (a log and a power each time).
  mutable Vec2 scaledScreen_{0, 0}, scaledReference_{0, 0};
  mutable float scaledMatch_ = 0, scale_ = 1;
};

// What the groups above an element allow, combined from the element up.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class CanvasGroup : public Component {
  ENGINE_COMPONENT(CanvasGroup)

 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;  // false lets pointers through to what lies below
  bool ignoreParentGroups = false;

  // Multiplies the alphas and ands the flags of the enabled groups on `object` and its
  // ancestors, stopping after a group that ignores its parents.
  static GroupState Resolve(const GameObject& object);

  void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui

ENGINE_ENUM_NAMES(engine::ui::CanvasRenderMode, "ScreenSpaceOverlay", "WorldSpace");
ENGINE_ENUM_NAMES(engine::ui::CanvasScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");
