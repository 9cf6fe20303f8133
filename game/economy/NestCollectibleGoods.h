// NestCollectibleGoods: goods floating on the sea, seen from the crow's nest. They bob up, float a
// while and sink, taking their map part with them, unless the captain taps them first.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/economy/ResourceController.h"

namespace game {

class NestCollectibleGoods : public engine::Component {
  ENGINE_COMPONENT(NestCollectibleGoods)

 public:
  static constexpr float kRiseSeconds = 0.5f;
  // How fast the sinking step grows, units a second per second.
  static constexpr float kSinkAcceleration = 3.0f;
  // A tapped part stays this long before it goes.
  static constexpr float kCollectedDestroyDelay = 0.25f;
  // Raised as any of them is tapped, before it pays; the lookout's pointing hands listen.
  static inline engine::Event<> LookoutCollectEvent;

  // Holds alternative models; one is shown at random.
  engine::Ref<engine::Transform> meshCradle;
  // How high the goods rise on appearing, and how far the sinking step grows before they go.
  float sinkVector = 1;
  // Bounds, seconds, of how long the goods float before they sink.
  float minSinkRate = 2;
  float maxSinkRate = 4;
  // The trade-goods counter, taken when first started.
  engine::Ref<ResourceController> resource;
  engine::TweenHandle tween;
  bool isCollected = false;

  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Once: pays the captain's barrel income into trade goods and lets the map part go shortly after.
  void Collect();

 protected:
  // The lookout's hand reaching for the goods: raises LookoutCollectEvent.
  virtual void PlayHandCollect() { LookoutCollectEvent.Raise(); }

 private:
  engine::Routine Sink();
  // The map part, or the goods' own object when they float alone.
  engine::GameObject& MapPart() const;
  ResourceController* Resource();
};

}  // namespace game
