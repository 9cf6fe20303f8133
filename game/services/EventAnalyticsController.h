// EventAnalyticsController: brings up the event analytics service and forwards
// every advertisement impression to it.
#pragma once

#include "engine/core/Component.h"
#include "engine/services/Services.h"

namespace game {

class EventAnalyticsController : public engine::Component {
  ENGINE_COMPONENT(EventAnalyticsController)

 public:
  static inline engine::Ref<EventAnalyticsController> Instance;
  static constexpr const char* kAdPlatform = "local-mediation";

  void Awake() override;
  void OnImpressionTrackedEvent(const engine::ImpressionData& impression);
};

}  // namespace game
