// TreasureCrossController: the X on an island. The captain digs there; a chest rises, and a panel
// over it offers the day's treasure, or that treasure multiplied for watching a rewarded
// advertisement; the chest then bursts into coins that fly to the captain.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/economy/DoubloonController.h"

namespace game {

class BaseUnit;
class CanvasVisibilityController;
class InteractionCanvasController;
class PlayerCollisionSignaller;
class PlayerController;
class PlayerUnit;
class RewardedButton;

class TreasureCrossController : public engine::Component {
  ENGINE_COMPONENT(TreasureCrossController)

 public:
  // How long the dig takes when no animation tells when the spade comes out.
  static constexpr float kDigSeconds = 1.25f;
  // From the start of the dig-out to the chest standing open for the claim.
  static constexpr float kChestRiseSeconds = 1.5f;
  static constexpr float kChestRiseHeight = 5;
  static constexpr int kChestSpins = 4;
  static constexpr float kLidOpenSeconds = 0.5f;
  static constexpr float kLidOpenAngle = -135;
  static constexpr float kCopyLingerSeconds = 1;
  // The claim panel shows while the captain stands closer to the cross than this, across the ground.
  static constexpr float kPanelShowDistance = 5;
  // Coins land within this radius of the cross, this high above it, after one hop this high.
  static constexpr float kCoinScatterRadius = 5;
  static constexpr float kCoinLandingHeight = 1;
  static constexpr float kCoinJumpPower = 5;
  static constexpr float kCoinMinJumpSeconds = 0.75f;
  static constexpr float kCoinMaxJumpSeconds = 1.0f;
  // The claim panel keeps clear of the captain from his feet to this far above them.
  static constexpr float kCaptainClearHeight = 2.1f;

  engine::Ref<engine::ui::Text> regularText;
  engine::Ref<engine::ui::Text> rewardedText;
  // The claim panel's plain button; its click claims the regular amount.
  engine::Ref<engine::ui::Button> regularClaimButton;
  // Height above the cross at which the claim panel floats.
  float canvasOffset = 0;
  // The claim panel; inactive until the chest has risen.
  engine::Ref<engine::GameObject> canvasCradle;
  engine::Ref<CanvasVisibilityController> canvasVisibility;
  // Moved over the cross as the main camera sees it (by a WorldPointFollower on it, set up from
  // here), kept on the screen and clear of the captain.
  engine::Ref<engine::ui::RectTransform> panelHolder;
  // Doubloons of a regular claim, set from the day when the chest is dug out.
  int regularClaimCount = 0;
  int rewardedMultiplier = 1;
  // A rewarded claim pays at most this many regular ones.
  static constexpr int kMaxRewardedMultiplier = 100;
  engine::Ref<engine::Transform> coinSpawnPoint;
  engine::Ref<DoubloonController> doubloonPrefab;
  engine::Ref<engine::GameObject> chest;
  engine::Ref<engine::GameObject> hole;
  engine::Ref<engine::GameObject> cross;
  engine::Ref<engine::Transform> chestLid;
  engine::Ref<engine::ParticleSystem> sparkleExplosion;
  engine::Ref<engine::ParticleSystem> dustEffect;

  bool chestSpawned = false;
  bool treasureTaken = false;
  // The first rewarded button on the object or below it, inactive ones included, taken when created.
  engine::Ref<RewardedButton> rewardedButton;
  // The captain-contact volume on the same object.
  engine::Ref<PlayerCollisionSignaller> playerCollision;
  // The dig prompt, taken when first started.
  engine::Ref<InteractionCanvasController> interaction;
  // Doubloons per coin.
  int divider = 25;

  void Fields(engine::FieldVisitor& v) override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  // A cross that goes away while the captain digs lets him go.
  void OnDisable() override;
  void OnDestroy() override;

  // The regular claim button's click.
  void OnTapRegularClaim();
  // Only a finished advertisement pays, the regular claim multiplied; otherwise the regular claim
  // stays on offer.
  void OnRewardedResult(engine::RewardedResult result);
  // Opens the chest and throws out amount / divider coins; a treasure pays out once.
  void SpawnTreasure(int amount);
  // The dig prompt's test: a live, standing captain and a chest still buried.
  bool IsValid() const;
  // The dig prompt's action.
  void OnTapInteraction();

  bool IsDigging() const { return digging_; }
  // Doubloons of a regular claim on `day`.
  static int RegularClaimForDay(int day);

 private:
  void OnPlayerEntered();
  void OnPlayerExited();
  void OnCaptainDamaged(BaseUnit& unit, float damage, engine::Vec3 origin);
  void OnDigComplete();
  // Gives the captain back his legs and stops hearing his damage and his dig.
  void ReleaseCaptain();
  void HidePrompt();
  void PlayDust();
  engine::Routine ChestSpawnRoutine();

  bool digging_ = false;
  engine::Ref<PlayerController> digger_;
  engine::Ref<PlayerUnit> diggerUnit_;
};

}  // namespace game
