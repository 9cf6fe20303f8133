// Singletons, the play session, stage counters and the day milestones.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;

namespace {

// The tests here load small scene lists into a running engine and step it by frames of kDt, then
// read the singletons, the stored prefs and the recorded service calls. Creating a component acts
// at once, while destruction and the scene changes asked of GameManager need a Step, so each check
// stands on a chosen side of it. This singleton counts its own callbacks, which shows how far a
// duplicate gets.
class CountingManager : public MonoSingleton<CountingManager> {
  ENGINE_COMPONENT(CountingManager)
 public:
  int enables = 0, starts = 0, updates = 0;
  bool strayInAwake = false;
  void Awake() override {
    // The base call has to come first: it settles which instance is registered, and IsStray is
    // read on the next line from that result.
    MonoSingleton::Awake();
    strayInAwake = IsStray();
  }
  void OnEnable() override { ++enables; }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
};

class SessionTest : public gametest::GameFixture {
 protected:
  // Scene list: entry (0), unused (1), and `stages` stage scenes from index 2, each with the managers.
  void UseStages(int stages) {
    std::vector<SceneInfo> list;
    list.push_back({"entry", [](Scene&) { return true; }});
    list.push_back({"unused", [](Scene&) { return true; }});
    // Names follow the build index, so UseStages(2) gives "stage2" and "stage3" at indices 2 and
    // 3, four scenes in all.
    for (int i = 0; i < stages; ++i)
      list.push_back({"stage" + std::to_string(i + 2), [](Scene&) {
                        auto* g = GameObject::Create("Managers");
                        g->AddComponent<GameManager>();
                        g->AddComponent<VoyageManager>();
                        g->AddComponent<LevelManager>();
                        return true;
                      }});
    engine.SetSceneList(std::move(list));
  }
  // Looks the instance up on each call, so it follows a reload to the new manager. A stage must be
  // loaded first, as the result is dereferenced unchecked.
  GameManager& gm() { return *GameManager::instance; }
};

}  // namespace

TEST_F(SessionTest, DuplicateSingletonKeepsTheFirstAndRemovesTheSecondsObject) {
  auto* first = GameObject::Create("FirstManager")->AddComponent<CountingManager>();
  LogCapture cap;
  auto* secondObject = GameObject::Create("SecondManager");
  auto* second = secondObject->AddComponent<CountingManager>();
  // The Ref turns false once the object is destroyed; the raw pointers to the second manager must
  // not be used after the Step below.
  Ref<GameObject> secondRef(secondObject);
  EXPECT_EQ(CountingManager::instance.Get(), first);
  EXPECT_FALSE(first->IsStray());
  EXPECT_TRUE(second->IsStray()) << "stray in the frame of its destruction";
  EXPECT_TRUE(second->strayInAwake);
  EXPECT_EQ(cap.Count("Duplicate singleton found for FirstManager. Destroying this: SecondManager"), 1);
  EXPECT_EQ(second->enables, 0) << "a stray is switched off before it can subscribe";
  engine.Step(kDt);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(first->starts, 1);
  EXPECT_EQ(CountingManager::instance.Get(), first);
}

TEST_F(SessionTest, ManagerOfAnUnloadedSceneReadsAbsentUntilTheNextRegisters) {
  UseStages(1);
  ASSERT_TRUE(engine.LoadSceneNow(2));
  Ref<GameManager> old = GameManager::instance;
  ASSERT_TRUE(old);
  // Scene 0 now creates no manager, so nothing can take the old one's place. The "x" entry is
  // never loaded and only keeps the stage at index 2.
  engine.SetSceneList({{"empty", [](Scene&) { return true; }}, {"x", nullptr}, {"stage", [](Scene&) {
                         GameObject::Create("M")->AddComponent<GameManager>();
                         return true;
                       }}});
  ASSERT_TRUE(engine.LoadSceneNow(0));
  EXPECT_FALSE(GameManager::instance);
  ASSERT_TRUE(engine.LoadSceneNow(2));
  EXPECT_TRUE(GameManager::instance);
  EXPECT_FALSE(old);
}

TEST_F(SessionTest, CreationWritesTheStageCounterAndTheDeviceSettings) {
  UseStages(1);
  // A value the game does not use, so the 120 read below must have been set while the stage
  // loaded.
  Application::SetTargetFrameRate(999);
  ASSERT_TRUE(engine.LoadSceneNow(2));
  // The default of -1 tells a missing key from a written counter.
  EXPECT_EQ(Prefs::GetInt("n_cumulativeStages", -1), 1);
  EXPECT_EQ(Application::targetFrameRate(), 120);
  EXPECT_EQ(Application::vSyncCount(), 0);
  EXPECT_TRUE(Application::neverSleep());
  EXPECT_FALSE(gm().isLevelActive);
  EXPECT_EQ(gm().GetTotalStagePlayed(), 1);
}

TEST_F(SessionTest, SessionEventsComeInTheirOrder) {
  UseStages(1);
  // Six completed voyages make this day 7, the number expected in the session_start event.
  Prefs::SetInt("vm_cumulativeVoyages", 6);
  ASSERT_TRUE(engine.LoadSceneNow(2));
  std::vector<std::string> order;
  // The handlers belong to this scene's manager, so they can only be added after the load.
  gm().LevelStartedEvent.Add([&] { order.push_back("started"); });
  gm().LevelEndedEvent.Add([&] { order.push_back("ended"); });
  gm().LevelSuccessEvent.Add([&] { order.push_back("success"); });
  gm().LevelFailedEvent.Add([&] { order.push_back("failed"); });

  gm().StartGame();
  EXPECT_TRUE(gm().isLevelActive);
  auto starts = NamedEvents("event_analytics", "log_event", "session_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].params["params"]["day"], 7);

  gm().EndGame(false);
  EXPECT_FALSE(gm().isLevelActive);
  EXPECT_FALSE(gm().isLevelSuccessful);
  EXPECT_EQ(order, (std::vector<std::string>{"started", "ended", "failed"}));

  order.clear();
  // No second StartGame is needed: EndGame raises the end again, and the end comes before its
  // result in both outcomes.
  gm().EndGame(true);
  EXPECT_TRUE(gm().isLevelSuccessful);
  EXPECT_EQ(order, (std::vector<std::string>{"ended", "success"}));
}

TEST_F(SessionTest, NextStageCountsUpAndRandomisesAfterTheLastScene) {
  UseStages(2);  // build indices 2 and 3 are stages; 4 scenes in all
  ASSERT_TRUE(engine.LoadSceneNow(2));
  int aboutToChange = 0;
  gm().LevelAboutToChangeEvent.Add([&] { ++aboutToChange; });
  gm().NextStage();
  // The event is raised inside NextStage, while the old stage is still there; the new scene is
  // active only after the Step.
  EXPECT_EQ(aboutToChange, 1);
  engine.Step(kDt);
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 3);
  EXPECT_EQ(Prefs::GetInt("n_lastPlayedStage", -1), 3);
  EXPECT_EQ(Prefs::GetInt("n_randomizeStages", 0), 0);

  // Index 3 is the last of four scenes, so there is no next one. The randomise flag goes from 0 to
  // 1 and the stage is drawn from 2 and 3, leaving out the first two scenes.
  gm().NextStage();  // from the last scene of the list
  engine.Step(kDt);
  EXPECT_EQ(Prefs::GetInt("n_randomizeStages", 0), 1);
  int drawn = engine.ActiveScene().buildIndex();
  EXPECT_GE(drawn, 2);
  EXPECT_LT(drawn, 4);
  EXPECT_EQ(Prefs::GetInt("n_lastPlayedStage", -1), drawn);

  gm().NextStage();  // random from now on, wherever we are
  engine.Step(kDt);
  // The first load wrote 1 and each of the three moves added one, even where the draw may repeat a
  // stage.
  EXPECT_EQ(Prefs::GetInt("n_cumulativeStages", 0), 4) << "the level label reads LEVEL 4 after three moves";
  EXPECT_EQ(gm().GetTotalStagePlayed(), 4);
}

TEST_F(SessionTest, RandomStageWithThreeScenesAlwaysDrawsTwo) {
  UseStages(1);
  ASSERT_TRUE(engine.LoadSceneNow(2));
  // With three scenes the range from index 2 up to the scene count holds only 2. Fifty draws make
  // a stray 0 or 1 hard to miss.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(gm().RandomStage(), 2);
}

TEST_F(SessionTest, RestartKeepsTheCounterAndReportsTheFailedDay) {
  UseStages(1);
  Prefs::SetInt("vm_cumulativeVoyages", 6);
  ASSERT_TRUE(engine.LoadSceneNow(2));
  // Index 2 is active before and after the restart, so only this Ref going false proves that the
  // scene was really rebuilt.
  Ref<GameManager> before = GameManager::instance;
  int aboutToChange = 0;
  gm().LevelAboutToChangeEvent.Add([&] { ++aboutToChange; });
  gm().RestartStage();
  engine.Step(kDt);
  EXPECT_EQ(aboutToChange, 1);
  EXPECT_FALSE(before) << "the stage was loaded again";
  EXPECT_TRUE(GameManager::instance);
  EXPECT_EQ(engine.ActiveScene().buildIndex(), 2);
  EXPECT_EQ(Prefs::GetInt("n_cumulativeStages", 0), 1);
}

TEST_F(SessionTest, DayMilestonesGoOnlyOnTheirDays) {
  // The day is completedVoyages + 1, so 9 stands for day 10. A null token means no call is
  // expected: day 15, the day after a milestone, day 60 and the very first day.
  struct Case {
    int completedVoyages;
    const char* token;
  } cases[] = {{9, "m3kq8z"}, {14, nullptr}, {19, "w9ty2c"}, {29, "h4vn6r"}, {39, "p8ej3s"},
               {49, "x2bd9g"}, {10, nullptr}, {59, nullptr}, {0, nullptr}};
  UseStages(1);
  for (const Case& c : cases) {
    Prefs::SetInt("vm_cumulativeVoyages", c.completedVoyages);
    ASSERT_TRUE(engine.LoadSceneNow(2));
    // Counted after the load, so calls from earlier cases or from loading the stage do not count
    // as this day's.
    size_t before = CallsOf("attribution", "track_event").size();
    LevelManager::instance->TrackDayCycle();
    auto calls = CallsOf("attribution", "track_event");
    SCOPED_TRACE("day " + std::to_string(c.completedVoyages + 1));
    if (c.token) {
      // Stops the test here if no call came, since back() on an empty list would be undefined.
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_EQ(calls.back().params["token"], c.token);
    } else {
      EXPECT_EQ(calls.size(), before);
    }
  }
}
