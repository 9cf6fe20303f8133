/*
 * Keeps one copy of itself across scenes, switches event collection on and hooks the ad service's
 * impression listener. An impression that arrives there is logged twice, under two event names
 * with the same parameters.
 */
#include "game/services/EventAnalyticsController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace game {

using engine::Services;

void EventAnalyticsController::Awake() {
  if (!Instance) {
    Instance = this;
    engine::SceneManager::DontDestroyOnLoad(&gameObject());
  } else {
    gameObject().SetActive(false);
    engine::Destroy(&gameObject());
    return;  // a second copy must not subscribe a second forwarder
  }
  // Collection is switched on whatever the status; one other than "available" just adds an error
  // line.
  Services::Events().CheckDependencies([](std::string status) {
    Services::Events().SetCollectionEnabled(true);
    if (status != "available") engine::LogError("Could not resolve the event analytics dependencies: " + status);
  });
  engine::Ref<EventAnalyticsController> self(this);
  // The listener may outlive this object, so it holds a Ref and drops impressions once the object
  // is gone.
  Services::Ads().Listeners().impression = [self](const engine::ImpressionData& data) {
    if (EventAnalyticsController* c = self.Get()) c->OnImpressionTrackedEvent(data);
  };
}

void EventAnalyticsController::OnImpressionTrackedEvent(const engine::ImpressionData& impression) {
  // The revenue is passed on unconverted and labelled USD.
  engine::Params params{{"ad_platform", std::string(kAdPlatform)},
                        {"ad_source", impression.adNetwork},
                        {"ad_unit_name", impression.instanceName},
                        {"ad_format", impression.adUnit},
                        {"value", impression.revenue},
                        {"currency", std::string("USD")}};
  Services::Events().LogEvent("ad_impression", params);
  Services::Events().LogEvent("custom_ad_impression", params);
}

}  // namespace game
