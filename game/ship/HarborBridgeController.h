// HarborBridgeController: the gangways between the quay and the deck, one set per ship type;
// only the set of the moored ship's type is put out.
#pragma once

#include <vector>

#include "game/core/MonoSingleton.h"
#include "game/ship/ShipBridge.h"

namespace game {

class HarborBridgeController : public MonoSingleton<HarborBridgeController> {
  ENGINE_COMPONENT(HarborBridgeController)

 public:
  // Every bridge among the descendants, inactive ones included, taken when created.
  std::vector<engine::Ref<ShipBridge>> bridges;

  void Awake() override;
  // No bridge is out until a ship has moored.
  void Start() override { RetractBridge(); }

  void RetractBridge();
  // Puts out the bridges of that type; the others stay as they are.
  void ExtendBridge(ShipType shipType);
};

}  // namespace game
