/*
 * Shows pulsing hands in the lookout, driven by the climb and landing prompts and by the
 * collection event. The stored TutorialTouch picks the mode: at 0 a climb starts the hand routine
 * directly, while afterwards a climb only sets isActive and Update counts touchTimer up before
 * starting the same routine. Landing, leaving the lookout by other means and collecting all stop
 * the routine and hide the hands.
 */
#include "game/tutorial/BirdViewingHandController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/economy/NestCollectibleGoods.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/util/ContentBounds.h"

namespace game {

void BirdViewingHandController::Awake() {
  Register();
  if (IsStray()) return;
  NestCollectibleGoods::LookoutCollectEvent.Add(this, &BirdViewingHandController::Collect);
  // Scales are recorded before any pulse alters them, as HideHands restores from here. An empty
  // hand still gets an entry, which keeps the indices in step with hands.
  restScales_.clear();
  for (const auto& hand : hands)
    restScales_.push_back(hand ? hand->transform().localScale() : engine::Vec3(1));
  pulses_.resize(hands.size());
}

void BirdViewingHandController::Start() {
  HideHands();
  TutorialTouch = engine::Prefs::GetInt(kTouchKey, 0);
  // Keeps the prompt that was subscribed to, so a later Remove reaches the same one even if the
  // public field is changed.
  listenedClimb_ = climbingInteraction;
  if (TutorialTouch == 0)
    ListenForFirstClimb();
  else
    ListenForLaterClimbs();
  if (InteractionCanvasController* landing = landingInteraction.Get())
    landing->InteractionHiddenEvent.Add(this, &BirdViewingHandController::DeactiveHands);
}

void BirdViewingHandController::ListenForFirstClimb() {
  InteractionCanvasController* climb = listenedClimb_.Get();
  // EndLookout calls this after every lookout until the first collection; the flag prevents a
  // second subscription.
  if (!climb || firstClimbListened_) return;
  climb->InteractionPerformedEvent.Add(this, &BirdViewingHandController::ShowHands);
  firstClimbListened_ = true;
}

void BirdViewingHandController::ListenForLaterClimbs() {
  InteractionCanvasController* climb = listenedClimb_.Get();
  if (!climb || laterClimbsListened_) return;
  climb->InteractionPerformedEvent.Add(this, &BirdViewingHandController::ActiveteHands);
  laterClimbsListened_ = true;
}

void BirdViewingHandController::ShowHands(InteractionCanvasController& /*prompt*/) {
  StartHandRoutine();
}

void BirdViewingHandController::StartHandRoutine() {
  RestartRoutine(handRoutine_, HandRoutine());
}

engine::Routine BirdViewingHandController::HandRoutine() {
  if (TutorialTouch == 0) {
    // Unsubscribed while the hands are pending or shown, so another climb event cannot restart the
    // delay. EndLookout subscribes again.
    if (InteractionCanvasController* climb = listenedClimb_.Get(); climb && firstClimbListened_)
      climb->InteractionPerformedEvent.Remove(this, &BirdViewingHandController::ShowHands);
    firstClimbListened_ = false;
    co_await engine::WaitSeconds(kFirstShowDelay);
  } else {
    co_await engine::NextFrame();
  }
  // Set only after the first-time delay, so until then a running routine is the sole sign of a
  // lookout in progress.
  isActive = true;
  for (size_t i = 0; i < hands.size(); ++i) {
    if (engine::ui::RectTransform* hand = hands[i].Get()) {
      hand->gameObject().SetActive(true);
      engine::Transform& t = hand->transform();
      // An earlier pulse still running would fight the new one over the same scale.
      pulses_[i].Kill();
      t.SetLocalScale(restScales_[i] * kPulseLow);
      pulses_[i] = engine::tween::Scale(t, restScales_[i] * kPulseHigh, kPulseSeconds)
                       .SetEase(engine::Ease::InOutCubic)
                       .SetLoops(-1, engine::LoopType::Yoyo);
    }
    // Staggers the hands: the third appears 0.2 s after the first. An empty entry takes its
    // interval too.
    co_await engine::WaitSeconds(kHandInterval);
  }
}

void BirdViewingHandController::ActiveteHands(InteractionCanvasController& /*prompt*/) {
  isActive = true;
}

void BirdViewingHandController::DeactiveHands(InteractionCanvasController& /*prompt*/) {
  EndLookout();
}

void BirdViewingHandController::EndLookout() {
  // Until goods are first collected, every climb shows the hands afresh.
  if (TutorialTouch == 0) ListenForFirstClimb();
  // Stopped before the hands are hidden, or the routine could go on to activate the remaining
  // ones.
  StopRoutine(handRoutine_);
  isActive = false;
  touchTimer = 0;
  HideHands();
}

void BirdViewingHandController::HideHands() {
  // The hands list is public and may have changed size since Awake, so both arrays are brought to
  // its length before indexing.
  pulses_.resize(hands.size());
  restScales_.resize(hands.size(), engine::Vec3(1));
  for (size_t i = 0; i < hands.size(); ++i) {
    pulses_[i].Kill();
    if (engine::ui::RectTransform* hand = hands[i].Get()) {
      hand->transform().SetLocalScale(restScales_[i]);
      hand->gameObject().SetActive(false);
    }
  }
}

void BirdViewingHandController::Update() {
  // The captain can be brought down without the landing prompt ever showing (the ship stopped).
  const PlayerInteractionHandler* captain = PlayerInteractionHandler::instance.Get();
  // The last condition limits this to a lookout in progress; without it EndLookout would run every
  // frame the captain is down. The routine test covers the first-time delay, when isActive is
  // still false.
  if (captain && !captain->BirdViewing && (isActive || IsRoutineRunning(handRoutine_))) {
    EndLookout();
    return;
  }
  if (!isActive || TutorialTouch == 0) return;
  if (touchTimer < touchDuration) {
    touchTimer += engine::Time::deltaTime();
    return;
  }
  // One reminder per collection: landing resets the timer but not this flag.
  if (handFlag) return;
  handFlag = true;
  StartHandRoutine();
}

void BirdViewingHandController::Collect() {
  // Collecting during the first lookout's wait still counts as being up there.
  if (IsRoutineRunning(handRoutine_)) isActive = true;
  StopRoutine(handRoutine_);
  HideHands();
  if (InteractionCanvasController* climb = listenedClimb_.Get(); climb && firstClimbListened_)
    climb->InteractionPerformedEvent.Remove(this, &BirdViewingHandController::ShowHands);
  firstClimbListened_ = false;
  TutorialTouch = 1;
  SaveTouch();
  ListenForLaterClimbs();
  // Restarts the countdown, so with a touchDuration of 5 the reminder can return about 5 s later
  // if the captain stays up.
  touchTimer = 0;
  handFlag = false;
}

void BirdViewingHandController::SaveTouch() {
  engine::Prefs::SetInt(kTouchKey, TutorialTouch);
}

void BirdViewingHandController::OnDestroy() {
  // The pulses loop without end and run apart from the routine, so they have to be killed
  // explicitly.
  for (engine::TweenHandle& pulse : pulses_) pulse.Kill();
}

void BirdViewingHandController::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  bounds::Seconds(problems, "touchDuration", touchDuration, false);
}

}  // namespace game
