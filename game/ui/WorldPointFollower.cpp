#include "game/ui/WorldPointFollower.h"

#include <algorithm>
#include <vector>

#include "engine/camera/CameraBrain.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/IndexedList.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/player/PlayerController.h"
#include "game/ui/ScreenPlacement.h"
#include "game/util/ContentBounds.h"

namespace game {

using engine::ui::Rect;
using engine::ui::RectTransformUtility;

namespace {
// Pushing two labels apart can push one into a third, or onto the figure it keeps clear of; a few
// rounds settle the few labels on screen.
constexpr int kSeparationRounds = 10;
// The followers a stage holds at once (pads, boards, panels), so registering allocates nothing.
constexpr size_t kFollowerReserve = 32;
// A shift smaller than this (pixels) is no shift.
constexpr float kSettledPixels = 0.01f;
}  // namespace

// Places every enabled follower in the camera phase, then pushes the ones that keep apart clear of
// each other. It is created after the camera brain, so it runs once the main camera has taken this
// frame's pose.
class WorldLabelPlacement final : public engine::EngineModule {
 public:
  WorldLabelPlacement() {
    engine::Engine::Current().Module<engine::CameraBrain>();
    followers_.reserve(kFollowerReserve);
    apart_.reserve(kFollowerReserve);
  }

  void Add(WorldPointFollower* f) { engine::ListAdd(followers_, f, &WorldPointFollower::placementIndex_); }
  void Remove(WorldPointFollower* f) {
    engine::ListRemove(followers_, f, &WorldPointFollower::placementIndex_);
  }

  void OnPhase(engine::FramePhase phase) override {
    if (phase != engine::FramePhase::Camera) return;
    apart_.clear();
    for (WorldPointFollower* f : followers_)
      if (f->Follow() && f->keepApart && f->Shown()) apart_.push_back(f);
    if (apart_.size() > 1) Separate();
  }

 private:
  // Pairs that overlap move apart along the axis where they overlap least, half each way, and stay
  // on the screen; a label pushed onto its figure then steps clear of it again, and the next round
  // parts whatever that step made overlap. The push depends only on this frame's places, so labels
  // never drift.
  void Separate() {
    for (int round = 0; round < kSeparationRounds; ++round) {
      bool moved = false;
      for (size_t i = 0; i < apart_.size(); ++i) {
        for (size_t j = i + 1; j < apart_.size(); ++j) {
          engine::ui::RectTransform& first = *apart_[i]->rect();
          engine::ui::RectTransform& second = *apart_[j]->rect();
          Rect a, b;
          if (!RectTransformUtility::ScreenBounds(first, a) || !RectTransformUtility::ScreenBounds(second, b))
            continue;
          const float gap = CanvasPixels(first, WorldPointFollower::kApartGap);
          const float overlapX = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) + gap;
          const float overlapY = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) + gap;
          if (overlapX <= 0 || overlapY <= 0) continue;
          engine::Vec2 push{0, 0};
          if (overlapX < overlapY)
            push.x = (a.center().x <= b.center().x ? -0.5f : 0.5f) * overlapX;
          else
            push.y = (a.center().y <= b.center().y ? -0.5f : 0.5f) * overlapY;
          RectTransformUtility::MoveOnScreen(first, push);
          RectTransformUtility::MoveOnScreen(second, -push);
          moved = true;
        }
      }
      if (!moved) return;
      for (WorldPointFollower* f : apart_) KeepOnScreen(*f->rect());
      for (WorldPointFollower* f : apart_) f->StepClearOfFigure();
    }
  }

  std::vector<WorldPointFollower*> followers_;
  std::vector<WorldPointFollower*> apart_;
};

void WorldPointFollower::OnEnable() {
  engine::Engine::Current().Module<WorldLabelPlacement>().Add(this);
}

void WorldPointFollower::OnDisable() {
  if (auto* placement = engine::Engine::Current().FindModule<WorldLabelPlacement>()) placement->Remove(this);
}

engine::ui::RectTransform* WorldPointFollower::rect() {
  if (!rect_) rect_ = GetComponent<engine::ui::RectTransform>();
  return rect_.Get();
}

bool WorldPointFollower::Shown() const {
  return engine::ui::CanvasGroup::Resolve(gameObject()).alpha > 0;
}

void WorldPointFollower::Awake() {
  engine::ui::CanvasGroup* group = GetComponent<engine::ui::CanvasGroup>();
  if (!group) group = gameObject().AddComponent<engine::ui::CanvasGroup>();
  group_ = group;
}

void WorldPointFollower::SetFarOff(bool far) {
  if (far == farOff_) return;
  farOff_ = far;
  if (engine::ui::CanvasGroup* group = group_.Get()) {
    group->alpha = far ? 0.0f : 1.0f;
    group->blocksRaycasts = !far;
  }
}

bool WorldPointFollower::Follow() {
  const engine::Transform* followed = target.Get();
  engine::ui::RectTransform* box = rect();
  engine::Vec2 at;
  // Behind the camera the box keeps its last place, and its last look.
  if (!followed || !box || !SeenOnScreen(followed->position() + worldOffset, at)) return false;
  Rect drawn, screen;
  if (!RectTransformUtility::ScreenBounds(*box, drawn) || !RectTransformUtility::ScreenOf(*box, screen))
    return false;
  SetFarOff(at.x < screen.x - drawn.width || at.x > screen.x + screen.width + drawn.width ||
            at.y < screen.y - drawn.height || at.y > screen.y + screen.height + drawn.height);
  if (farOff_ || !RectTransformUtility::PlaceAtScreenPoint(*box, at)) return false;
  KeepOnScreen(*box);
  // The captain is taken once, the first time he is there to be taken.
  if (!keepClearOf && keepClearOfCaptain)
    if (PlayerController* captain = PlayerController::instance.Get()) keepClearOf = &captain->transform();
  const engine::Transform* figure = keepClearOf.Get();
  const engine::Vec2 needed =
      figure ? ClearanceFromFigure(*box, figure->position(), keepClearHeight) : engine::Vec2(0, 0);
  clearShift_ += (needed - clearShift_) * std::min(1.0f, kClearRate * engine::Time::deltaTime());
  if (glm::length(clearShift_) > kSettledPixels) {
    RectTransformUtility::MoveOnScreen(*box, clearShift_);
    KeepOnScreen(*box);
  }
  return true;
}

void WorldPointFollower::StepClearOfFigure() {
  const engine::Transform* figure = keepClearOf.Get();
  engine::ui::RectTransform* box = rect();
  if (!figure || !box) return;
  const engine::Vec2 needed = ClearanceFromFigure(*box, figure->position(), keepClearHeight);
  if (glm::length(needed) <= kSettledPixels) return;
  RectTransformUtility::MoveOnScreen(*box, needed);
  KeepOnScreen(*box);
}

void WorldPointFollower::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Range(problems, "keepClearHeight", keepClearHeight, 0.0f, 100.0f);
}

}  // namespace game
