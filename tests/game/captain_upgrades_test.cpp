// The captain's upgrade panel: a button's level from the store, its price label and affordability,
// the top level's "MAX" with its rewarded button hidden, a level bought or granted by a watched
// advertisement (answered once per tap, never to a button that is gone), and the tables the levels
// turn into: goods per catch, walking speed and the most goods carried.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/economy/ResourceController.h"
#include "game/economy/ResourceManager.h"
#include "game/player/AgentMover.h"
#include "game/player/PlayerAreaController.h"
#include "game/player/PlayerController.h"
#include "game/player/StackController.h"
#include "game/services/AdsManager.h"
#include "game/upgrades/CaptainUpgradeController.h"
#include "game/upgrades/RewardedButton.h"
#include "game/upgrades/UpgradeButton.h"
#include "game/upgrades/UpgradeManager.h"
#include "tests/common/Touch.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

using Result = RewardedResult;

// A rewarded button whose ad service is the test: each tap's answer is kept for the test to give,
// as often as it likes.
class TestRewardedButton : public RewardedButton {
  ENGINE_COMPONENT(TestRewardedButton)

 public:
  // One entry per tap, in tap order, so requests[2] is the third tap's answer. Entries stay after
  // being called, which lets a test answer the same tap twice or answer taps out of order.
  std::vector<RewardedCallback> requests;

 protected:
  // Nothing is answered here, so a test can buy a level or destroy the panel between the tap and
  // its answer.
  void RequestRewarded(RewardedCallback callback) override { requests.push_back(std::move(callback)); }
};

// A panel button that counts its haptic taps.
class TestUpgradeButton : public UpgradeButton {
  ENGINE_COMPONENT(TestUpgradeButton)

 public:
  int haptics = 0;

 protected:
  void LightHaptic() override { ++haptics; }
};

// Plain pointers into the scene that own nothing. They dangle once the panel's area is destroyed
// and a step has run, so copy anything needed later before that.
struct Panel {
  TestUpgradeButton* button = nullptr;
  ui::Button* press = nullptr;
  ui::Text* label = nullptr;
  RewardedButton* rewarded = nullptr;
  PlayerAreaController* area = nullptr;
};

class CaptainUpgradesTest : public gametest::GameFixture {
 protected:
  // The doubloon counter under the resource manager.
  void BuildCounter(int doubloons) {
    // The object stays inactive until the counter has its type and amount, so no component starts
    // with half-set fields. BuildPanel, BuildCaptain and BuildController follow the same order.
    GameObject* go = GameObject::Create("Resources");
    go->SetActive(false);
    go->AddComponent<ResourceManager>();
    coins = GameObject::Create("Doubloons", &go->transform())->AddComponent<ResourceController>();
    coins->resourceType = ResourceController::ResourceType::Doubloon;
    coins->resourceCount = doubloons;
    go->SetActive(true);
  }

  // One panel area holding, on its own screen canvas, the upgrade button of `type` with its price
  // label and beside it its rewarded button (by default one whose ad service is the test). Each
  // panel built takes the next row down the screen, so none covers another.
  template <class Rewarded = TestRewardedButton>
  Panel BuildPanel(UpgradeType type, std::vector<int> costs, Transform* parent = nullptr) {
    Panel p;
    GameObject* areaGo = GameObject::Create(std::string(EnumName(type)) + "Panel", parent);
    areaGo->SetActive(false);
    areaGo->AddComponent<BoxCollider>()->isTrigger = true;
    p.area = areaGo->AddComponent<PlayerAreaController>();
    GameObject* board = GameObject::Create("Board", &areaGo->transform());
    board->AddComponent<ui::Canvas>();
    // Rows run 600, 300, 0, -300, -600 and then start again at 600. With buttons 200 high that
    // leaves 100 between rows, but a sixth panel in one test would land on the first one.
    const float row = 600.0f - 300.0f * static_cast<float>(rows_++ % 5);
    GameObject* buttonGo = GameObject::Create("Button", &board->transform());
    auto* buttonBox = buttonGo->AddComponent<ui::RectTransform>();
    buttonBox->anchoredPosition = {-200, row};
    buttonBox->sizeDelta = {360, 200};
    buttonGo->AddComponent<ui::Image>();
    p.press = buttonGo->AddComponent<ui::Button>();
    p.button = buttonGo->AddComponent<TestUpgradeButton>();
    p.button->upgradeType = type;
    // The table's length is also the top level: {50, 80} sells level 1 for 50 and level 2 for 80,
    // and at level 2 there is no price left.
    p.button->costs = std::move(costs);
    p.label = GameObject::Create("Cost", &buttonGo->transform())->AddComponent<ui::Text>();
    p.button->costText = p.label;
    GameObject* rwGo = GameObject::Create("Rewarded", &board->transform());
    auto* rewardedBox = rwGo->AddComponent<ui::RectTransform>();
    // The two centres are 400 apart and each box is 360 wide, so a gap of 40 keeps a tap on one
    // button from reaching the other.
    rewardedBox->anchoredPosition = {200, row};
    rewardedBox->sizeDelta = {360, 200};
    rwGo->AddComponent<ui::Button>();
    rwGo->AddComponent<ui::Image>();
    p.rewarded = rwGo->AddComponent<Rewarded>();
    p.rewarded->maxSprite = ui::SpriteId::Star;
    p.rewarded->deactiveSprite = ui::SpriteId::Ring;
    // Linked before the area is activated, because the upgrade button shows, hides and locks its
    // rewarded button according to the level it loads.
    p.button->rewardedButton = p.rewarded;
    areaGo->SetActive(true);
    return p;
  }

  // The cast is unchecked, so use this only on panels built with the default template argument. On
  // a BuildPanel<RewardedButton> panel it would be undefined behaviour.
  static TestRewardedButton& Ads(const Panel& p) { return *static_cast<TestRewardedButton*>(p.rewarded); }

  // A finger on the panel's upgrade button or its rewarded button; the test fails when a player
  // could not press it (a greyed-out button can be pressed, and does nothing).
  void TapUpgrade(const Panel& p) { ASSERT_TRUE(finger.TapElement(p.press->gameObject())); }
  // A failed ASSERT inside a helper leaves only the helper: the test is marked as failed but
  // carries on with its next line.
  void TapRewarded(const Panel& p) { ASSERT_TRUE(finger.TapElement(p.rewarded->gameObject())); }

  // Past the label's fade.
  void Settle() { engine.RunFor(0.25, kDt); }

  // The name is the whole event name, not just an upgrade type, which is why it also serves to
  // count "rw_ad_tapped".
  int UpgradedEvents(const std::string& name) const {
    return static_cast<int>(NamedEvents("publisher", "event", name).size());
  }

  // Points at the counter built last; a second BuildCounter call replaces it.
  ResourceController* coins = nullptr;
  testtouch::Finger finger{engine, kDt};

 private:
  // Counts the panels of one test and is not reset when a panel is destroyed, so a rebuilt panel
  // takes a new row.
  int rows_ = 0;
};

// ---------------------------------------------------------------- the button's state

struct StateCase {
  const char* what;
  int storedLevel;
  int loadedLevel;  // a level past the table loads as the top one
  int doubloons;
  const char* label;
  bool interactable;
  // 1 while the button can be pressed to buy, 0.5 when the price is out of reach or the top level
  // is reached.
  float labelAlpha;
  // Does not depend on the doubloons: a level that is too expensive can still be earned by an
  // advertisement. The test expects isLocked to be the exact opposite.
  bool rewardedShown;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as StateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.what;
}

class UpgradeButtonStateTest : public CaptainUpgradesTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(UpgradeButtonStateTest, LabelAndButtonFollowTheStoredLevelAndTheCounter) {
  const StateCase c = GetParam();
  // Stored before the panel is built, as an earlier run would have left it, so the button has to
  // pick the level up by itself.
  engine::Prefs::SetInt("n_MoveSpeedlevel", c.storedLevel);
  BuildCounter(c.doubloons);
  Panel p = BuildPanel(UpgradeType::MoveSpeed, {50, 80});
  Settle();
  EXPECT_EQ(p.button->saveName, "n_MoveSpeedlevel");
  EXPECT_EQ(p.button->GetUpgradeLevel(), c.loadedLevel);
  EXPECT_EQ(p.label->text, c.label);
  EXPECT_EQ(p.press->interactable, c.interactable);
  EXPECT_FLOAT_EQ(p.label->color.a, c.labelAlpha);
  EXPECT_EQ(p.rewarded->gameObject().activeSelf(), c.rewardedShown);
  EXPECT_EQ(p.rewarded->isLocked, !c.rewardedShown);
}

// The price is costs[level], so level 0 asks 50 and level 1 asks 80. 50 against 49 and 100 against
// 79 check both sides of the limit, where the exact price is enough. Level 2 equals the table's
// size and shows "MAX"; a stored 5 is brought down to 2. The 1000 doubloons there prove that the
// button is not greyed for lack of money.
INSTANTIATE_TEST_SUITE_P(
    Levels, UpgradeButtonStateTest,
    ::testing::Values(StateCase{"first level affordable", 0, 0, 50, "50", true, 1.0f, true},
                      StateCase{"first level one short", 0, 0, 49, "50", false, 0.5f, true},
                      StateCase{"second level affordable", 1, 1, 100, "80", true, 1.0f, true},
                      StateCase{"second level unaffordable", 1, 1, 79, "80", false, 0.5f, true},
                      StateCase{"top level", 2, 2, 1000, "MAX", false, 0.5f, false},
                      StateCase{"stored past the table", 5, 2, 1000, "MAX", false, 0.5f, false}));

TEST_F(CaptainUpgradesTest, TheButtonFollowsTheCounterAndTheCaptainsEntry) {
  BuildCounter(40);
  Panel p = BuildPanel(UpgradeType::Income, {50});
  Settle();
  EXPECT_FALSE(p.press->interactable);
  // 40 + 10 meets the price of 50 exactly, so the smallest sufficient change must enable the
  // button.
  coins->AddResource(10);
  Settle();
  EXPECT_TRUE(p.press->interactable) << "the counter's change";
  EXPECT_FLOAT_EQ(p.label->color.a, 1.0f);

  // The price changes while the counter stays at 50, so the counter's event cannot be what
  // refreshes the label. At 70 the button must turn grey again.
  p.button->costs = {70};
  p.area->PlayerEnteredEvent.Raise();
  Settle();
  EXPECT_EQ(p.label->text, "70") << "the captain's entry";
  EXPECT_FALSE(p.press->interactable);
}

// ---------------------------------------------------------------- buying

TEST_F(CaptainUpgradesTest, ATapBuysTheNextLevelReportsItAndStoresIt) {
  // Exactly 50 + 80, so both levels can be bought and the counter ends at 0.
  BuildCounter(130);
  Panel p = BuildPanel(UpgradeType::Income, {50, 80});
  std::vector<int> heard;
  p.button->UpgradeLeveledUpEvent.Add(p.button, [&heard](int level) { heard.push_back(level); });
  Settle();

  TapUpgrade(p);
  // Read straight after the tap, without Settle: the level, the payment, the stored key, the event
  // and the haptic all belong to the press itself. Only the label has to wait for its fade.
  EXPECT_EQ(p.button->upgradeLevel, 1);
  EXPECT_EQ(coins->GetResource(), 80);
  EXPECT_EQ(engine::Prefs::GetInt("n_Incomelevel", -1), 1);
  EXPECT_EQ(heard, (std::vector<int>{1}));
  EXPECT_EQ(p.button->haptics, 1);
  const auto events = NamedEvents("publisher", "event", "Income_upgraded");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params["level"], 1) << "the day";
  // The amount reported is the price paid for this level, not the doubloons left, which would be
  // 80.
  EXPECT_EQ(events[0].params["params"]["gold"], 50);

  TapUpgrade(p);
  EXPECT_EQ(p.button->upgradeLevel, 2);
  EXPECT_EQ(coins->GetResource(), 0);
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
  Settle();
  EXPECT_EQ(p.label->text, "MAX");
  EXPECT_FALSE(p.press->interactable);
  EXPECT_FALSE(p.rewarded->gameObject().activeSelf());

  // With 500 doubloons in hand, a refused press can only be due to the top level, and the full 500
  // must remain.
  coins->AddResource(500);
  TapUpgrade(p);
  EXPECT_EQ(p.button->upgradeLevel, 2) << "nothing past the top";
  EXPECT_EQ(coins->GetResource(), 500);
  EXPECT_EQ(UpgradedEvents("Income_upgraded"), 2);
}

TEST_F(CaptainUpgradesTest, APressThatCannotBePaidChangesNothing) {
  BuildCounter(49);
  Panel p = BuildPanel(UpgradeType::Capacity, {50});
  int heard = 0;
  p.button->UpgradeLeveledUpEvent.Add(p.button, [&heard](int) { ++heard; });
  Settle();
  // The greyed button still receives the finger, so this exercises the refusal itself and not a
  // tap that missed.
  TapUpgrade(p);
  EXPECT_EQ(p.button->upgradeLevel, 0);
  EXPECT_EQ(coins->GetResource(), 49);
  EXPECT_EQ(heard, 0);
  // Checks for the key and not for a value of 0: neither loading the level nor a refused press may
  // write to the store.
  EXPECT_FALSE(engine::Prefs::HasKey("n_Capacitylevel"));
  EXPECT_EQ(UpgradedEvents("Capacity_upgraded"), 0);
}

TEST_F(CaptainUpgradesTest, LevelsSurviveARelaunchWithTheSameStore) {
  BuildCounter(200);
  Panel p = BuildPanel(UpgradeType::MoveSpeed, {50, 80, 120});
  Settle();
  TapUpgrade(p);
  TapUpgrade(p);
  ASSERT_EQ(p.button->upgradeLevel, 2);
  // The panel and the counter's parent, which carries the resource manager, both go, so nothing in
  // the scene can hand the level on. The step after them lets the destruction finish before the
  // new objects appear.
  Destroy(&p.area->gameObject());
  Destroy(&coins->transform().parent()->gameObject());
  engine.Step(kDt);

  // An empty counter rules out a new purchase: level 2 can only come from the store, and its next
  // price is costs[2], 120.
  BuildCounter(0);
  Panel again = BuildPanel(UpgradeType::MoveSpeed, {50, 80, 120});
  Settle();
  EXPECT_EQ(again.button->upgradeLevel, 2);
  EXPECT_EQ(again.label->text, "120");
  Panel other = BuildPanel(UpgradeType::Income, {50});
  Settle();
  EXPECT_EQ(other.button->upgradeLevel, 0) << "each type keeps its own key";
}

// ---------------------------------------------------------------- rewarded levels

struct RewardCase {
  Result result;
  // Counted from level 0, with an empty store and no doubloons, so a 1 can only come from the
  // advertisement.
  int levelAfter;
};

void PrintTo(const RewardCase& c, std::ostream* os) {
  *os << static_cast<int>(c.result);
}

class RewardedLevelTest : public CaptainUpgradesTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardedLevelTest, OnlyAWatchedAdvertisementGrantsAFreeLevel) {
  const RewardCase c = GetParam();
  // These panels use the plain RewardedButton, whose request goes through the ads manager, so one
  // has to exist before the tap.
  GameObject::Create("Ads")->AddComponent<AdsManager>()->Initialize(nullptr);
  services->Config().rewardedResult = c.result;
  BuildCounter(0);
  Panel p = BuildPanel<RewardedButton>(UpgradeType::Income, {50, 80});
  std::vector<Result> relayed;
  p.rewarded->RewardedResultEvent.Add(p.rewarded, [&relayed](Result r) { relayed.push_back(r); });
  Settle();
  TapRewarded(p);
  ASSERT_EQ(CallsOf("ads", "show_rewarded").size(), 1u);
  const auto taps = NamedEvents("publisher", "event", "rw_ad_tapped");
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].params["level"], 1) << "the day";
  EXPECT_TRUE(relayed.empty()) << "the advertisement is still playing";

  engine.Run(4, kDt);  // the ad stand-in opens, plays and answers as configured
  EXPECT_EQ(relayed, (std::vector<Result>{c.result}));
  EXPECT_EQ(p.button->upgradeLevel, c.levelAfter);
  // The default of 0 lets a key that was never written pass for the failed and skipped results.
  EXPECT_EQ(engine::Prefs::GetInt("n_Incomelevel", 0), c.levelAfter);
  EXPECT_EQ(coins->GetResource(), 0) << "free";
  EXPECT_EQ(UpgradedEvents("Income_upgraded"), 0) << "a bought level only";
}

INSTANTIATE_TEST_SUITE_P(Results, RewardedLevelTest,
                         ::testing::Values(RewardCase{Result::Failed, 0}, RewardCase{Result::Skipped, 0},
                                           RewardCase{Result::Finished, 1}));

TEST_F(CaptainUpgradesTest, EachTapIsAnsweredOnceEvenWhenTheAdServiceAnswersTwice) {
  BuildCounter(0);
  // Three prices leave room above each expected level. With a shorter table, a wrongly granted
  // level could be hidden by the stop at the top.
  Panel p = BuildPanel(UpgradeType::Income, {50, 80, 120});
  int relayed = 0;
  p.rewarded->RewardedResultEvent.Add(p.rewarded, [&relayed](Result) { ++relayed; });
  Settle();
  TapRewarded(p);
  Ads(p).requests[0](Result::Finished);
  Ads(p).requests[0](Result::Finished);
  EXPECT_EQ(relayed, 1);
  EXPECT_EQ(p.button->upgradeLevel, 1);

  // A skipped first answer uses the tap up too: a late "finished" grants nothing.
  TapRewarded(p);
  Ads(p).requests[1](Result::Skipped);
  Ads(p).requests[1](Result::Finished);
  EXPECT_EQ(relayed, 2);
  EXPECT_EQ(p.button->upgradeLevel, 1);

  // Two taps are two answers.
  TapRewarded(p);
  // Both requests are open at once and are answered in reverse order. Each tap must keep its own
  // used-up mark: relayed goes from 2 to 4 and the level from 1 to 3.
  TapRewarded(p);
  Ads(p).requests[3](Result::Finished);
  Ads(p).requests[2](Result::Finished);
  EXPECT_EQ(relayed, 4);
  EXPECT_EQ(p.button->upgradeLevel, 3);
}

TEST_F(CaptainUpgradesTest, AnAnswerAfterTheButtonIsGoneCallsNothing) {
  BuildCounter(0);
  Panel p = BuildPanel(UpgradeType::Income, {50});
  Settle();
  TapRewarded(p);
  // A copy, because the vector belongs to the button and is destroyed with it.
  std::vector<TestRewardedButton::RewardedCallback> pending = Ads(p).requests;
  ASSERT_EQ(pending.size(), 1u);
  Destroy(&p.area->gameObject());
  engine.Step(kDt);
  // The callback outlives its button and must notice that by itself; reaching into the destroyed
  // panel would be a use after free.
  pending[0](Result::Finished);
  EXPECT_FALSE(engine::Prefs::HasKey("n_Incomelevel"));
}

TEST_F(CaptainUpgradesTest, AnAnswerThatComesAfterTheTopLevelGrantsNothingMore) {
  BuildCounter(50);
  Panel p = BuildPanel(UpgradeType::Income, {50});
  Settle();
  // The advertisement is requested before the purchase because the rewarded button is hidden at
  // the top level and could not be tapped afterwards. The one price of 50 then takes the button to
  // its top while the answer is still open.
  TapRewarded(p);
  TapUpgrade(p);
  ASSERT_EQ(p.button->upgradeLevel, 1);
  Ads(p).requests[0](Result::Finished);
  EXPECT_EQ(p.button->upgradeLevel, 1);
}

TEST_F(CaptainUpgradesTest, ALockedButtonStaysLockedAndAsksForNoAdvertisement) {
  BuildCounter(0);
  Panel p = BuildPanel(UpgradeType::Income, {50});
  Settle();
  auto* image = p.rewarded->GetComponent<ui::Image>();
  // Each lock type has its own picture: Unavailable shows deactiveSprite, Max shows maxSprite. The
  // second Lock replaces the first one's picture without an unlock in between.
  p.rewarded->Lock(RewardedButton::LockType::Unavailable);
  EXPECT_EQ(image->sprite, ui::SpriteId::Ring);
  EXPECT_FALSE(p.rewarded->button->interactable);
  p.rewarded->Lock(RewardedButton::LockType::Max);
  EXPECT_EQ(image->sprite, ui::SpriteId::Star);
  EXPECT_TRUE(p.rewarded->isLocked);
  // Lock leaves the object visible even for Max, so the hiding at the top level is a separate
  // step. It also means the tap below really reaches the button.
  EXPECT_TRUE(p.rewarded->gameObject().activeSelf());
  TapRewarded(p);
  EXPECT_TRUE(Ads(p).requests.empty());
  EXPECT_EQ(UpgradedEvents("rw_ad_tapped"), 0);
}

TEST_F(CaptainUpgradesTest, WithoutAnAdManagerTheAdvertisementFailsAndGrantsNothing) {
  BuildCounter(0);
  Panel p = BuildPanel<RewardedButton>(UpgradeType::Capacity, {50});
  std::vector<Result> relayed;
  p.rewarded->RewardedResultEvent.Add(p.rewarded, [&relayed](Result r) { relayed.push_back(r); });
  Settle();
  TapRewarded(p);
  EXPECT_EQ(relayed, (std::vector<Result>{Result::Failed}));
  EXPECT_EQ(p.button->upgradeLevel, 0);
}

// ---------------------------------------------------------------- the captain's values

class CaptainValuesTest : public CaptainUpgradesTest {
 protected:
  // The captain with his mover and carried stack as the scene set them.
  void BuildCaptain() {
    GameObject* go = GameObject::Create("Captain");
    go->SetActive(false);
    mover = go->AddComponent<AgentMover>();
    // 4.5 is not in the controller's MoveSpeed table, nor is the stack limit of 5 in StackAmount,
    // so a test can tell an untouched value from an applied one.
    mover->movementSpeed = 4.5f;
    stack = GameObject::Create("Stack", &go->transform())->AddComponent<StackController>();
    stack->elementLimit = 5;
    go->AddComponent<PlayerController>();
    go->SetActive(true);
  }

  // The upgrade manager with one panel per listed type, the levels as stored before.
  void BuildPanels(const std::vector<UpgradeType>& types) {
    GameObject* go = GameObject::Create("Upgrades");
    go->SetActive(false);
    go->AddComponent<UpgradeManager>();
    // Four prices make level 4 the top, which matches the five-entry tables in BuildController,
    // indexed 0 to 4. The panels are children of the manager's object and become active together
    // with it.
    for (UpgradeType type : types)
      panels.push_back(BuildPanel<RewardedButton>(type, {10, 10, 10, 10}, &go->transform()));
    go->SetActive(true);
  }

  CaptainUpgradeController* BuildController() {
    GameObject* go = GameObject::Create("CaptainUpgrades");
    go->SetActive(false);
    auto* c = go->AddComponent<CaptainUpgradeController>();
    // Each table is indexed by level. StackAmount is the exception at the bottom: level 0 uses
    // entry 1, so its first value, 3, is not expected at any level.
    c->MoveSpeed = {5, 6, 7, 8, 9};
    c->StackAmount = {3, 4, 6, 8, 10};
    c->fishes = {1, 2, 3, 4, 5};
    c->meals = {2, 4, 6, 8, 10};
    c->barrels = {3, 6, 9, 12, 15};
    // 7 appears in none of the three goods tables, so it marks an amount the controller has not
    // set yet.
    c->fishAmount = 7;
    c->mealAmount = 7;
    c->barrelAmount = 7;
    go->SetActive(true);
    return c;
  }

  // The levels go into the store before the panels that load them, and the controller comes last,
  // when the buttons and the captain it works with exist.
  void BuildAll(int income, int speed, int capacity) {
    engine::Prefs::SetInt("n_Incomelevel", income);
    engine::Prefs::SetInt("n_MoveSpeedlevel", speed);
    engine::Prefs::SetInt("n_Capacitylevel", capacity);
    BuildCounter(1000);
    BuildCaptain();
    BuildPanels({UpgradeType::Income, UpgradeType::MoveSpeed, UpgradeType::Capacity});
    controller = BuildController();
  }

  Panel& PanelOf(UpgradeType type) {
    for (Panel& p : panels)
      if (p.button->upgradeType == type) return p;
    // ADD_FAILURE does not stop the test, so a panel must still be returned. front() needs a
    // non-empty list, so call BuildPanels first.
    ADD_FAILURE() << "no panel " << EnumName(type);
    return panels.front();
  }

  AgentMover* mover = nullptr;
  StackController* stack = nullptr;
  std::vector<Panel> panels;
  CaptainUpgradeController* controller = nullptr;
};

TEST_F(CaptainValuesTest, TheStoredLevelsAreAppliedOneSecondAfterStart) {
  BuildAll(2, 3, 4);
  // Short of the one-second delay: the buttons are already found, but no value has been applied.
  // The later 0.5 brings the total to 1.25, past the delay.
  engine.RunFor(0.75, kDt);
  EXPECT_EQ(controller->IncomeButton.Get(), PanelOf(UpgradeType::Income).button);
  EXPECT_EQ(controller->MoveSpeedButton.Get(), PanelOf(UpgradeType::MoveSpeed).button);
  EXPECT_EQ(controller->StackButton.Get(), PanelOf(UpgradeType::Capacity).button);
  EXPECT_EQ(controller->fishAmount, 7) << "the scene's values until then";
  EXPECT_FLOAT_EQ(mover->movementSpeed, 4.5f);
  EXPECT_EQ(stack->elementLimit, 5);

  engine.RunFor(0.5, kDt);
  EXPECT_EQ(controller->incomeLevel, 2);
  EXPECT_EQ(controller->fishAmount, 3);
  EXPECT_EQ(controller->mealAmount, 6);
  EXPECT_EQ(controller->barrelAmount, 9);
  // Despite its name, moveSpeed holds the level; the speed itself, MoveSpeed[3] = 8, goes to the
  // mover. stackAmount is likewise level 4, while the stack receives StackAmount[4] = 10.
  EXPECT_EQ(controller->moveSpeed, 3);
  EXPECT_FLOAT_EQ(mover->movementSpeed, 8.0f);
  EXPECT_EQ(controller->stackAmount, 4);
  EXPECT_EQ(stack->elementLimit, 10);
}

struct CapacityCase {
  int level;
  int limit;
};

void PrintTo(const CapacityCase& c, std::ostream* os) {
  *os << "level " << c.level;
}

class CapacityTest : public CaptainValuesTest, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(CapacityTest, LevelZeroCarriesAsMuchAsLevelOne) {
  const CapacityCase c = GetParam();
  BuildAll(0, 0, c.level);
  engine.RunFor(1.25, kDt);
  EXPECT_EQ(stack->elementLimit, c.limit);
}

// Level 0 is raised to entry 1 and gives 4, the same as level 1. From there each level reads its
// own entry: 6 for level 2 and 8 for level 3.
INSTANTIATE_TEST_SUITE_P(Levels, CapacityTest,
                         ::testing::Values(CapacityCase{0, 4}, CapacityCase{1, 4}, CapacityCase{2, 6},
                                           CapacityCase{3, 8}));

TEST_F(CaptainValuesTest, ALevelBoughtLaterIsAppliedAtOnce) {
  GameObject::Create("Ads")->AddComponent<AdsManager>()->Initialize(nullptr);
  BuildAll(0, 0, 0);
  // Runs past the delayed first application, so the changes below can only come from the levels
  // gained afterwards.
  engine.RunFor(1.25, kDt);
  ASSERT_EQ(controller->fishAmount, 1);
  TapUpgrade(PanelOf(UpgradeType::Income));
  EXPECT_EQ(controller->fishAmount, 2);
  EXPECT_EQ(controller->mealAmount, 4);
  EXPECT_EQ(controller->barrelAmount, 6);
  services->Config().rewardedResult = Result::Finished;
  TapRewarded(PanelOf(UpgradeType::MoveSpeed));
  engine.Run(4, kDt);  // the ad stand-in opens, plays and answers
  ASSERT_EQ(CallsOf("ads", "show_rewarded").size(), 1u);
  EXPECT_FLOAT_EQ(mover->movementSpeed, 6.0f);
  TapUpgrade(PanelOf(UpgradeType::Capacity));
  EXPECT_EQ(stack->elementLimit, 4) << "level 1 as level 0";
  TapUpgrade(PanelOf(UpgradeType::Capacity));
  EXPECT_EQ(stack->elementLimit, 6);
}

TEST_F(CaptainValuesTest, AMissingButtonCountsAsLevelZeroAndAShortTableKeepsItsLastEntry) {
  engine::Prefs::SetInt("n_Incomelevel", 3);
  BuildCounter(1000);
  BuildCaptain();
  BuildPanels({UpgradeType::Income});
  controller = BuildController();
  // Changed after the controller is active but before its delay ends, so the first application
  // already reads the shortened tables.
  controller->fishes = {1, 2};
  controller->meals.clear();
  // Has to exist before the run below, since the warnings are logged when the levels are applied.
  LogCapture cap;
  engine.RunFor(1.25, kDt);
  EXPECT_EQ(controller->MoveSpeedButton.Get(), nullptr);
  EXPECT_EQ(controller->incomeLevel, 3);
  // Level 3 is past the end of {1, 2}, so the last entry, 2, is used. barrels is still complete
  // and gives barrels[3] = 12.
  EXPECT_EQ(controller->fishAmount, 2) << "the last entry";
  EXPECT_EQ(controller->mealAmount, 7) << "an empty table keeps the scene's value";
  EXPECT_EQ(controller->barrelAmount, 12);
  EXPECT_FLOAT_EQ(mover->movementSpeed, 5.0f) << "no MoveSpeed button: level 0";
  EXPECT_EQ(stack->elementLimit, 4) << "no Capacity button: level 0";
  EXPECT_EQ(cap.Count("fishes"), 1);
  EXPECT_EQ(cap.Count("meals"), 1);

  // Applies the levels a second time, and the tap then raises Income to 4, so both tables fall
  // short again. Each warning count must still be 1.
  controller->SetUpgrades();
  engine.RunFor(1.25, kDt);
  TapUpgrade(PanelOf(UpgradeType::Income));
  EXPECT_EQ(controller->fishAmount, 2);
  EXPECT_EQ(cap.Count("fishes"), 1) << "warned once";
  EXPECT_EQ(cap.Count("meals"), 1);
}

TEST_F(CaptainValuesTest, WithoutACaptainTheLevelsStillSetTheGoodsAmounts) {
  engine::Prefs::SetInt("n_Incomelevel", 1);
  engine::Prefs::SetInt("n_Capacitylevel", 2);
  BuildCounter(1000);
  BuildPanels({UpgradeType::Income, UpgradeType::MoveSpeed, UpgradeType::Capacity});
  controller = BuildController();
  engine.RunFor(1.25, kDt);
  // fishes[1] is 2. The stackAmount of 2 below is the Capacity level, kept even though there is no
  // stack to receive the limit.
  EXPECT_EQ(controller->fishAmount, 2);
  EXPECT_EQ(controller->stackAmount, 2);
}

}  // namespace
