// AdsManager: the game's one front for advertisements. Starts the ad service, paces
// interstitials by game time, freezes the game while an ad covers the screen and
// answers every rewarded request exactly once.
#pragma once

#include <functional>
#include <string>

#include "engine/services/Services.h"
#include "game/core/MonoSingleton.h"

namespace game {

class AdsManager : public MonoSingleton<AdsManager> {
  ENGINE_COMPONENT(AdsManager)

 public:
  using RewardedCallback = std::function<void(engine::RewardedResult)>;

  static constexpr const char* firstIntervalKeyAndroid = "interstitial_FirstIntervalAndroid";
  static constexpr const char* regularIntervalKeyAndroid = "interstitial_RegularIntervalAndroid";
  static constexpr const char* firstInterstitialKey = "ci_firstInterstitialWatched";

  // The mediation application key: a setting of the content, never logged.
  std::string _appKey = "b72c49f1e";
  std::function<void()> initCallback;
  float lastInterstitialTimestamp = 0;
  bool firstInterstitialWatched = false;
  bool adOnScreen = false;
  bool initialized = false;
  bool blockAds = false;
  RewardedCallback rewardedCallback;

  void Fields(engine::FieldVisitor& v) override { v("appKey", _appKey); }
  void Awake() override;
  void OnDestroy() override;

  void Initialize(std::function<void()> callback);
  void BlockAds(bool block);
  void ShowInterstitialInternal(bool forced = false);
  void ShowRewardedInternal(RewardedCallback callback);
  float GetInterstitialInterval() const;
  void DelayedCallback();

  // Class-wide entry points; safe without a live manager.
  static void ShowInterstitial(bool forced = false);
  static void ShowRewarded(RewardedCallback callback);

  void OnInitialized();
  void OnAdsLoaded();
  void OnAdOpened();
  void OnAdClosed();
  void OnRewardedAdResult(engine::RewardedResult result);
};

}  // namespace game
