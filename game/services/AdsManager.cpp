/*
 * Passes the game's ad requests to the ad service and turns the service's callbacks into game
 * state. Initialize fills the service's listener table and starts it; until OnInitialized answers,
 * interstitial requests are dropped and rewarded ones fail. The static entry points hand over to
 * the live manager. A rewarded callback waits in rewardedCallback until OnRewardedAdResult
 * delivers it, and a finished rewarded ad also restarts the interstitial wait.
 */
#include "game/services/AdsManager.h"

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/StoredNumber.h"

namespace game {

using engine::RewardedResult;
using engine::Services;

void AdsManager::Awake() {
  Register();
  if (IsStray()) return;
  if (!transform().parent()) engine::SceneManager::DontDestroyOnLoad(&gameObject());
}

void AdsManager::OnDestroy() {
  // A stray copy must leave the registered manager's listeners alone.
  if (IsStray()) return;
  // The service outlives us: leave no listener pointing at a dead manager.
  engine::AdListeners& l = Services::Ads().Listeners();
  l.initialized = nullptr;
  l.adLoaded = nullptr;
  l.rewardedResult = nullptr;
  l.interstitialOpened = l.interstitialClosed = nullptr;
  l.rewardedOpened = l.rewardedClosed = nullptr;
}

void AdsManager::Initialize(std::function<void()> callback) {
  firstInterstitialWatched = LoadStoredFlag("AdsManager", firstInterstitialKey);
  initCallback = std::move(callback);
  engine::Ref<AdsManager> self(this);
  auto bind = [self](void (AdsManager::*method)()) {
    return [self, method] {
      if (AdsManager* m = self.Get()) (m->*method)();
    };
  };
  // The listeners are in place before Start, so an answer arriving during that call is not lost.
  // Each goes through self and does nothing once the manager is gone.
  engine::AdListeners& l = Services::Ads().Listeners();
  l.initialized = bind(&AdsManager::OnInitialized);
  l.adLoaded = [self](engine::AdKind) {
    if (AdsManager* m = self.Get()) m->OnAdsLoaded();
  };
  l.rewardedResult = [self](RewardedResult r) {
    if (AdsManager* m = self.Get()) m->OnRewardedAdResult(r);
  };
  l.interstitialOpened = bind(&AdsManager::OnAdOpened);
  l.rewardedOpened = bind(&AdsManager::OnAdOpened);
  l.interstitialClosed = bind(&AdsManager::OnAdClosed);
  l.rewardedClosed = bind(&AdsManager::OnAdClosed);
  Services::Ads().Start(_appKey, nullptr);
  // The start-up goes on after half a second whether or not the service is ready.
  Invoke("DelayedCallback", 0.5f, [this] { DelayedCallback(); });
}

void AdsManager::DelayedCallback() {
  if (initCallback) initCallback();
}

void AdsManager::OnInitialized() {
  Services::Ads().LoadBanner();
  initialized = true;
}

void AdsManager::OnAdsLoaded() {
  // One-shot: with the listener dropped, later loads do not show the banner again.
  Services::Ads().Listeners().adLoaded = nullptr;
  Services::Ads().ShowBanner();
}

void AdsManager::OnAdOpened() {
  adOnScreen = true;
  engine::Time::SetTimeScale(0);
}

void AdsManager::OnAdClosed() {
  adOnScreen = false;
  engine::Time::SetTimeScale(1);
}

float AdsManager::GetInterstitialInterval() const {
  // As shipped: the regular key governs the wait before a device's very first
  // interstitial, the first-interval key every wait after it.
  if (firstInterstitialWatched) return Services::Publisher().RemoteFloat(firstIntervalKeyAndroid, 180);
  return Services::Publisher().RemoteFloat(regularIntervalKeyAndroid, 150);
}

void AdsManager::ShowInterstitialInternal(bool forced) {
  if (!initialized || blockAds) return;
  // With the last interstitial at 400 s and an interval of 150, a request at 549 is turned away
  // and one at 550 goes on. A forced request skips only this wait, not the checks around it.
  if (!forced && engine::Time::time() < lastInterstitialTimestamp + GetInterstitialInterval()) return;
  if (!Services::Ads().IsInterstitialReady()) return;
  Services::Ads().ShowInterstitial();
  lastInterstitialTimestamp = engine::Time::time();
  firstInterstitialWatched = true;
  engine::Prefs::SetInt(firstInterstitialKey, 1);
}

void AdsManager::ShowRewardedInternal(RewardedCallback callback) {
  auto answer = [&callback](RewardedResult r) {
    if (callback) callback(r);
  };
  if (!initialized) return answer(RewardedResult::Failed);
  // Blocked ads grant the reward without showing anything, but only after the initialized check:
  // before the service is up the answer is still Failed.
  if (blockAds) return answer(RewardedResult::Finished);
  if (!Services::Ads().IsRewardedAvailable()) return answer(RewardedResult::Failed);
  // Stored before the ad is shown, since the result may come back while ShowRewarded runs.
  rewardedCallback = std::move(callback);
  Services::Ads().ShowRewarded();
}

void AdsManager::OnRewardedAdResult(RewardedResult result) {
  if (result == RewardedResult::Finished) lastInterstitialTimestamp = engine::Time::time();
  // Moved out and cleared before the call, so the callback can ask for another rewarded ad without
  // having its new request wiped, and a repeated result finds nothing to call.
  RewardedCallback cb = std::move(rewardedCallback);
  rewardedCallback = nullptr;
  if (cb) cb(result);
}

void AdsManager::BlockAds(bool block) {
  blockAds = block;
  if (block) {
    Services::Ads().HideBanner();
  } else {
    Services::Ads().ShowBanner();
  }
}

void AdsManager::ShowInterstitial(bool forced) {
  if (AdsManager* m = instance.Get()) m->ShowInterstitialInternal(forced);
}

void AdsManager::ShowRewarded(RewardedCallback callback) {
  // In the editor the reward is granted at once, with no manager needed.
  if (engine::Application::isEditor()) {
    if (callback) callback(RewardedResult::Finished);
    return;
  }
  AdsManager* m = instance.Get();
  if (!m) {
    if (callback) callback(RewardedResult::Failed);
    return;
  }
  m->ShowRewardedInternal(std::move(callback));
}

}  // namespace game
