// WorldPointFollower: keeps a screen-canvas rectangle over a point of the world (a pad's cost label,
// the board over a stall, a claim panel), placed after the cameras have moved each frame. The whole
// box stays on the screen; followers that keep apart are pushed clear of each other, and one may
// keep clear of a figure (the captain) it would otherwise hide.
#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

class WorldPointFollower : public engine::Component {
  ENGINE_COMPONENT(WorldPointFollower)

 public:
  // Screen pixels (at the reference 1080 width) left between two followers that keep apart.
  static constexpr float kApartGap = 8;

  // The world point followed is `target`'s position plus `worldOffset`.
  engine::Ref<engine::Transform> target;
  engine::Vec3 worldOffset{0, 0, 0};
  // Pushed clear of the other shown followers that keep apart, so neither hides the other.
  bool keepApart = true;
  // When set, the box never covers this figure, from its position up `keepClearHeight` world units.
  engine::Ref<engine::Transform> keepClearOf;
  // Keeps clear of the captain (taken as the figure when none is set), for boards he stands under.
  bool keepClearOfCaptain = false;
  float keepClearHeight = 2;
  // How fast (per second) the box slides clear of its figure and back, so it never jumps.
  static constexpr float kClearRate = 18;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("target", target);
    v("worldOffset", worldOffset);
    v("keepApart", keepApart);
    v("keepClearOf", keepClearOf);
    v("keepClearOfCaptain", keepClearOfCaptain);
    v("keepClearHeight", keepClearHeight);
  }
  void OnEnable() override;
  void OnDisable() override;
  // Places the rectangle over its point now, inside the screen and clear of its figure (also done
  // every frame); false when it was left where it was.
  bool Follow();
  // Whether it is drawn at all, so that it should push others away.
  bool Shown() const;
  // Whether its point is too far off the screen for the box to be shown.
  bool farOff() const { return farOff_; }
  void Awake() override;

  engine::ui::RectTransform* rect();

 private:
  void SetFarOff(bool far);
  // Moves the box, where it now stands, off its figure at once (after it was pushed onto it).
  void StepClearOfFigure();

  engine::Ref<engine::ui::RectTransform> rect_;
  engine::Ref<engine::ui::CanvasGroup> group_;
  bool farOff_ = false;
  engine::Vec2 clearShift_{0, 0};  // screen pixels it stands off its place to keep clear of its figure
  size_t placementIndex_ = static_cast<size_t>(-1);
  friend class WorldLabelPlacement;
};

}  // namespace game
