// BirdViewingHandController: the pointing hands on the lookout screen. Until goods are first
// collected, every lookout shows them a few seconds after the climb; afterwards they come only as a
// reminder when the captain stays up there a while without collecting.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/core/MonoSingleton.h"

namespace game {

class BirdViewingHandController : public MonoSingleton<BirdViewingHandController> {
  ENGINE_COMPONENT(BirdViewingHandController)

 public:
  static constexpr const char* kTouchKey = "ci_tutTouch";
  static constexpr float kFirstShowDelay = 3.0f;
  static constexpr float kHandInterval = 0.1f;
  static constexpr float kPulseSeconds = 0.7f;
  static constexpr float kPulseLow = 0.9f;
  static constexpr float kPulseHigh = 1.2f;

  std::vector<engine::Ref<engine::ui::RectTransform>> hands;
  // The "Landing" and "Viewing" prompts.
  engine::Ref<InteractionCanvasController> landingInteraction;
  engine::Ref<InteractionCanvasController> climbingInteraction;
  // Seconds in the lookout without collecting before the reminder shows.
  float touchDuration = 5;
  float touchTimer = 0;
  // 1 once goods were collected from the lookout.
  int TutorialTouch = 0;
  // The captain is in the lookout.
  bool isActive = false;
  // The reminder was shown since the last collection.
  bool handFlag = false;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override {
    v("hands", hands);
    v("landingInteraction", landingInteraction);
    v("climbingInteraction", climbingInteraction);
    v("touchDuration", touchDuration);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Goods were collected from the lookout.
  void Collect();

  void ShowHands(InteractionCanvasController& prompt);
  void ActiveteHands(InteractionCanvasController& prompt);
  void DeactiveHands(InteractionCanvasController& prompt);
  void HideHands();
  void SaveTouch();

  bool IsShowingHands() const { return IsRoutineRunning(handRoutine_); }

 private:
  engine::Routine HandRoutine();
  void StartHandRoutine();
  void ListenForFirstClimb();
  void ListenForLaterClimbs();
  // The lookout ended: counting stops and the hands go.
  void EndLookout();

  std::vector<engine::Vec3> restScales_;
  std::vector<engine::TweenHandle> pulses_;
  engine::RoutineHandle handRoutine_;
  engine::Ref<InteractionCanvasController> listenedClimb_;
  bool firstClimbListened_ = false;
  bool laterClimbsListened_ = false;
};

}  // namespace game
