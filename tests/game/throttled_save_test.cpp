// The throttled save that the counters and the upgrade pads keep their state through: at most one
// write per interval of game time while changes come, none while nothing changed, what waits written
// when the app pauses or quits or its owner is switched off or destroyed, and a write that must go
// out now whatever the throttle.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/ThrottledSave.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ThrottledSave;

namespace {

constexpr const char* kKey = "number";

// One number kept in the store, its handlers forwarded as the game's owners forward theirs. Each
// write is remembered, with the game time it went out at, in a list that outlives the component.
class SavedNumber : public Component {
  ENGINE_COMPONENT(SavedNumber)

 public:
  int value = 0;
  std::vector<float>* writes = nullptr;

  void Set(int v) {
    value = v;
    save.MarkDirty();
  }
  void LateUpdate() override { save.Tick(); }
  void OnApplicationPause(bool paused) override { save.OnApplicationPause(paused); }
  void OnApplicationQuit() override { save.OnApplicationQuit(); }
  void OnDisable() override { save.OnDisable(); }
  void OnDestroy() override { save.OnDestroy(); }

  ThrottledSave save{[this] {
    writes->push_back(Time::time());
    Prefs::SetInt(kKey, value);
  }};
};

class ThrottledSaveTest : public gametest::GameFixture {
 protected:
  ThrottledSaveTest() {
    go = GameObject::Create("Number");
    number = go->AddComponent<SavedNumber>();
    number->writes = &writes;
    engine.Step(kDt);
  }

  // A change whose slot is not up yet: one change written, a second within the interval.
  void LeaveAChangeWaiting() {
    number->Set(1);
    engine.Step(kDt);
    ASSERT_EQ(writes.size(), 1u);
    number->Set(2);
    engine.Run(3, kDt);
    ASSERT_EQ(writes.size(), 1u) << "the second change waits for its slot";
    ASSERT_EQ(store.GetInt(kKey), 1);
  }

  std::vector<float> writes;
  GameObject* go = nullptr;
  SavedNumber* number = nullptr;
};

TEST_F(ThrottledSaveTest, NothingChangedWritesNothing) {
  engine.RunFor(2.0, kDt);
  EXPECT_TRUE(writes.empty());
  EXPECT_FALSE(store.HasKey(kKey));
}

TEST_F(ThrottledSaveTest, ChangesEveryFrameAreWrittenOncePerIntervalAndTheLastOneGoesOut) {
  const float first = Time::time() + static_cast<float>(kDt);
  for (int frame = 0; frame < 128; ++frame) {
    number->Set(frame);
    engine.Step(kDt);
  }
  ASSERT_EQ(writes.front(), first) << "the first change goes out in the frame it was made";
  for (size_t i = 1; i < writes.size(); ++i)
    EXPECT_FLOAT_EQ(writes[i] - writes[i - 1], ThrottledSave::kInterval) << i;
  // Two seconds of changes at 64 frames a second: a write every 16 frames.
  EXPECT_EQ(writes.size(), 8u);
  EXPECT_LT(store.GetInt(kKey), 127) << "the last change is still waiting for its slot";

  engine.RunFor(ThrottledSave::kInterval, kDt);
  EXPECT_EQ(store.GetInt(kKey), 127);
  const size_t written = writes.size();
  engine.RunFor(2.0, kDt);
  EXPECT_EQ(writes.size(), written) << "nothing more to write";
}

TEST_F(ThrottledSaveTest, AChangeAfterAQuietSpellGoesOutAtTheNextFrame) {
  number->Set(1);
  engine.Step(kDt);
  engine.RunFor(1.0, kDt);
  number->Set(2);
  engine.Step(kDt);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(store.GetInt(kKey), 2);
}

// A way for the owner to go, taken within a frame of `dt`, and what brings the app back after it
// where there is a way back.
struct Way {
  const char* name;
  void (*take)(Engine&, GameObject&, double dt);
  void (*back)(Engine&);
};

constexpr Way kPause{"Pause", [](Engine& e, GameObject&, double) { e.Pause(true); },
                     [](Engine& e) { e.Pause(false); }};
constexpr Way kQuit{"Quit", [](Engine& e, GameObject&, double) { e.Quit(); }, nullptr};
constexpr Way kDisable{"Disable", [](Engine&, GameObject& g, double) { g.SetActive(false); }, nullptr};
constexpr Way kDestroy{"Destroy",
                       [](Engine& e, GameObject& g, double dt) {
                         Destroy(&g);
                         e.Step(dt);
                       },
                       nullptr};

struct LeaveCase {
  Way way;
  bool dirty;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
  *os << c.way.name << (c.dirty ? "WithAChangeWaiting" : "WithNothingWaiting");
}

class ThrottledSaveLeaveTest : public ThrottledSaveTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ThrottledSaveLeaveTest, WritesWhatWaitsAndNothingElse) {
  const LeaveCase c = GetParam();
  LeaveAChangeWaiting();
  if (!c.dirty) {
    engine.RunFor(ThrottledSave::kInterval, kDt);
    ASSERT_EQ(writes.size(), 2u);
  }
  const size_t expected = writes.size() + (c.dirty ? 1 : 0);
  c.way.take(engine, *go, kDt);
  EXPECT_EQ(writes.size(), expected);
  EXPECT_EQ(store.GetInt(kKey), 2);
  if (c.way.back) {
    c.way.back(engine);
    engine.RunFor(1.0, kDt);
    EXPECT_EQ(writes.size(), expected) << "written once";
  }
}

INSTANTIATE_TEST_SUITE_P(Leaves, ThrottledSaveLeaveTest,
                         ::testing::Values(LeaveCase{kPause, true}, LeaveCase{kQuit, true},
                                           LeaveCase{kDisable, true}, LeaveCase{kDestroy, true},
                                           LeaveCase{kPause, false}, LeaveCase{kQuit, false},
                                           LeaveCase{kDisable, false}, LeaveCase{kDestroy, false}));

TEST_F(ThrottledSaveTest, AResumedAppThatStaysRunningWritesNothingOnItsReturn) {
  LeaveAChangeWaiting();
  engine.Pause(false);
  EXPECT_EQ(writes.size(), 1u) << "only a pause flushes";
}

TEST_F(ThrottledSaveTest, AnOwnerSwitchedOffOrDestroyedAfterTheStoreIsGoneWritesNothing) {
  LeaveAChangeWaiting();
  Prefs::Bind(nullptr);
  go->SetActive(false);
  Destroy(go);
  engine.Step(kDt);
  Prefs::Bind(&store);
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_EQ(store.GetInt(kKey), 1);
}

TEST_F(ThrottledSaveTest, WriteNowGoesOutAtOnceAndLeavesTheThrottlesSlotAsItWas) {
  LeaveAChangeWaiting();
  number->save.WriteNow();
  EXPECT_EQ(writes.size(), 2u) << "within the interval";
  EXPECT_EQ(store.GetInt(kKey), 2);
  EXPECT_FALSE(number->save.dirty());
  number->save.WriteNow();
  EXPECT_EQ(writes.size(), 3u) << "with nothing changed as well";

  // The next throttled write still falls one interval after the last throttled one.
  number->Set(3);
  const float slot = writes.front() + ThrottledSave::kInterval;
  while (Time::time() + static_cast<float>(kDt) < slot) {
    engine.Step(kDt);
    ASSERT_EQ(writes.size(), 3u) << Time::time();
  }
  engine.Step(kDt);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes.back(), slot);
  EXPECT_EQ(store.GetInt(kKey), 3);
}

TEST_F(ThrottledSaveTest, FlushWritesOnlyAWaitingChange) {
  number->save.Flush();
  EXPECT_TRUE(writes.empty());
  LeaveAChangeWaiting();
  number->save.Flush();
  EXPECT_EQ(writes.size(), 2u);
  EXPECT_EQ(store.GetInt(kKey), 2);
  number->save.Flush();
  EXPECT_EQ(writes.size(), 2u);
}

}  // namespace
