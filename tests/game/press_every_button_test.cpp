// Every button and prompt a player meets in the first days, pressed as a player presses it: the
// game is brought to where the button shows on the shipped stage, a finger goes down and up at the
// centre of its screen rectangle (which fails when anything else lies over it, when it is faded out
// or off the screen), and what the button is for must have happened.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/activities/DivePointController.h"
#include "game/activities/FishingController.h"
#include "game/activities/TreasureCrossController.h"
#include "game/economy/ResourceManager.h"
#include "game/economy/TradeAreaController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInteractionHandler.h"
#include "game/ship/HarborManager.h"
#include "game/ship/PlayerShipManager.h"
#include "game/ship/PlunderVoyage.h"
#include "game/ship/VoyageManager.h"
#include "game/upgrades/RewardedButton.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using namespace game;
using Resource = ResourceController::ResourceType;

namespace {

// Runs one table of button cases through a single parameterised test. For each row the test body
// writes the stored progress, launches the game, lets the row's steps play up to its button, taps
// that button and then checks the effect. The steps are lambdas that receive the fixture and drive
// it through its public helpers, so the table needs this forward declaration first and the full
// class before its bodies. Launching must come after seeding, and the controller singletons are
// used only after the launch.
class PressEveryButtonTest;

// One row of the table. The three functions run in declaration order, with the launch between seed
// and reach and the tap between reach and happened.
struct ButtonCase {
  // Also the source of the generated test name, so its letters and digits must differ from every
  // other row's.
  const char* label;  // what the player reads on it
  // Stored progress the launch finds.
  std::function<void()> seed;
  // Plays up to where the button shows and returns it.
  std::function<const GameObject*(PressEveryButtonTest&)> reach;
  // After the press: what the button is for has happened.
  std::function<void(PressEveryButtonTest&)> happened;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ButtonCase. Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const ButtonCase& c, std::ostream* os) {
  *os << c.label;
}

// WithParamInterface adds only the parameter, because the stage fixture already brings the test
// base class; TestWithParam would bring a second one. The using declarations below are public
// because the table's lambdas are not members.
class PressEveryButtonTest : public gametest::StageFixture, public ::testing::WithParamInterface<ButtonCase> {
 public:
  // The table's steps play through the stage fixture's own.
  using GameFixture::engine;
  using GameFixture::kDt;
  using StageFixture::Kind;
  using StageFixture::Object;
  using StageFixture::Prompt;
  using StageFixture::SailToFirstIsland;
  using StageFixture::Ship;
  using StageFixture::State;
  using StageFixture::StepUntilMoored;
  using StageFixture::Tap;
  using StageFixture::WalkTo;
  static int Count(Resource type) { return ResourceManager::instance->GetController(type)->GetResource(); }
  static PlayerController& Captain() { return *PlayerController::instance; }
  static PlayerInteractionHandler& Handler() { return *PlayerInteractionHandler::instance; }

  // Tests the condition before each step, so a condition that already holds costs no game time.
  // The final call makes a condition met by the very last step count as success. The predicate may
  // run twice on the same frame and should have no side effects.
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds && !done(); t += kDt) engine.Step(kDt);
    return done();
  }
  using StageFixture::StepUntil;

  // `element` once a player could press it (waiting a few seconds for it to come up).
  const GameObject* Shown(const GameObject& element) {
    // A timeout is recorded as a non-fatal failure with the finger's own reason, and the element
    // is returned all the same. The test body's own check then stops the case before the tap.
    if (!StepUntil([&] { return bool(testtouch::Finger::Enabled(element)); }, 4))
      ADD_FAILURE() << testtouch::Finger::Enabled(element).message();
    return &element;
  }
  // The prompt's button, once the prompt is shown and fully faded in.
  const GameObject* ShownPrompt(Kind kind) {
    // Being shown is not enough: the prompt can be up while its button still refuses a finger, so
    // both must hold in the same frame.
    if (!StepUntil([&] { return Prompt(kind).isShown && testtouch::Finger::Enabled(Prompt(kind).button->gameObject()); },
                   3))
      ADD_FAILURE() << EnumName(kind) << " prompt: " << testtouch::Finger::Enabled(Prompt(kind).button->gameObject()).message();
    return &Prompt(kind).button->gameObject();
  }
  // The assertions here leave only this helper, not its caller. A failed departure therefore lets
  // the calling steps run on until the test body looks for fatal failures.
  void SailOut() {
    ASSERT_TRUE(StepUntilMoored());
    TapSail();
    ASSERT_TRUE(StepUntil(State::Voyaging, 5));
    engine.RunFor(0.5, kDt);
  }
  // Dereferences the active plunder, so a voyage must have brought the ship to an island first, as
  // SailToFirstIsland does for the callers here.
  PlunderVoyage& Island() { return *PlayerShipManager::instance->activePlunder; }
  DivePointController& DivePoint(bool fromSea) {
    // The side facing the island decides the spot. With the island on the left, the deck side
    // gives DivePort and the water side ClimbPort; otherwise the starboard pair is used.
    const bool left = Island().hasIslandOnLeft;
    const char* name = fromSea ? (left ? "ClimbPort" : "ClimbStarboard") : (left ? "DivePort" : "DiveStarboard");
    return *Ship().Find(name)->gameObject().GetComponent<DivePointController>();
  }
  // The flag can flip before the fall is over, so the extra second and a half lets the captain
  // reach the water before anyone walks on.
  void OverTheSide() {
    SailToFirstIsland();
    ASSERT_TRUE(WalkTo(DivePoint(false).transform().position()));
    TapPrompt(Kind::Dive);
    ASSERT_TRUE(StepUntil([] { return Captain().onPlunder; }, 2));
    engine.RunFor(1.5, kDt);  // in the water
  }
  // Walks toward a spot on deck until its prompt comes up.
  bool WalkToPrompt(const char* spot, Kind kind) {
    // Stops as soon as the prompt is flagged as shown, which may be before it can be pressed.
    // Callers follow it with ShownPrompt to wait for the button.
    return WalkToward(Ship().Find(spot)->position(), 0.2f, 20, [&] { return Prompt(kind).isShown; });
  }
  TreasureCrossController& Cross() {
    return *Island().clonedHolder->transform().Find("TreasureCross")->gameObject().GetComponent<TreasureCrossController>();
  }
  // Ends once the chest exists, which is where the claim and ad cases start. Those then wait for
  // their own button through Shown.
  void DigTheTreasure() {
    OverTheSide();
    ASSERT_TRUE(WalkTo(Cross().transform().position(), 0.5f, 30));
    const GameObject* dig = ShownPrompt(Kind::Dig);
    Tap(*dig);
    ASSERT_TRUE(StepUntil([&] { return Cross().chestSpawned; }, 6));
  }
  void UpInTheNest() {
    SailOut();
    ASSERT_TRUE(WalkToPrompt("CrowNest", Kind::Viewing));
    Tap(*ShownPrompt(Kind::Viewing));
    ASSERT_TRUE(Handler().BirdViewing);
  }
};

// Lambdas returning a pointer use EXPECT, since ASSERT needs a void function. A failed EXPECT
// there does not stop the case, so the press is still tried.
const ButtonCase kButtons[] = {
    {"SET SAIL", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       EXPECT_TRUE(t.StepUntilMoored());
       return &t.Object("Canvas/SailButton");
     },
     [](PressEveryButtonTest& t) { EXPECT_TRUE(t.StepUntil(PressEveryButtonTest::State::Voyaging, 5)); }},

    {"SET SAIL from the starboard rail", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       EXPECT_TRUE(t.StepUntilMoored());
       t.engine.RunFor(3.5, PressEveryButtonTest::kDt);  // the preview shot hands the camera back
       // The target is an offset from the ship's position, so the case follows the ship if its
       // mooring moves.
       EXPECT_TRUE(t.WalkTo(PressEveryButtonTest::Ship().position() + Vec3{1.8f, 0.8f, -2.0f}, 0.3f));
       return &t.Object("Canvas/SailButton");
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(t.StepUntil(PressEveryButtonTest::State::Voyaging, 5)) << "anywhere on deck is aboard";
     }},

    {"SELL", [] { Prefs::SetInt("n_TradeGoods_count", 25); },
     [](PressEveryButtonTest& t) -> const GameObject* {
       EXPECT_TRUE(t.StepUntilMoored());
       t.engine.RunFor(1.0, PressEveryButtonTest::kDt);
       return &HarborManager::instance->transform().Find("TradeArea")->gameObject().GetComponent<TradeAreaController>()->button->gameObject();
     },
     [](PressEveryButtonTest& t) {
       t.engine.RunFor(2.0, PressEveryButtonTest::kDt);
       // Of the 25 goods seeded, 10 are gone and 20 doubloons are there, two for each good sold.
       EXPECT_EQ(PressEveryButtonTest::Count(Resource::TradeGoods), 15);
       EXPECT_EQ(PressEveryButtonTest::Count(Resource::Doubloon), 20);
     }},

    {"DIVE", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.SailToFirstIsland();
       EXPECT_TRUE(t.WalkTo(t.DivePoint(false).transform().position()));
       const GameObject* dive = t.ShownPrompt(PressEveryButtonTest::Kind::Dive);
       EXPECT_EQ(t.Prompt(PressEveryButtonTest::Kind::Dive).label->text, "<b>DIVE</b>");
       return dive;
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(t.StepUntil([] { return PressEveryButtonTest::Captain().onPlunder; }, 2)) << "over the side";
     }},

    {"CLIMB", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.OverTheSide();
       t.engine.RunFor(1.0, PressEveryButtonTest::kDt);
       EXPECT_TRUE(t.WalkTo(t.DivePoint(true).transform().position()));
       // Diving and climbing share one prompt kind, so only the label tells which of the two is on
       // offer.
       const GameObject* climb = t.ShownPrompt(PressEveryButtonTest::Kind::Dive);
       EXPECT_EQ(t.Prompt(PressEveryButtonTest::Kind::Dive).label->text, "<b>CLIMB</b>") << "from the water it reads CLIMB";
       return climb;
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(t.StepUntil([] { return !PressEveryButtonTest::Captain().onPlunder; }, 2)) << "back aboard";
     }},

    {"DIG", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.OverTheSide();
       EXPECT_TRUE(t.WalkTo(t.Cross().transform().position(), 0.5f, 30));
       return t.ShownPrompt(PressEveryButtonTest::Kind::Dig);
     },
     [](PressEveryButtonTest& t) { EXPECT_TRUE(t.StepUntil([&] { return t.Cross().chestSpawned; }, 6)); }},

    {"CLAIM", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.DigTheTreasure();
       return t.Shown(t.Cross().regularClaimButton->gameObject());
     },
     [](PressEveryButtonTest& t) {
       t.engine.RunFor(4.0, PressEveryButtonTest::kDt);
       EXPECT_EQ(PressEveryButtonTest::Count(Resource::Doubloon), 125) << "the day-1 claim";
     }},

    {"WATCH AD", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.DigTheTreasure();
       return t.Shown(t.Cross().rewardedButton->button->gameObject());
     },
     [](PressEveryButtonTest& t) {
       t.engine.RunFor(6.0, PressEveryButtonTest::kDt);
       // Three times the 125 of the plain claim is 375, so a change to the day-1 amount has to be
       // made in both cases.
       EXPECT_EQ(PressEveryButtonTest::Count(Resource::Doubloon), 375) << "three times the claim after the ad";
     }},

    {"FISH", [] { Prefs::SetInt("Sloop_FishingSpot_currentLevel", 1); },
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.SailOut();
       EXPECT_TRUE(t.WalkToPrompt("FishingSpot", PressEveryButtonTest::Kind::Fishing));
       return t.ShownPrompt(PressEveryButtonTest::Kind::Fishing);
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(PressEveryButtonTest::Handler().fishing);
       // The wait is taken from the spot's own rate plus a second, so retuning the fishing speed
       // does not break the case. The lower bound on the count leaves room for a larger haul.
       const float rate = PressEveryButtonTest::Ship().Find("FishingSpot")->gameObject().GetComponent<FishingController>()->fishingRate;
       t.engine.RunFor(rate + 1.0, PressEveryButtonTest::kDt);
       EXPECT_GE(PressEveryButtonTest::Count(Resource::TradeGoods), 2) << "a catch";
     }},

    {"COOK", [] { Prefs::SetInt("Sloop_CookingSpot_currentLevel", 1); },
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.SailOut();
       EXPECT_TRUE(t.WalkToPrompt("CookingSpot", PressEveryButtonTest::Kind::Cooking));
       return t.ShownPrompt(PressEveryButtonTest::Kind::Cooking);
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(PressEveryButtonTest::Handler().Cooking);
       t.engine.RunFor(6.0, PressEveryButtonTest::kDt);
       EXPECT_GE(PressEveryButtonTest::Count(Resource::TradeGoods), 3) << "a meal";
     }},

    {"LOOKOUT", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.SailOut();
       EXPECT_TRUE(t.WalkToPrompt("CrowNest", PressEveryButtonTest::Kind::Viewing));
       return t.ShownPrompt(PressEveryButtonTest::Kind::Viewing);
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(PressEveryButtonTest::Handler().BirdViewing);
       t.engine.RunFor(3.0, PressEveryButtonTest::kDt);
       // The nest is expected above 7 and the deck below 2 in the climb-down case, so neither
       // check can pass at the other's height.
       EXPECT_GT(PressEveryButtonTest::Captain().transform().position().y, 7.0f) << "up in the nest";
     }},

    {"CLIMB DOWN", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.UpInTheNest();
       return t.ShownPrompt(PressEveryButtonTest::Kind::Landing);
     },
     [](PressEveryButtonTest& t) {
       EXPECT_TRUE(t.StepUntil([] { return !PressEveryButtonTest::Handler().BirdViewing; }, 4)) << "back on deck";
       t.engine.RunFor(1.0, PressEveryButtonTest::kDt);
       EXPECT_LT(PressEveryButtonTest::Captain().transform().position().y, 2.0f);
     }},

    {"STEER", [] {},
     [](PressEveryButtonTest& t) -> const GameObject* {
       t.SailOut();
       EXPECT_TRUE(t.WalkToPrompt("HelmArea", PressEveryButtonTest::Kind::Helm));
       return t.ShownPrompt(PressEveryButtonTest::Kind::Helm);
     },
     [](PressEveryButtonTest&) {
       EXPECT_TRUE(PressEveryButtonTest::Handler().helming);
       // No frames are stepped between the press and this check, so the boost must be in place by
       // the time the tap returns.
       EXPECT_GT(VoyageManager::instance->boost, 1.0f) << "the helm speeds the ship";
     }},
};

}  // namespace

// The steps run in a fixed order, and everything up to the tap is an ASSERT: a press on a wrong or
// unreachable element would make the final check meaningless.
TEST_P(PressEveryButtonTest, ThePressOnItsScreenRectangleDoesWhatItSays) {
  const ButtonCase& c = GetParam();
  c.seed();
  Launch();
  const GameObject* button = c.reach(*this);
  // Picks up ASSERT failures from the void helpers, which could not stop the test from inside the
  // row's steps.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(button, nullptr);
  // Some rows return their button without waiting for it, so this is the first time its readiness
  // is checked for them.
  ASSERT_TRUE(testtouch::Finger::Enabled(*button)) << c.label;
  ASSERT_TRUE(finger.TapElement(*button)) << c.label;
  c.happened(*this);
}

INSTANTIATE_TEST_SUITE_P(ShippedStage, PressEveryButtonTest, ::testing::ValuesIn(kButtons),
                         [](const ::testing::TestParamInfo<ButtonCase>& p) {
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, and names must be unique. "CLIMB DOWN" becomes CLIMBDOWN; two
                           // labels differing only in spaces or punctuation would clash.
                           std::string name;
                           for (const char* ch = p.param.label; *ch; ++ch)
                             if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
                           return name;
                         });
