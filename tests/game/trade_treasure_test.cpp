// The harbor's trade stall and the islands' treasure crosses, in scenes built here on the shipped
// counters and prompts: trades that pay only in full, the button that follows the goods, the dig
// that holds the captain until the spade is out (or he is hit, or the cross goes), the chest that
// rises with the day's treasure, claims paid once in coins that fly to the captain, and the fading
// panel they sit on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/GameSetup.h"
#include "game/activities/InteractionCanvasController.h"
#include "game/activities/InteractionCanvasManager.h"
#include "game/activities/TreasureCrossController.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/MealContainer.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/TradeAreaController.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerCollisionSignaller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerUnit.h"
#include "game/services/AdsManager.h"
#include "game/ui/CanvasVisibilityController.h"
#include "game/upgrades/RewardedButton.h"
#include "game/util/Pool.h"
#include "game/util/PoolRecipe.h"
#include "game/util/PoolingManager.h"
#include "game/util/StandardPoolable.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;
using Type = ResourceController::ResourceType;

namespace {

// The portrait screen of the tests below. The fixture gives this size to both the camera and the
// event system, so that touch points and laid-out rectangles are measured in the same pixels.
constexpr int kWidth = 1080, kHeight = 1920;
// A power of two, which a float holds exactly, so adding up physics steps of this length brings in
// no rounding error.
constexpr float kDtf = 1.0f / 64.0f;
// The cross stands about 24.7 units from where the treasure tests first put the captain, (-20, 0,
// 0), so he starts well outside both the dig volume and the reach of the claim panel.
const Vec3 kCrossAt{4, 0, 6};

// The captain's dig clip: counts what it is asked to play and, while it relays its events, raises
// the spade-out event when the test says so.
class DigAnimation : public Component, public CharacterAnimation {
  ENGINE_COMPONENT(DigAnimation)

 public:
  // Cleared, this makes DigCompleteEvent return null, as for a captain whose animation has no
  // spade-out event; the dig must then end by its own timing.
  bool relaysEvents = true;
  // Raised by hand from the tests. No clip runs here, so a relayed dig lasts until a test raises
  // this or ends the dig in another way.
  Event<> digComplete;
  int digs = 0;
  int returns = 0;

  void TriggerDigAnimation() override { ++digs; }
  void ReturnToMovementAnimation() override { ++returns; }
  // The pointer leads into this component, so it is good only while the component lives. One test
  // destroys the component in the middle of a dig for that reason.
  Event<>* DigCompleteEvent() override { return relaysEvents ? &digComplete : nullptr; }
};

// A captain who stays where the test puts him: no ship to spawn on.
class StillCaptain : public PlayerController {
  ENGINE_COMPONENT(StillCaptain)

 public:
  Transform* PlayerSpawnPoint() const override { return nullptr; }
};

// The ground both halves of the file stand on: a camera, a screen canvas, the counters and prompts
// loaded from the shipped prefabs, and a captain built on demand. Derived fixtures add the stall
// or the cross and drive them by moving the captain and tapping with the finger.
class EconomyFixture : public gametest::GameFixture {
 protected:
  // The camera's screen size is static and outlives a test, so the size found here is kept and the
  // destructor puts it back. Without that, later tests in the same process would run on this
  // portrait screen.
  EconomyFixture() : width_(Camera::pixelWidth()), height_(Camera::pixelHeight()) {
    engine.time().fixedDeltaTime = kDtf;
    Camera::SetScreenSize(kWidth, kHeight);
    ui::EventSystem::Current().SetScreenSize({kWidth, kHeight});
    RegisterEngineComponents(registry_);
    RegisterGameComponents(registry_);
    // The context is declared after the registry it is built on, so it is destroyed first. Keep
    // the two members in that order.
    ctx_ = std::make_unique<LoadContext>(BROADSIDE_CONTENT_DIR, registry_);

    camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->gameObject().tag = "MainCamera";
    // As high as it is far back, which with the 45 degree pitch aims the camera at the origin and
    // keeps the stall and the cross in view for taps.
    camera->transform().SetPosition({0, 20, -20});
    camera->transform().SetRotation(Euler(45, 0, 0));
    screen = &GameObject::Create("Canvas")->AddComponent<ui::Canvas>()->transform();

    GameObject* hud = Load("prefabs/hud_counters.json");
    // When the prefab fails to load, Load has already reported it and both counters stay null.
    // That is why tests that use them begin with an ASSERT on the pointers.
    doubloons = hud ? hud->GetComponent<ResourceManager>()->GetController(Type::Doubloon) : nullptr;
    goods = hud ? hud->GetComponent<ResourceManager>()->GetController(Type::TradeGoods) : nullptr;
    Load("prefabs/interaction_canvas.json");
  }
  ~EconomyFixture() override { Camera::SetScreenSize(width_, height_); }

  GameObject* Load(const char* prefab) {
    // Capturing starts before the load, so that a failure can show the last line logged during it
    // as the reason.
    LogCapture cap;
    GameObject* original = LoadPrefab(prefab, *ctx_);
    EXPECT_NE(original, nullptr) << prefab << ": " << (cap.Lines().empty() ? "" : cap.Lines().back());
    if (!original) return nullptr;
    // The loaded object serves as the original and what the tests use is a copy of it under the
    // screen canvas. The copy is switched on explicitly, so it does not depend on the state the
    // original was left in.
    GameObject* copy = Instantiate(*original, screen);
    copy->SetActive(true);
    return copy;
  }

  // The captain with his body, his legs, his hit points and, when asked, his dig clip.
  void BuildCaptain(const Vec3& at, bool withAnimation) {
    GameObject* go = GameObject::Create("Captain");
    // Inactive until the components are all in place, so that start-up code which looks for its
    // neighbours on the same object finds them whatever the order they were added in. The stall
    // and the cross are built the same way.
    go->SetActive(false);
    go->transform().SetPosition(at);
    auto* body = go->AddComponent<Rigidbody>();
    // Kinematic and without gravity, he neither falls nor drifts between steps: there is no ground
    // in these scenes, and the tests rely on him staying where MoveCaptain put him.
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<CapsuleCollider>()->height = 1.8f;
    // Without the clip the member stays null, so tests may touch it only when the captain was
    // built with one, as the treasure tests do.
    if (withAnimation) animation = go->AddComponent<DigAnimation>();
    mover = go->AddComponent<AgentMover>();
    agent = go->AddComponent<NavMeshAgent>();
    unit = go->AddComponent<PlayerUnit>();
    captain = go->AddComponent<StillCaptain>();
    go->SetActive(true);
  }
  // A jump, not a walk: volumes notice the new place when the engine next steps, so callers step
  // or run afterwards before they check.
  void MoveCaptain(const Vec3& to) { captain->transform().SetPosition(to); }

  ResourceController* doubloons = nullptr;
  ResourceController* goods = nullptr;
  Camera* camera = nullptr;
  Transform* screen = nullptr;
  DigAnimation* animation = nullptr;
  AgentMover* mover = nullptr;
  NavMeshAgent* agent = nullptr;
  PlayerUnit* unit = nullptr;
  StillCaptain* captain = nullptr;
  testtouch::Finger finger{engine, kDt};

 private:
  int width_, height_;
  ComponentRegistry registry_;
  std::unique_ptr<LoadContext> ctx_;
};

// ---- Trade area ----

class TradeAreaTest : public EconomyFixture {
 protected:
  // One trade takes 10 goods and pays 30 doubloons. The two values differ so that a mix-up of the
  // labels or of the counters would show.
  static constexpr int kGoods = 10;
  static constexpr int kPay = 30;

  TradeAreaTest() {
    BuildCaptain({0, 0, 0}, false);
    GameObject* stall = GameObject::Create("TradeArea");
    stall->SetActive(false);
    GameObject* panel = GameObject::Create("Panel", screen);
    panel->AddComponent<ui::RectTransform>();
    doubloonLabel = GameObject::Create("Doubloons", &panel->transform())->AddComponent<ui::Text>();
    goodsLabel = GameObject::Create("Goods", &panel->transform())->AddComponent<ui::Text>();
    // The stall's board: a screen canvas below the others with the SELL button on it.
    GameObject* board = GameObject::Create("Board", &stall->transform());
    board->AddComponent<ui::Canvas>()->sortingOrder = -1;
    GameObject* buttonGo = GameObject::Create("SellButton", &board->transform());
    auto* box = buttonGo->AddComponent<ui::RectTransform>();
    box->anchoredPosition = {0, -400};
    box->sizeDelta = {240, 84};
    buttonGo->AddComponent<ui::Image>();
    buttonGo->SetActive(false);  // found even while hidden
    button = buttonGo->AddComponent<ui::Button>();
    trade = stall->AddComponent<TradeAreaController>();
    trade->doubloonValue = kPay;
    trade->tradeGoodsValue = kGoods;
    trade->doubloonText = doubloonLabel;
    trade->tradeGoodsText = goodsLabel;
    // The button is never handed to the controller. It must find the button below itself as it is
    // switched on, while the button's object is still hidden, which is why the button is shown
    // only after this line.
    stall->SetActive(true);
    buttonGo->SetActive(true);  // and shown for the captain to press
    engine.Step(kDt);
  }

  // A finger on the SELL button, which fails the test when a player could not press it.
  void TapSell() { ASSERT_TRUE(finger.TapElement(button->gameObject())); }

  // Adds up the "level" of the published events with this name since the test began: two trades of
  // 30 give 60. The events pile up, so a test that trades in a loop compares the sum before and
  // after.
  int Earned(const char* name) const {
    int sum = 0;
    for (const auto& c : NamedEvents("publisher", "event", name)) sum += c.params["level"].get<int>();
    return sum;
  }

  ui::Text* doubloonLabel = nullptr;
  ui::Text* goodsLabel = nullptr;
  ui::Button* button = nullptr;
  TradeAreaController* trade = nullptr;
};

// Follows 25 goods through two trades, 25 to 15 to 5, and then a third tap that cannot pay. The
// goods leave at the tap, while the 60 doubloons arrive after the flight.
TEST_F(TradeAreaTest, ItShowsItsValuesAndTradesGoodsForDoubloonsThatFlyToTheCounter) {
  ASSERT_TRUE(doubloons && goods);
  EXPECT_EQ(doubloonLabel->text, "30");
  EXPECT_EQ(goodsLabel->text, "10");
  EXPECT_EQ(trade->button.Get(), button);
  EXPECT_EQ(trade->doubloonResource.Get(), doubloons);
  EXPECT_EQ(trade->lootResource.Get(), goods);
  EXPECT_FALSE(button->interactable) << "no goods yet";

  // The check follows with no frame between, so the button has to react to the counter's change
  // itself and not to a poll in the next update.
  goods->SetResource(25);
  EXPECT_TRUE(button->interactable);
  TapSell();
  EXPECT_EQ(goods->GetResource(), 15);
  EXPECT_EQ(doubloons->GetResource(), 0) << "the doubloons fly to the counter first";
  EXPECT_TRUE(button->interactable);
  TapSell();
  EXPECT_EQ(goods->GetResource(), 5);
  EXPECT_FALSE(button->interactable);
  // The delay and the flight of the last trade, with two frames to spare for the arrival to be
  // counted.
  engine.RunFor(ResourceController::kFlyDelay + ResourceController::kFlyDuration + 2 * kDt, kDt);
  EXPECT_EQ(doubloons->GetResource(), 2 * kPay);
  EXPECT_EQ(Earned("Doubloon_earned"), 2 * kPay);

  TapSell();  // too few goods: nothing but a refresh
  // Long enough for a payment wrongly set off by the tap to land and be seen, since doubloons on
  // their way are not yet in the counter.
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(goods->GetResource(), 5);
  EXPECT_EQ(doubloons->GetResource(), 2 * kPay);
  EXPECT_FALSE(button->interactable);
}

TEST_F(TradeAreaTest, TheButtonTurnsInteractableInTheFrameTheGoodsReachOneTrade) {
  ASSERT_TRUE(goods);
  // Seven goods, three short of a trade, so that the gain below brings the count to exactly ten
  // and tests the boundary itself.
  goods->SetResource(kGoods - 3);
  EXPECT_FALSE(button->interactable);
  goods->AddResource(3, Vec3(0));  // a flying gain: it counts when the icon arrives
  bool reached = false;
  // The bound of 64 frames keeps the test from hanging if the icon never arrives; the ASSERT after
  // the loop then reports it.
  for (int frame = 0; frame < 64 && !reached; ++frame) {
    engine.Step(kDt);
    reached = goods->GetResource() >= kGoods;
    // Comparing the two in each frame catches both errors: a button that turns on while the icon
    // still flies, and one that lags a frame behind the count.
    EXPECT_EQ(button->interactable, reached) << "frame " << frame;
  }
  ASSERT_TRUE(reached);
  goods->SpendResource(1);
  EXPECT_FALSE(button->interactable) << "one short again";
}

// A doubloon counter with a capacity refuses a trade that would pass it; then no goods are spent.
TEST_F(TradeAreaTest, ATradeTheDoubloonCapacityRefusesSpendsNoGoods) {
  ASSERT_TRUE(doubloons && goods);
  // The counter's usual refusal pop-up, as the goods counter has one.
  GameObject* popup = GameObject::Create("MaxPopup", &doubloons->transform());
  popup->AddComponent<ui::RectTransform>();
  popup->AddComponent<ui::Image>();
  popup->SetActive(false);
  // The controller gets the hidden original; a refusal shows a copy of it, which is what the count
  // below looks for.
  doubloons->maxImage = popup->GetComponent<ui::Image>();
  doubloons->hasMax = true;
  doubloons->maximumCapacity = 100;
  // Counts the pop-ups now showing by the name they share with the original, less one for the
  // original itself. It gives 0 at rest and 1 after a refusal, and depends on the copies keeping
  // the name unchanged.
  auto popups = [&] {
    int n = 0;
    for (Transform* child : doubloons->transform().children()) n += child->gameObject().name == "MaxPopup";
    return n - 1;
  };

  // The edge of a capacity of 100 with a pay of 30: 70 + 30 = 100 just fits, 71 + 30 = 101 is one
  // too many, and a full counter has no room at all.
  struct Case {
    int doubloonsBefore;
    bool paid;
  } cases[] = {{70, true}, {71, false}, {100, false}};
  for (const Case& c : cases) {
    doubloons->SetResource(c.doubloonsBefore);
    goods->SetResource(kGoods);
    const int earnedBefore = Earned("Doubloon_earned");
    TapSell();
    EXPECT_EQ(goods->GetResource(), c.paid ? 0 : kGoods) << c.doubloonsBefore;
    EXPECT_EQ(popups(), c.paid ? 0 : 1) << c.doubloonsBefore;
    EXPECT_EQ(button->interactable, !c.paid) << "the goods are still there to sell later";
    // Covers both outcomes, the flight of paid doubloons and the fade of a refusal's pop-up, so
    // the checks after it see a settled state and the next case starts from one.
    engine.RunFor(1.5, kDt);
    EXPECT_EQ(doubloons->GetResource(), c.doubloonsBefore + (c.paid ? kPay : 0)) << c.doubloonsBefore;
    EXPECT_EQ(Earned("Doubloon_earned") - earnedBefore, c.paid ? kPay : 0);
    EXPECT_EQ(popups(), 0) << "the pop-up goes after its fade";
  }
}

TEST_F(TradeAreaTest, WithoutCountersATapDoesNothing) {
  // Only the doubloon counter goes. The goods counter stays and is filled to one trade below, so a
  // refusal can come only from the missing place to pay into.
  Destroy(&doubloons->gameObject());
  // Destruction takes effect as the engine steps, so the tap has to wait for this frame to meet a
  // stall whose counter is really gone.
  engine.Step(kDt);
  goods->SetResource(kGoods);
  TapSell();
  EXPECT_EQ(goods->GetResource(), kGoods) << "no counter to pay into: nothing is spent";
}

// ---- Treasure cross ----

class TreasureTest : public EconomyFixture {
 protected:
  // Day one's regular claim is 125, so the rewarded one has to read and pay 375.
  static constexpr int kMultiplier = 3;

  // The stored number is voyages behind the captain, so 0 stands for day 1 and a claim of 125. It
  // is set in the constructor, before SetUp builds the cross.
  TreasureTest() { Prefs::SetInt("vm_cumulativeVoyages", 0); }

  void SetUp() override {
    ads = GameObject::Create("Ads")->AddComponent<AdsManager>();
    ads->Initialize(nullptr);
    BuildCaptain({-20, 0, 0}, true);
    // An inactive original for the thrown coins. It lies outside the island, so Coins() does not
    // count it, and the copies have to be switched on by whoever throws them.
    coinPrefab = GameObject::Create("CoinPrefab");
    coinPrefab->SetActive(false);
    coinPrefab->AddComponent<SphereCollider>()->isTrigger = true;
    coinPrefab->AddComponent<DoubloonController>()->collectableType = Type::Doubloon;
    // Parent of the cross and the place where thrown coins are looked for. Destroying it takes the
    // cross along, as when an island goes away.
    island = GameObject::Create("Island");
    BuildCross();
    engine.Run(2, kDt);
  }

  // Builds a complete buried cross and points the fixture's members at it. A cross can be dug out
  // only once, so tests with several cases destroy the old one, step, and call this again;
  // pointers to the old parts that were kept elsewhere are then stale.
  void BuildCross() {
    GameObject* go = GameObject::Create("TreasureCross", &island->transform());
    go->SetActive(false);
    go->transform().SetPosition(kCrossAt);
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<BoxCollider>()->isTrigger = true;
    // Not handed to the controller below, and neither is the rewarded button: it must find both on
    // its own, and the first treasure test checks that it did.
    signaller = go->AddComponent<PlayerCollisionSignaller>();
    auto child = [&](const char* name, Transform* parent) { return GameObject::Create(name, parent); };
    crossMark = child("Cross", &go->transform());
    hole = child("Hole", &go->transform());
    chest = child("Chest", &go->transform());
    lid = &child("Lid", &chest->transform())->transform();
    Transform* spawn = &child("CoinSpawn", &go->transform())->transform();
    spawn->SetLocalPosition({0, 1, 0});
    dust = child("Dust", &go->transform())->AddComponent<ParticleSystem>();
    // Neither effect may start by itself, or the later isPlaying checks would pass without a dig
    // or a claim.
    dust->playOnAwake = false;
    sparkle = child("Sparkle", &go->transform())->AddComponent<ParticleSystem>();
    sparkle->playOnAwake = false;

    // The claim panel: its own screen canvas that fades, a holder placed over the cross, and the
    // two claim buttons with their labels.
    panel = child("ClaimCanvas", &go->transform());
    panel->AddComponent<ui::Canvas>();
    panel->AddComponent<ui::CanvasGroup>();
    fade = panel->AddComponent<CanvasVisibilityController>();
    // Set before the object is switched on, so the panel begins at zero alpha and does not flash
    // up at the moment the chest has risen.
    fade->startHidden = true;
    GameObject* holderGo = child("PanelHolder", &panel->transform());
    holder = holderGo->AddComponent<ui::RectTransform>();
    holder->sizeDelta = {400, 300};
    // The regular claim fills the holder's left side, the rewarded one its right.
    GameObject* regularGo = child("Regular", &holderGo->transform());
    auto* regularBox = regularGo->AddComponent<ui::RectTransform>();
    regularBox->anchorMin = {0, 0};
    regularBox->anchorMax = {0, 1};
    regularBox->pivot = {0, 0.5f};
    // With the anchors stretched from bottom to top, a height of 0 means the holder's full 300.
    // Two buttons 180 wide in a holder of 400 leave a gap of 40, so a tap on the centre of one
    // cannot fall on the other.
    regularBox->sizeDelta = {180, 0};
    regularGo->AddComponent<ui::Image>();
    regularButton = regularGo->AddComponent<ui::Button>();
    regularText = child("Label", &regularGo->transform())->AddComponent<ui::Text>();
    GameObject* rewardedGo = child("Rewarded", &holderGo->transform());
    auto* rewardedBox = rewardedGo->AddComponent<ui::RectTransform>();
    rewardedBox->anchorMin = {1, 0};
    rewardedBox->anchorMax = {1, 1};
    rewardedBox->pivot = {1, 0.5f};
    rewardedBox->sizeDelta = {180, 0};
    rewardedGo->AddComponent<ui::Image>();
    rewardedGo->AddComponent<ui::Button>();
    rewarded = rewardedGo->AddComponent<RewardedButton>();
    rewardedText = child("Label", &rewardedGo->transform())->AddComponent<ui::Text>();

    treasure = go->AddComponent<TreasureCrossController>();
    treasure->regularText = regularText;
    treasure->rewardedText = rewardedText;
    treasure->regularClaimButton = regularButton;
    // Two units above the cross; the test of the floating panel works out the expected screen
    // point with the same height.
    treasure->canvasOffset = 2;
    treasure->canvasCradle = panel;
    treasure->canvasVisibility = fade;
    treasure->panelHolder = holder;
    treasure->rewardedMultiplier = kMultiplier;
    treasure->coinSpawnPoint = spawn;
    treasure->doubloonPrefab = coinPrefab->GetComponent<DoubloonController>();
    treasure->chest = chest;
    treasure->hole = hole;
    treasure->cross = crossMark;
    treasure->chestLid = lid;
    treasure->sparkleExplosion = sparkle;
    treasure->dustEffect = dust;
    // Switched on last, when each reference and number is set, since the controller prepares its
    // parts and finds its neighbours from here on.
    go->SetActive(true);
  }

  // The prompt belongs to the manager's canvas and is lent to the cross, so it outlives the cross
  // and can still be asked after the cross is destroyed.
  InteractionCanvasController* DigPrompt() const {
    return InteractionCanvasManager::instance->GetInteraction(InteractionCanvasManager::InteractionType::Dig);
  }
  // The captain walks onto the cross and the dig prompt fades in.
  void WalkOntoCross() {
    MoveCaptain(kCrossAt);
    // Half a second covers the captain's entry being noticed and the prompt's fade, after which
    // its button can be pressed.
    engine.RunFor(0.5, kDt);
  }
  // Held and Free are not opposites: with only one of the mover and the agent switched on, both
  // are false. A release that forgets one of the two therefore fails the tests.
  bool Held() const { return !mover->enabled() && !agent->enabled(); }
  bool Free() const { return mover->enabled() && agent->enabled(); }

  // A tap on the dig prompt once it has faded in.
  void TapDig() { ASSERT_TRUE(finger.TapWhenPressable(DigPrompt()->button->gameObject())); }
  // A tap where the dig prompt's button lies, for a dig that must be refused.
  void TapWhereDigIs() { ASSERT_TRUE(finger.TapCentreOf(DigPrompt()->button->gameObject())); }

  // Dug out by the prompt, the captain back where he stood, and risen: the claim panel up.
  void DigOut() {
    // The captain returns to where he stood before the chest has risen, so the panel comes up with
    // him out of reach unless a test had placed him near. The cross must still be buried, and the
    // animation must relay its event, or the dig does not end here.
    const Vec3 stood = captain->transform().position();
    WalkOntoCross();
    TapDig();
    ASSERT_TRUE(treasure->IsDigging());
    animation->digComplete.Raise();
    MoveCaptain(stood);
    // One frame past the rise, so that the panel is up when this returns.
    engine.RunFor(TreasureCrossController::kChestRiseSeconds + kDt, kDt);
  }

  std::vector<DoubloonController*> Coins() const {
    // Looks through inactive objects too, so a coin that was merely switched off still counts. An
    // empty result means the coins are gone from the island, destroyed or back in their pool.
    std::vector<DoubloonController*> coins;
    island->GetComponentsInChildren(coins, true);
    return coins;
  }
  // A tap on the rewarded claim, the ad stand-in answering `result`.
  void Rewarded(RewardedResult result) {
    // The answer is chosen before the tap because the tap asks for it; the four frames after the
    // tap leave time for it to come back.
    services->Config().rewardedResult = result;
    ASSERT_TRUE(finger.TapElement(rewarded->gameObject()));
    engine.Run(4, kDt);
  }
  void TapRegular() { ASSERT_TRUE(finger.TapElement(regularButton->gameObject())); }

  AdsManager* ads = nullptr;
  GameObject* coinPrefab = nullptr;
  GameObject* island = nullptr;
  PlayerCollisionSignaller* signaller = nullptr;
  GameObject* crossMark = nullptr;
  GameObject* hole = nullptr;
  GameObject* chest = nullptr;
  Transform* lid = nullptr;
  ParticleSystem* dust = nullptr;
  ParticleSystem* sparkle = nullptr;
  GameObject* panel = nullptr;
  CanvasVisibilityController* fade = nullptr;
  ui::RectTransform* holder = nullptr;
  ui::Button* regularButton = nullptr;
  ui::Text* regularText = nullptr;
  RewardedButton* rewarded = nullptr;
  ui::Text* rewardedText = nullptr;
  TreasureCrossController* treasure = nullptr;
};

TEST_F(TreasureTest, BuriedItShowsTheCrossAndOffersTheDigOnlyToAStandingCaptainOnIt) {
  EXPECT_TRUE(crossMark->activeSelf());
  EXPECT_FALSE(chest->activeSelf());
  EXPECT_FALSE(hole->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(treasure->rewardedButton.Get(), rewarded);
  EXPECT_EQ(treasure->playerCollision.Get(), signaller);
  ASSERT_EQ(treasure->interaction.Get(), DigPrompt());
  EXPECT_EQ(treasure->divider, 25);
  EXPECT_FALSE(DigPrompt()->isShown);

  WalkOntoCross();
  ASSERT_TRUE(DigPrompt()->isShown);
  EXPECT_EQ(DigPrompt()->lender(), treasure);
  EXPECT_TRUE(DigPrompt()->IsActionAllowed());
  // Set directly rather than by damage, so that the prompt's rule is tested without a knock-back
  // moving him off the cross.
  unit->isDead = true;
  EXPECT_FALSE(DigPrompt()->IsActionAllowed()) << "a fallen captain cannot dig";
  unit->isDead = false;

  MoveCaptain({-20, 0, 0});
  // One frame is enough: isShown turns with the leaving itself and does not wait for the prompt to
  // fade.
  engine.Step(kDt);
  EXPECT_FALSE(DigPrompt()->isShown);
}

TEST_F(TreasureTest, TheDigHoldsTheCaptainUntilTheSpadeIsOutThenTheChestRisesAndThePanelShows) {
  WalkOntoCross();
  TapDig();
  EXPECT_TRUE(treasure->IsDigging());
  EXPECT_TRUE(Held());
  EXPECT_EQ(animation->digs, 1);
  EXPECT_FALSE(DigPrompt()->IsActionAllowed()) << "no second dig while digging";
  // The prompt refuses the action now, and a helper that waits for a pressable button would fail.
  // This one taps the spot regardless, and the count of digs shows that nothing came of it.
  TapWhereDigIs();
  EXPECT_EQ(animation->digs, 1);
  engine.RunFor(3.0, kDt);
  EXPECT_TRUE(Held()) << "the clip tells when the spade is out, not a timer";
  EXPECT_FALSE(treasure->chestSpawned);

  // The checks from here to the start of the rise run without a frame between, so release, effects
  // and the swap to the rising copy all have to happen inside this call.
  animation->digComplete.Raise();
  EXPECT_TRUE(Free());
  EXPECT_EQ(animation->returns, 1);
  EXPECT_TRUE(treasure->chestSpawned);
  EXPECT_FALSE(DigPrompt()->isShown);
  EXPECT_TRUE(dust->isPlaying());
  EXPECT_FALSE(crossMark->activeSelf());
  EXPECT_TRUE(hole->activeSelf());
  EXPECT_FALSE(chest->activeSelf()) << "a copy rises first";
  // A Ref turns false once its object is destroyed, which the end of the test checks. A plain
  // pointer would be left dangling there.
  Ref<GameObject> rising;
  // The copy is the sibling whose name begins with "Chest" and that is not the chest itself.
  // Renaming either would break this search.
  for (Transform* t : chest->transform().parent()->children())
    if (&t->gameObject() != chest && t->gameObject().name.rfind("Chest", 0) == 0) rising = &t->gameObject();
  ASSERT_TRUE(rising);
  EXPECT_TRUE(rising->activeSelf());

  const float startY = rising->transform().position().y;
  float highest = startY;
  double t = 0;
  // Stops one frame short of the rise so that the next step is the one to show the panel: 1.5 s is
  // 96 frames, and the loop takes 95 of them. The small tolerance keeps rounding in the sum from
  // adding a frame.
  while (t + kDt < TreasureCrossController::kChestRiseSeconds - 1e-6) {
    engine.Step(kDt);
    t += kDt;
    highest = std::max(highest, rising->transform().position().y);
    ASSERT_FALSE(panel->activeSelf()) << "at " << t << " s";
  }
  // The peak is compared, not the last height, so the copy may come down again before the swap.
  // The tolerance allows for a top that falls between two frames.
  EXPECT_NEAR(highest, startY + TreasureCrossController::kChestRiseHeight, 0.2f);
  engine.Step(kDt);
  EXPECT_TRUE(panel->activeSelf()) << "the panel comes up 1.5 s after the dig";
  EXPECT_TRUE(chest->activeSelf());
  EXPECT_FALSE(rising->activeSelf());
  EXPECT_EQ(treasure->regularClaimCount, 125);
  EXPECT_EQ(regularText->text, "<br>125 <sprite=\"doubloon\">");
  EXPECT_EQ(rewardedText->text, "<br>375 <sprite=\"doubloon\">") << "the rewarded claim says what it pays";
  engine.RunFor(1.0 + kDt, kDt);
  EXPECT_FALSE(rising) << "the copy is gone a second later";

  WalkOntoCross();
  EXPECT_FALSE(DigPrompt()->isShown) << "a dug-out cross offers no dig";
}

// The captain's hit ends the dig at once; the chest stays buried and he can dig again.
TEST_F(TreasureTest, DamageWhileDiggingReleasesTheCaptainAndTheDigCanBeRetried) {
  WalkOntoCross();
  TapDig();
  ASSERT_TRUE(Held());
  unit->TakeDamage(10, kCrossAt + Vec3(1, 0, 0));
  EXPECT_FALSE(treasure->IsDigging());
  EXPECT_TRUE(Free());
  EXPECT_EQ(animation->returns, 1);
  // Raised after the release on purpose: a listener left behind by the broken-off dig would bring
  // the chest up for a captain who is no longer digging.
  animation->digComplete.Raise();
  EXPECT_FALSE(treasure->chestSpawned) << "the released dig no longer hears the spade";
  engine.RunFor(2.0, kDt);
  EXPECT_FALSE(treasure->chestSpawned);
  EXPECT_TRUE(DigPrompt()->isShown);

  MoveCaptain(kCrossAt);  // back from the knock-back
  engine.RunFor(1.0, kDt);
  ASSERT_TRUE(DigPrompt()->IsActionAllowed());
  TapDig();
  EXPECT_EQ(animation->digs, 2);
  EXPECT_TRUE(Held());
  unit->TakeDamage(1, kCrossAt);  // the second dig ends the same way
  EXPECT_TRUE(Free());
  TapDig();
  animation->digComplete.Raise();
  EXPECT_TRUE(treasure->chestSpawned);
  EXPECT_TRUE(Free());
  // One return for each dig that ended, two by a hit and one by the spade. A larger number would
  // mean that a dig was ended twice.
  EXPECT_EQ(animation->returns, 3);
}

TEST_F(TreasureTest, WithoutAnAnimationToTellTheSpadeIsOutTheDigTimesItself) {
  animation->relaysEvents = false;
  WalkOntoCross();
  TapDig();
  ASSERT_TRUE(Held());
  // Two frames before the time he must still be held, and the three frames after it reach one
  // frame past the time. This pins the length of the dig from both sides.
  engine.RunFor(TreasureCrossController::kDigSeconds - 2 * kDt, kDt);
  EXPECT_TRUE(Held());
  EXPECT_FALSE(treasure->chestSpawned);
  engine.RunFor(3 * kDt, kDt);
  EXPECT_TRUE(treasure->chestSpawned);
  EXPECT_TRUE(Free());
}

// An animation that goes away in the middle of a dig cannot raise its event any more.
TEST_F(TreasureTest, AnAnimationGoneMidDigLeavesTheDigToTimeItself) {
  WalkOntoCross();
  TapDig();
  // Only the component goes; the captain stays on the cross, held. The dig was waiting for an
  // event that can no longer come and has to fall back on its time, or he would be held for good.
  Destroy(animation);
  animation = nullptr;
  engine.RunFor(TreasureCrossController::kDigSeconds + 2 * kDt, kDt);
  EXPECT_TRUE(treasure->chestSpawned);
  EXPECT_TRUE(Free());
}

TEST_F(TreasureTest, ACrossDestroyedWhileTheCaptainDigsLetsHimGoAndStopsListening) {
  // Other parts may listen to the captain's damage as well, so the count is taken before the dig
  // and the cross must add exactly one and take exactly one away.
  const size_t damageListeners = unit->UnitDamagedEvent.Count();
  WalkOntoCross();
  TapDig();
  ASSERT_TRUE(Held());
  EXPECT_EQ(animation->digComplete.Count(), 1u);
  EXPECT_EQ(unit->UnitDamagedEvent.Count(), damageListeners + 1);
  Destroy(island);
  engine.Step(kDt);
  EXPECT_TRUE(Free());
  EXPECT_EQ(animation->returns, 1);
  EXPECT_EQ(animation->digComplete.Count(), 0u);
  EXPECT_EQ(unit->UnitDamagedEvent.Count(), damageListeners);
  // With the cross gone, a listener left on either event would be called for a destroyed object.
  // Raising both shows that nothing answers and that the captain stays free.
  animation->digComplete.Raise();
  unit->TakeDamage(1, Vec3(0));
  EXPECT_TRUE(Free());
  EXPECT_FALSE(DigPrompt()->isShown);
}

TEST_F(TreasureTest, ACaptainGoneMidDigIsForgotten) {
  WalkOntoCross();
  TapDig();
  // His clip, mover and agent go with him, so the fixture's pointers to them are dead from here on
  // and the checks ask only the cross.
  Destroy(&captain->gameObject());
  engine.Run(2, kDt);
  EXPECT_FALSE(treasure->IsDigging());
  EXPECT_FALSE(treasure->chestSpawned);
}

// The day of the dig sets the regular claim.
TEST_F(TreasureTest, TheRegularClaimFollowsTheDay) {
  // Both ends of each band of days: 125 up to day 5, 200 up to day 10, 450 up to day 15 and 650
  // from day 16, with day 40 to show that the last band has no end within reach.
  struct Case {
    int day, claim;
  } cases[] = {{1, 125}, {5, 125}, {6, 200}, {10, 200}, {11, 450}, {15, 450}, {16, 650}, {40, 650}};
  for (const Case& c : cases) {
    // One less than the day, as the store counts finished voyages. It is written before the new
    // cross is built and dug, so the claim is worked out from it.
    Prefs::SetInt("vm_cumulativeVoyages", c.day - 1);
    Destroy(&treasure->gameObject());
    engine.Step(kDt);
    BuildCross();
    engine.Step(kDt);
    DigOut();
    EXPECT_EQ(treasure->regularClaimCount, c.claim) << "day " << c.day;
    EXPECT_EQ(regularText->text, "<br>" + std::to_string(c.claim) + " <sprite=\"doubloon\">")
        << "day " << c.day;
  }
}

TEST_F(TreasureTest, ThePanelFadesInNearTheCrossAndFloatsOverIt) {
  DigOut();
  ASSERT_TRUE(panel->activeSelf());
  auto* group = panel->GetComponent<ui::CanvasGroup>();
  EXPECT_FALSE(fade->IsShown()) << "the captain is far away";
  EXPECT_EQ(group->alpha, 0.0f);
  // Five units is the reach on the ground. At 4.9 across and 3 up the straight distance is about
  // 5.7, so a check that counted height would keep the panel hidden.
  MoveCaptain(kCrossAt + Vec3(4.9f, 3, 0));  // height does not count
  engine.RunFor(0.5, kDt);
  EXPECT_TRUE(fade->IsShown());
  EXPECT_EQ(group->alpha, 1.0f);
  Vec2 at{0, 0};
  ASSERT_TRUE(holder->LocalToScreen({0, 0}, at));
  // The holder's origin should lie where the camera sees the point two units above the cross, the
  // canvasOffset given in BuildCross, to within half a pixel.
  const Vec3 seen = camera->WorldToScreenPoint(kCrossAt + Vec3(0, 2, 0));
  EXPECT_NEAR(at.x, seen.x, 0.5f);
  EXPECT_NEAR(at.y, seen.y, 0.5f);
  MoveCaptain(kCrossAt + Vec3(0, 0, 5.1f));
  engine.RunFor(0.5, kDt);
  EXPECT_FALSE(fade->IsShown());
  EXPECT_EQ(group->alpha, 0.0f);
}

// A claim of 125 and one of 130 both make five coins of 25: the remainder is dropped.
TEST_F(TreasureTest, AClaimBurstsIntoCoinsOfTheDividerThatFlyToTheCaptainOnceTheyLand) {
  // The third case is below one coin: 24 / 25 gives 0 in whole numbers, so that claim throws
  // nothing.
  struct Case {
    int amount, coins;
  } cases[] = {{125, 5}, {130, 5}, {24, 0}};
  for (const Case& c : cases) {
    Destroy(&treasure->gameObject());
    for (DoubloonController* coin : Coins()) Destroy(&coin->gameObject());
    engine.Step(kDt);
    BuildCross();
    engine.Step(kDt);
    DigOut();
    // Called directly, past the two buttons, so that the amount can be one that no day offers.
    treasure->SpawnTreasure(c.amount);
    std::vector<DoubloonController*> coins = Coins();
    ASSERT_EQ(static_cast<int>(coins.size()), c.coins) << c.amount;
    for (DoubloonController* coin : coins) {
      EXPECT_EQ(coin->amount, 25);
      EXPECT_TRUE(coin->blockCollecting) << "held back while thrown out";
      EXPECT_FALSE(coin->vacuum);
      EXPECT_TRUE(coin->gameObject().activeSelf());
    }
  }
  // The last case threw no coin, yet its claim counts as taken and the sparkle plays: both follow
  // the claim and not the number of coins.
  EXPECT_TRUE(sparkle->isPlaying());
  EXPECT_TRUE(treasure->treasureTaken);
  engine.RunFor(TreasureCrossController::kCoinMaxJumpSeconds + kDt, kDt);
  for (DoubloonController* coin : Coins()) {
    EXPECT_FALSE(coin->blockCollecting) << "landed, it can be picked up";
    EXPECT_TRUE(coin->vacuum) << "and flies to the captain";
  }
  // Angles are read back between 0 and 360, so a lid opened to a negative angle appears as 360
  // plus that angle.
  EXPECT_NEAR(EulerAngles(lid->localRotation()).z, 360 + TreasureCrossController::kLidOpenAngle, 0.5f);
}

TEST_F(TreasureTest, TheRegularClaimButtonPaysOnceAndTheCoinsLandOnTheCounter) {
  DigOut();
  // Two units away is within the panel's reach of five, so the buttons fade in and can be pressed.
  MoveCaptain(kCrossAt + Vec3(2, 0, 0));
  engine.RunFor(0.5, kDt);
  // Both claims pressed with two fingers and let go in the same frame, the regular one first.
  services->Config().rewardedResult = RewardedResult::Finished;
  Vec2 regularAt{0, 0}, rewardedAt{0, 0};
  // Both points are found before either finger goes down, so that a press cannot change where or
  // whether the other button can be pressed.
  ASSERT_TRUE(testtouch::Finger::Pressable(regularButton->gameObject(), &regularAt));
  ASSERT_TRUE(testtouch::Finger::Pressable(rewarded->gameObject(), &rewardedAt));
  testtouch::Finger second(engine, kDt, 1);
  finger.Down(regularAt);
  second.Down(rewardedAt);
  finger.UpTogether(regularAt, second, rewardedAt);
  EXPECT_FALSE(fade->IsShown()) << "the panel fades out once claimed";
  EXPECT_EQ(Coins().size(), 5u);
  EXPECT_EQ(NamedEvents("publisher", "event", RewardedButton::kTappedEvent).size(), 1u)
      << "both were pressed";
  // The same wait as in Rewarded: the finished advertisement answers after a few frames, and its
  // 15 coins would show up here if the claim were not already taken.
  engine.Run(4, kDt);
  EXPECT_EQ(Coins().size(), 5u) << "a second claim is ignored";
  engine.RunFor(6.0, kDt);
  // Five coins of 25 from the regular claim alone; had the rewarded one paid as well, 375 more
  // would be here.
  EXPECT_EQ(doubloons->GetResource(), 125);
  EXPECT_TRUE(Coins().empty()) << "every coin was collected";
}

// When the stage pools its doubloons, a claim throws out pooled coins; collected, they go back to the
// pool instead of being destroyed, and the next claim throws the same coins out as new ones: held
// back, uncollected, full size and worth the divider. No claim makes an object.
TEST_F(TreasureTest, PooledCoinsGoBackToThePoolWhenCollectedAndTheNextClaimThrowsThemOutAsNew) {
  GameObject* pooledCoin = engine.CreateTemplate("PooledCoin");
  pooledCoin->AddComponent<SphereCollider>()->isTrigger = true;
  auto* coinTemplate = pooledCoin->AddComponent<DoubloonController>();
  coinTemplate->collectableType = Type::Doubloon;
  // Different from the divider of 25, so that a claim setting the coin's worth and a return to the
  // pool restoring it can both be seen.
  coinTemplate->amount = 10;
  game::PoolRecipe recipe;
  recipe.poolablePrefab = pooledCoin->AddComponent<game::StandardPoolable>();
  // Exactly the coins of one claim, 125 / 25 = 5. The first claim then empties the pool, and the
  // second can be served only if all five came back.
  recipe.startingPoolSize = 5;
  recipe.poolType = game::Pool::PoolType::Dynamic;
  GameObject* pools = GameObject::Create("Pools");
  pools->SetActive(false);
  pools->AddComponent<game::PoolingManager>()->poolRecipes.emplace_back(&recipe);
  pools->SetActive(true);
  game::Pool* pool = game::PoolingManager::instance->GetPool(recipe);
  treasure->doubloonPrefab = coinTemplate;
  engine.Step(kDt);
  // Taken after the pool has been filled, so its coins are in the count. Later rounds must come
  // back to the same number.
  const size_t objects = engine.ObjectCount();

  std::vector<DoubloonController*> first;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("claim " + std::to_string(round));
    if (round == 2) {
      Destroy(&treasure->gameObject());
      engine.Step(kDt);
      BuildCross();
      // BuildCross sets the plain coin again, so the pooled template has to be put back each time
      // the cross is rebuilt.
      treasure->doubloonPrefab = coinTemplate;
      engine.Step(kDt);
    }
    DigOut();
    treasure->SpawnTreasure(125);
    std::vector<DoubloonController*> coins = Coins();
    ASSERT_EQ(coins.size(), 5u);
    if (round == 1) first = coins;
    // The pool may hand its coins out in another order, so both lists are sorted and compared as
    // sets. Sorting happens after the first list was stored, on copies.
    std::sort(coins.begin(), coins.end());
    std::vector<DoubloonController*> sortedFirst = first;
    std::sort(sortedFirst.begin(), sortedFirst.end());
    EXPECT_EQ(coins, sortedFirst) << "the same five copies every time";
    for (DoubloonController* coin : coins) {
      EXPECT_EQ(coin->GetComponent<game::StandardPoolable>()->pool, pool);
      EXPECT_EQ(coin->amount, 25);
      EXPECT_TRUE(coin->blockCollecting);
      EXPECT_FALSE(coin->isCollected);
      EXPECT_FALSE(coin->vacuum);
      EXPECT_EQ(coin->transform().localScale(), Vec3(1));
    }
    MoveCaptain(kCrossAt + Vec3(2, 0, 0));
    engine.RunFor(6.0, kDt);
    // The counter is not reset between rounds, so it reads 125 and then 250.
    EXPECT_EQ(doubloons->GetResource(), 125 * round);
    EXPECT_TRUE(Coins().empty());
    EXPECT_EQ(pool->queue.size(), 5u) << "every coin is back in the pool";
    for (DoubloonController* coin : first) {
      EXPECT_TRUE(coin->GetComponent<game::StandardPoolable>()->insidePool);
      EXPECT_EQ(coin->amount, 10) << "worth its template's amount again";
      EXPECT_FALSE(coin->isCollected);
    }
    // A rebuilt cross has as many objects as the one it replaced, and the risen copy of the chest
    // is gone by now, so a difference would mean that a claim made or lost an object.
    EXPECT_EQ(engine.ObjectCount(), objects);
  }
}

// Only a finished advertisement pays, three times the claim; a failed or skipped one pays nothing
// and leaves the regular claim on offer.
TEST_F(TreasureTest, ARewardedClaimPaysOnlyWhenTheAdvertisementFinished) {
  // A finished advertisement pays 3 x 125 = 375 in 15 coins. In the other two cases the coins come
  // from the regular claim pressed afterwards, 125 in 5.
  struct Case {
    RewardedResult result;
    int coins, landed;
  } cases[] = {{RewardedResult::Finished, 15, 375},
               {RewardedResult::Skipped, 5, 125},
               {RewardedResult::Failed, 5, 125}};
  for (const Case& c : cases) {
    doubloons->SetResource(0);
    Destroy(&treasure->gameObject());
    engine.Step(kDt);
    BuildCross();
    engine.Run(2, kDt);
    DigOut();
    MoveCaptain(kCrossAt + Vec3(2, 0, 0));
    engine.RunFor(0.5, kDt);
    Rewarded(c.result);
    // The failed advertisement must leave no trace: nothing taken, no coins and the panel still
    // up. The regular tap then shows that the claim can really still be made.
    if (c.result != RewardedResult::Finished) {
      EXPECT_FALSE(treasure->treasureTaken) << "result " << static_cast<int>(c.result);
      EXPECT_TRUE(Coins().empty());
      EXPECT_TRUE(fade->IsShown()) << "the panel stays up";
      TapRegular();
    }
    EXPECT_EQ(static_cast<int>(Coins().size()), c.coins) << "result " << static_cast<int>(c.result);
    engine.RunFor(6.0, kDt);
    EXPECT_EQ(doubloons->GetResource(), c.landed) << "result " << static_cast<int>(c.result);
    EXPECT_TRUE(Coins().empty());
  }
}

TEST_F(TreasureTest, NoClaimBeforeTheChestIsDugOut) {
  // Where the claims will be: the panel is not up yet.
  services->Config().rewardedResult = RewardedResult::Finished;
  // The buttons are hidden, so the taps go to the places they will take later. The advertisement
  // is set to finish, so only the buried chest stands between the tap and a payment.
  ASSERT_TRUE(finger.TapCentreOf(regularButton->gameObject()));
  ASSERT_TRUE(finger.TapCentreOf(rewarded->gameObject()));
  engine.Run(4, kDt);
  EXPECT_FALSE(treasure->treasureTaken);
  EXPECT_TRUE(Coins().empty());
}

// ---- Meal table ----

using MealTableTest = EconomyFixture;

TEST_F(MealTableTest, TheMealTableKeepsTheCaptainVolumeOnItsObject) {
  GameObject* go = GameObject::Create("MealTable");
  go->SetActive(false);
  auto* signaller = go->AddComponent<PlayerCollisionSignaller>();
  auto* table = go->AddComponent<MealContainer>();
  go->SetActive(true);
  engine.Step(kDt);
  EXPECT_EQ(table->collisionSignaller.Get(), signaller);
  // Exactly one listener each: none would leave the table deaf to the captain, and two would
  // handle each visit twice.
  EXPECT_EQ(signaller->PlayerEnteredEvent.Count(), 1u);
  EXPECT_EQ(signaller->PlayerExitedEvent.Count(), 1u);
}

// ---- Canvas fade ----

class CanvasFadeTest : public gametest::GameFixture {
 protected:
  CanvasVisibilityController* Make(bool startHidden, bool unscaled) {
    GameObject* go = GameObject::Create("Panel");
    go->SetActive(false);
    GameObject* inner = GameObject::Create("Inner", &go->transform());
    inner->SetActive(false);  // found even while hidden
    inner->AddComponent<ui::CanvasGroup>();
    // The group sits on a hidden child and is not handed over, so the controller has to find it by
    // itself. Its two settings are made before the panel is switched on, because the starting
    // alpha depends on them.
    auto* fade = go->AddComponent<CanvasVisibilityController>();
    fade->startHidden = startHidden;
    fade->useUnscaledTime = unscaled;
    go->SetActive(true);
    return fade;
  }
  // The alphas of `frames` frames after Show; `blocking` gets whether each frame took touches.
  std::vector<float> FadeIn(CanvasVisibilityController& fade, int frames,
                            std::vector<bool>* blocking = nullptr) {
    // The first entry is the alpha after one frame of fading, not the starting alpha. The panel
    // must have a canvas group, as its alpha is read in each frame.
    fade.Show();
    std::vector<float> alphas;
    for (int i = 0; i < frames; ++i) {
      engine.Step(kDt);
      alphas.push_back(fade.canvas->alpha);
      if (blocking) blocking->push_back(fade.canvas->blocksRaycasts);
    }
    return alphas;
  }
};

TEST_F(CanvasFadeTest, ItStartsAsToldAndTakesTouchesOnlyWhenFullyIn) {
  CanvasVisibilityController* hidden = Make(true, false);
  CanvasVisibilityController* shown = Make(false, false);
  ASSERT_TRUE(hidden->canvas && shown->canvas);
  EXPECT_EQ(hidden->canvas->alpha, 0.0f);
  EXPECT_FALSE(hidden->canvas->blocksRaycasts);
  EXPECT_EQ(hidden->targetAlpha, 0.0f);
  EXPECT_EQ(shown->canvas->alpha, 1.0f);
  EXPECT_TRUE(shown->canvas->blocksRaycasts);

  std::vector<bool> blocking;
  const std::vector<float> alphas = FadeIn(*hidden, 40, &blocking);
  float last = 0;
  bool landed = false;
  // The alpha may never step back, and touches must switch on in the very frame it passes 0.99. A
  // panel that took touches earlier could be pressed while hardly visible.
  for (size_t i = 0; i < alphas.size(); ++i) {
    EXPECT_GE(alphas[i], last) << i;
    EXPECT_EQ(blocking[i], alphas[i] > 0.99f) << i;
    last = alphas[i];
    // An exact comparison, so a fade that only creeps toward 1 without reaching it within the 40
    // frames fails.
    landed = landed || alphas[i] == 1.0f;
  }
  EXPECT_GT(alphas[0], 0.0f);
  EXPECT_LT(alphas[0], 0.5f) << "a fade, not a jump";
  EXPECT_TRUE(landed) << "it lands exactly on the target";
  EXPECT_TRUE(hidden->canvas->blocksRaycasts);

  hidden->Hide();
  engine.Step(kDt);
  EXPECT_LT(hidden->canvas->alpha, 1.0f);
  EXPECT_FALSE(hidden->canvas->blocksRaycasts) << "no touches while fading out";
  engine.RunFor(1.0, kDt);
  EXPECT_EQ(hidden->canvas->alpha, 0.0f);
}

// A panel over a paused game fades with real time at its usual speed; one on game time waits.
TEST_F(CanvasFadeTest, AnUnscaledFadeRunsAtTheSameSpeedWhileTheGameIsPaused) {
  // Recorded at normal speed before time is stopped, as the measure for the unscaled fade.
  CanvasVisibilityController* reference = Make(true, false);
  const std::vector<float> normal = FadeIn(*reference, 30);

  CanvasVisibilityController* unscaled = Make(true, true);
  CanvasVisibilityController* scaled = Make(true, false);
  Time::SetTimeScale(0);
  scaled->Show();
  const std::vector<float> paused = FadeIn(*unscaled, 30);
  // Put back before the checks, because an ASSERT that fails leaves the test at once and would
  // skip a later reset.
  Time::SetTimeScale(1);
  ASSERT_EQ(paused.size(), normal.size());
  // Compared frame by frame, so the paused fade must have the same curve and not merely the same
  // end.
  for (size_t i = 0; i < normal.size(); ++i) EXPECT_FLOAT_EQ(paused[i], normal[i]) << i;
  EXPECT_EQ(scaled->canvas->alpha, 0.0f) << "game time stood still";
}

TEST_F(CanvasFadeTest, WithoutACanvasGroupItDoesNothing) {
  // Active from the start and without a group anywhere on it, so both start-up and the fade itself
  // have to cope with an empty reference.
  GameObject* go = GameObject::Create("Bare");
  auto* fade = go->AddComponent<CanvasVisibilityController>();
  fade->Show();
  engine.Run(3, kDt);
  EXPECT_FALSE(fade->canvas);
}

}  // namespace
