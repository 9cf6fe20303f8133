// Events, routines and delayed calls, stepped on the engine's own clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

using namespace engine;

namespace {

// Stands at the receiving end of an event. Its handler counts the calls and keeps the arguments,
// so a test can tell whether a raise reached this component.
class Listener : public Component {
  ENGINE_COMPONENT(Listener)
 public:
  int calls = 0;
  std::vector<int> seen;
  void OnValue(int v) {
    ++calls;
    seen.push_back(v);
  }
};

// Hosts the routines under test. They are member coroutines that leave their traces in a log or
// through a pointer, so progress can be read between two engine steps.
class Host : public Component {
  ENGINE_COMPONENT(Host)
 public:
  std::vector<std::string> log;
  // Each log entry marks one resume point. With 0.5 s and steps of 1/64 s, the entries appear in
  // the start call, in step 32 and in step 33.
  Routine Steps(float seconds) {
    log.push_back("begin");
    co_await WaitSeconds(seconds);
    log.push_back("after-wait");
    co_await NextFrame();
    log.push_back("next-frame");
  }
  // Never returns by itself. It counts before it waits, so the start call gives 1 and k frames
  // give k + 1. The target of n must outlive the routine, which keeps the pointer across its
  // waits.
  Routine Counter(int* n) {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  }
  // The first wait moves the stop into a frame, where other routines of the host are already
  // running. The stop covers this routine too, so the second wait is not resumed and after stays
  // at 1.
  Routine StopsEverything(int* after) {
    co_await NextFrame();
    StopAllRoutines();
    ++*after;  // the rest of this step still runs, like in the engines we model
    co_await NextFrame();
    ++*after;
  }
};

class EventRoutineTest : public ::testing::Test {
 protected:
  Engine engine;
  // A power of two is exact in binary, so summed steps meet the waits without rounding: 16 steps
  // are exactly 0.25 s and 32 are 0.5 s.
  static constexpr double kDt = 1.0 / 64.0;
};

}  // namespace

TEST_F(EventRoutineTest, EventCallsInSubscriptionOrderAndSkipsDestroyedOwners) {
  Event<int> ev;
  auto* a = GameObject::Create("A")->AddComponent<Listener>();
  auto* b = GameObject::Create("B")->AddComponent<Listener>();
  std::vector<std::string> order;
  ev.Add(a, [&](int) { order.push_back("a"); });
  ev.Add(b, &Listener::OnValue);
  ev.Add([&](int) { order.push_back("free"); });
  ev.Raise(1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "free"}));
  EXPECT_EQ(b->calls, 1);
  // Destruction takes effect at the end of a frame, so a step has to run before the next raise can
  // find the owner gone.
  Destroy(&b->gameObject());
  engine.Step(kDt);
  ev.Raise(2);  // b is gone: never called
  // Three subscriptions less the one owned by b. The listener added without an owner has nothing
  // to die with and stays.
  EXPECT_EQ(ev.Count(), 2u);
}

TEST_F(EventRoutineTest, RaiseIsSafeAgainstSubscribeAndUnsubscribeInsideHandlers) {
  Event<> ev;
  int first = 0, second = 0, added = 0;
  // Declared before the first handler and filled in after it, because that handler must come
  // earlier in the order and still be able to name the later subscription.
  Event<>::Id secondId;
  ev.Add([&] {
    ++first;
    ev.Remove(secondId);                  // removes a later listener: it is skipped this time
    ev.Add([&] { ++added; });            // joins from the next raise on
  });
  secondId = ev.Add([&] { ++second; });
  ev.Raise();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(added, 0);
  // The first handler runs again, removes an id that is already gone and adds another listener.
  // Only the one added during the first raise is called, so added is 1 and not 2.
  ev.Raise();
  EXPECT_EQ(added, 1);
}

TEST_F(EventRoutineTest, RemoveByMemberTakesTheSubscriptionAway) {
  Event<int> ev;
  auto* a = GameObject::Create("A")->AddComponent<Listener>();
  ev.Add(a, &Listener::OnValue);
  // The pair of owner and member function identifies the subscription, so no id has to be kept for
  // it.
  ev.Remove(a, &Listener::OnValue);
  ev.Raise(5);
  EXPECT_EQ(a->calls, 0);
}

TEST_F(EventRoutineTest, DestroyDuringARaiseStillLetsTheFrameSeeTheListener) {
  Event<int> ev;
  auto* a = GameObject::Create("A")->AddComponent<Listener>();
  auto* b = GameObject::Create("B")->AddComponent<Listener>();
  // This handler stays subscribed after b is destroyed and runs again in the second raise. The Ref
  // then tests false, so the object is not destroyed twice.
  Ref<Listener> target(b);
  ev.Add(a, [target](int) {
    if (target) Destroy(&target->gameObject());
  });
  ev.Add(b, &Listener::OnValue);
  ev.Raise(3);
  EXPECT_EQ(b->calls, 1) << "destruction is deferred to the end of the frame";
  engine.Step(kDt);
  ev.Raise(4);
  EXPECT_EQ(ev.Count(), 1u);
}

TEST_F(EventRoutineTest, RoutineRunsSynchronouslyToItsFirstWaitThenOnGameTime) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  // The routine runs inside this call up to its first wait, which is why "begin" is logged before
  // any engine step.
  h->StartRoutine(h->Steps(0.5f));
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin"}));
  // 31 steps are 0.484 s, one short of the wait.
  engine.Run(31, kDt);
  EXPECT_EQ(h->log.size(), 1u);
  engine.Step(kDt);  // 32/64 = 0.5 s
  EXPECT_EQ(h->log.back(), "after-wait");
  engine.Step(kDt);
  EXPECT_EQ(h->log.back(), "next-frame");
}

TEST_F(EventRoutineTest, NextFrameMeansExactlyOneFrame) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  int n = 0;
  h->StartRoutine(h->Counter(&n));
  EXPECT_EQ(n, 1);
  // One count from the start call and one from each of the five frames.
  engine.Run(5, kDt);
  EXPECT_EQ(n, 6);
}

TEST_F(EventRoutineTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealtime) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  bool scaled = false, real = false;
  // A coroutine lambda reaches its captures through the closure object, not through the
  // coroutine's own frame. The closure is therefore a named local that outlives the routine.
  auto scaledWait = [&]() -> Routine {
    co_await WaitSeconds(0.25f);
    scaled = true;
  };
  auto realWait = [&]() -> Routine {
    co_await WaitRealtime(0.25f);
    real = true;
  };
  h->StartRoutine(scaledWait());
  h->StartRoutine(realWait());
  Time::SetTimeScale(0);
  // 32 steps are 0.5 s of real time, twice what the real-time wait needs, while game time stands
  // still.
  engine.Run(32, kDt);
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
  Time::SetTimeScale(1);
  // 16 steps are exactly the 0.25 s wait, so none of the frozen time was credited and none of the
  // wait was lost.
  engine.Run(16, kDt);
  EXPECT_TRUE(scaled);
}

TEST_F(EventRoutineTest, RoutinesEndWithTheirHost) {
  auto* go = GameObject::Create("H");
  auto* h = go->AddComponent<Host>();
  int n = 0;
  h->StartRoutine(h->Counter(&n));
  engine.Step(kDt);
  go->SetActive(false);
  int frozen = n;
  engine.Run(3, kDt);
  EXPECT_EQ(n, frozen) << "deactivation ends the routine";
  // Activating the object again does not bring the old routine back, so a new one is started to
  // have something running when the host is destroyed.
  go->SetActive(true);
  h->StartRoutine(h->Counter(&n));
  Destroy(go);
  engine.Run(3, kDt);
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(EventRoutineTest, StopAllFromInsideOwnRoutineIsSafe) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  int n = 0, after = 0;
  // Started first, so it resumes ahead of the stopping routine in the first frame. That gives n
  // its second count before the stop.
  h->StartRoutine(h->Counter(&n));
  h->StartRoutine(h->StopsEverything(&after));
  engine.Run(4, kDt);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(n, 2) << "the counter ran in the start call and the first frame, then was stopped";
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(EventRoutineTest, StopRoutineByHandleAndWaitForAnother) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  int n = 0;
  RoutineHandle counter = h->StartRoutine(h->Counter(&n));
  bool joined = false;
  auto joiner = [&]() -> Routine {
    co_await WaitRoutine(counter);
    joined = true;
  };
  h->StartRoutine(joiner());
  engine.Run(2, kDt);
  EXPECT_FALSE(joined);
  // A stopped routine counts as ended for those waiting on it, so the joiner goes on in the next
  // step although the counter never finished by itself.
  h->StopRoutine(counter);
  EXPECT_FALSE(h->IsRoutineRunning(counter));
  engine.Step(kDt);
  EXPECT_TRUE(joined);
}

// A slot holds one run: restarting stops the last one, starting again over a running one is a
// bug (its handle would be lost), which development builds stop at; a finished run frees the slot.
TEST_F(EventRoutineTest, ASlotHoldsOneRunRestartedOrStartedOnceItEnded) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  int first = 0, second = 0;
  RoutineHandle slot;
  h->StartRoutine(slot, h->Counter(&first));
  // The new run starts inside this call: second gets 1 here and 3 from the frames, while first
  // keeps the 1 from its own start.
  h->RestartRoutine(slot, h->Counter(&second));
  engine.Run(3, kDt);
  EXPECT_EQ(first, 1) << "the restart stopped the first run";
  EXPECT_EQ(second, 4);

  h->StopRoutine(slot);
  // A zero wait followed by a one-frame wait is over within the three frames, so this run ends by
  // itself and not through a stop.
  h->StartRoutine(slot, h->Steps(0.0f));
  engine.Run(3, kDt);
  EXPECT_FALSE(h->IsRoutineRunning(slot));
  h->StartRoutine(slot, h->Counter(&first));  // the ended run left the slot free
  EXPECT_TRUE(h->IsRoutineRunning(slot));
#ifndef NDEBUG
  // In this style the child process runs the test anew from the start instead of going on from a
  // fork in the middle of it. The slot in the parent is left as it was.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(h->StartRoutine(slot, h->Counter(&second)), "started again while its last run still runs");
#endif
}

TEST_F(EventRoutineTest, WaitUntilResumesInTheFrameTheConditionHolds) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  bool flag = false, done = false;
  auto r = [&]() -> Routine {
    co_await WaitUntil([&] { return flag; });
    done = true;
  };
  h->StartRoutine(r());
  engine.Run(3, kDt);
  EXPECT_FALSE(done);
  flag = true;
  // The flag was set between frames, and the very next step must notice it.
  engine.Step(kDt);
  EXPECT_TRUE(done);
}

TEST_F(EventRoutineTest, InvokeByNameFiresOnceAndCanBeCancelled) {
  auto* h = GameObject::Create("H")->AddComponent<Host>();
  int fired = 0, other = 0;
  h->Invoke("Fire", 0.25f, [&] { ++fired; });
  // Both calls are due at the same moment, so cancelling by name has to pick out the right one and
  // leave the other.
  h->Invoke("Other", 0.25f, [&] { ++other; });
  EXPECT_TRUE(h->IsInvoking("Fire"));
  h->CancelInvoke("Other");
  // 15 steps are 0.234 s, just short of the delay; the 16th makes it 0.25 s.
  engine.Run(15, kDt);
  EXPECT_EQ(fired, 0);
  engine.Step(kDt);
  EXPECT_EQ(fired, 1);
  engine.Run(32, kDt);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(other, 0);
  EXPECT_FALSE(h->IsInvoking("Fire"));
}

TEST_F(EventRoutineTest, InvokeRepeatingAndDestroyedHost) {
  auto* go = GameObject::Create("H");
  auto* h = go->AddComponent<Host>();
  int ticks = 0;
  h->InvokeRepeating("Tick", 0.25f, 0.25f, [&] { ++ticks; });
  engine.Run(64, kDt);  // 1 s: fires at 0.25, 0.5, 0.75, 1.0
  EXPECT_EQ(ticks, 4);
  Destroy(go);
  engine.Run(64, kDt);
  EXPECT_EQ(ticks, 4);
}

TEST_F(EventRoutineTest, RunningRoutinesAreCountedPerHostAndInTotal) {
  auto* a = GameObject::Create("A")->AddComponent<Host>();
  auto* b = GameObject::Create("B")->AddComponent<Host>();
  int n = 0;
  RoutineHandle first = a->StartRoutine(a->Counter(&n));
  a->StartRoutine(a->Steps(0.25f));
  b->StartRoutine(b->Counter(&n));
  EXPECT_EQ(a->RunningRoutineCount(), 2u);
  EXPECT_EQ(b->RunningRoutineCount(), 1u);
  EXPECT_EQ(engine.routines().RunningCount(), 3u);

  a->StopRoutine(first);
  EXPECT_EQ(a->RunningRoutineCount(), 1u) << "stopped by its handle";
  // The timed routine needs 16 steps for its wait and one more for the next frame, so 32 steps
  // leave room.
  engine.Run(32, kDt);
  EXPECT_EQ(a->RunningRoutineCount(), 0u) << "the timed steps ran to their end";
  a->StartRoutine(a->Counter(&n));
  // Stopped from a foreign host's handle, as a routine hosted elsewhere is.
  RoutineHandle hostedOnB = b->StartRoutine(a->Counter(&n));
  EXPECT_EQ(b->RunningRoutineCount(), 2u);
  // The routine is a member of a but was started through b, and the host that started it is the
  // one that counts it. A handle can be stopped through either.
  a->StopRoutine(hostedOnB);
  EXPECT_EQ(b->RunningRoutineCount(), 1u);

  b->gameObject().SetActive(false);
  EXPECT_EQ(b->RunningRoutineCount(), 0u) << "deactivation ends them";
  Destroy(&a->gameObject());
  engine.Run(2, kDt);
  EXPECT_EQ(engine.routines().RunningCount(), 0u) << "a destroyed host's routines leave the total";
}

TEST_F(EventRoutineTest, PendingDelayedCallsAreCountedPerHostAndInTotal) {
  auto* go = GameObject::Create("H");
  auto* h = go->AddComponent<Host>();
  auto* other = GameObject::Create("O")->AddComponent<Host>();
  h->Invoke("Once", 0.25f, [] {});
  h->Invoke("Cancelled", 0.25f, [] {});
  h->InvokeRepeating("Tick", 0.25f, 0.25f, [] {});
  other->Invoke("Once", 1.0f, [] {});
  EXPECT_EQ(h->PendingInvokeCount(), 3u);
  EXPECT_EQ(engine.routines().PendingInvokeCount(), 4u);
  h->CancelInvoke("Cancelled");
  h->CancelInvoke("Cancelled");
  EXPECT_EQ(h->PendingInvokeCount(), 2u) << "a call cancelled twice leaves once";
  // After 0.5 s the one-off call has fired at 0.25 s, the repeating one is waiting for its next
  // turn, and the other host's call at 1 s is still to come.
  engine.Run(32, kDt);
  EXPECT_EQ(h->PendingInvokeCount(), 1u) << "the one-off call fired, the repeating one stays";
  EXPECT_EQ(other->PendingInvokeCount(), 1u);
  Destroy(go);
  engine.Run(2, kDt);
  EXPECT_EQ(engine.routines().PendingInvokeCount(), 1u) << "a destroyed host's calls leave the total";
  // Without a name, all of the host's pending calls are dropped.
  other->CancelInvoke();
  EXPECT_EQ(other->PendingInvokeCount(), 0u);
  EXPECT_EQ(engine.routines().PendingInvokeCount(), 0u);
}
