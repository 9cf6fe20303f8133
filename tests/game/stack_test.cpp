// The carried stack (limit, order, removal, the lagging layout and the bounce), the ball sources
// and the cube populator.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/economy/StackBallSource.h"
#include "game/economy/StackPopulator.h"
#include "game/economy/StorageBallSource.h"
#include "game/player/StackController.h"
#include "game/ship/VoyageManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game;
using Movement = StackController::MovementType;

namespace {

// Each axis is checked by itself, so a failure tells which one is off. A tolerance of 0 asks for
// exact equality, which the tests use for objects that must not have moved at all.
void ExpectNear(Vec3 actual, Vec3 expected, float tol, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

class StackTest : public gametest::GameFixture {
 protected:
  // A bearer with its stack root at `rootPos`; the stack is set up while the object is inactive.
  StackController* MakeStack(int limit, bool bouncing = false, Vec3 rootPos = Vec3(0)) {
    bearer_ = GameObject::Create("Bearer");
    // The fields below are filled in before the component first runs in an active object. A test
    // that wants other settings changes them between this call and Activate().
    bearer_->SetActive(false);
    root_ = &GameObject::Create("StackRoot", &bearer_->transform())->transform();
    root_->SetPosition(rootPos);
    auto* stack = bearer_->AddComponent<StackController>();
    stack->stackRoot = root_;
    stack->elementLimit = limit;
    stack->elementPadding = 0.5f;
    stack->bouncing = bouncing;
    return stack;
  }
  void Activate() { bearer_->SetActive(true); }
  Transform* Item(const char* name, Vec3 pos = Vec3(0)) {
    Transform* t = &GameObject::Create(name)->transform();
    t->SetPosition(pos);
    return t;
  }

  // Both pointers are replaced by each MakeStack call and are not cleared when a test destroys the
  // objects, so they must not be used after that.
  GameObject* bearer_ = nullptr;
  Transform* root_ = nullptr;
};

TEST_F(StackTest, APushBeyondTheLimitIsRefusedAndTheStackIsFull) {
  StackController* stack = MakeStack(3);
  Activate();
  std::vector<Transform*> added;
  // The listener records accepted pushes only, so the refused fourth object must be missing from
  // `added`.
  stack->ElementAddedEvent.Add([&](Transform* t) { added.push_back(t); });
  Transform* a = Item("a");
  Transform* b = Item("b");
  Transform* c = Item("c");
  Transform* d = Item("d", {4, 5, 6});
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_TRUE(stack->Push(a));
  EXPECT_TRUE(stack->Push(b));
  EXPECT_FALSE(stack->IsFull());
  EXPECT_TRUE(stack->Push(c));
  EXPECT_TRUE(stack->IsFull());
  EXPECT_FALSE(stack->Push(d));
  EXPECT_EQ(stack->GetElementCount(), 3);
  EXPECT_EQ(added, (std::vector<Transform*>{a, b, c}));
  // A few frames pass first, because a stack that had wrongly kept d would only show it by pulling
  // it towards the root.
  engine.Run(4, kDt);
  ExpectNear(d->position(), {4, 5, 6}, 0, "a refused object is left alone");
  EXPECT_FALSE(stack->Push(nullptr));
}

TEST_F(StackTest, PopGivesTheLastPushedFirstAndRaisesTheRemoval) {
  StackController* stack = MakeStack(5);
  Activate();
  std::vector<Transform*> removed;
  stack->ElementRemovedEvent.Add([&](Transform* t) { removed.push_back(t); });
  Transform* items[] = {Item("a"), Item("b"), Item("c")};
  // Pushed as a, b, c, the items must come back as c, b, a, and the removal event must follow the
  // same order.
  for (Transform* t : items) ASSERT_TRUE(stack->Push(t));
  EXPECT_EQ(stack->Pop(), items[2]);
  EXPECT_EQ(stack->Pop(), items[1]);
  EXPECT_EQ(stack->Pop(), items[0]);
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_EQ(stack->Pop(), nullptr) << "an empty stack gives none";
  EXPECT_EQ(removed, (std::vector<Transform*>{items[2], items[1], items[0]}));
  EXPECT_TRUE(items[0]->gameObject().activeSelf()) << "the stack never destroys what it carried";
}

TEST_F(StackTest, AnIndexOutsideThePileGivesNoneAndChangesNothing) {
  StackController* stack = MakeStack(5);
  Activate();
  Transform* a = Item("a");
  Transform* b = Item("b");
  stack->Push(a);
  stack->Push(b);
  // Two elements make 0 and 1 the valid indices: -1 lies below them, 2 is the first one past the
  // end and 7 is well past it.
  for (int index : {-1, 2, 7}) {
    EXPECT_EQ(stack->GetElement(index), nullptr) << index;
    EXPECT_EQ(stack->RemoveAt(index), nullptr) << index;
  }
  EXPECT_EQ(stack->GetElementCount(), 2);
  EXPECT_EQ(stack->GetElement(0), a);
  EXPECT_EQ(stack->GetElement(1), b);
  // An object that was never pushed is reported as not removed, and the pile keeps its count.
  EXPECT_FALSE(stack->Remove(Item("stranger")));
  EXPECT_EQ(stack->GetElementCount(), 2);
}

TEST_F(StackTest, LoweringTheLimitKeepsTheElementsAndRefusesPushesUntilTheCountMatchesAgain) {
  StackController* stack = MakeStack(4);
  Activate();
  for (const char* n : {"a", "b", "c", "d"}) ASSERT_TRUE(stack->Push(Item(n)));
  // The limit is a plain field, and lowering it evicts nobody: four elements now stand over a
  // limit of two. IsFull() answers false at 4 and at 3 and true at 2, while Push refuses above the
  // limit as well as at it. Callers therefore can't take "not full" to mean that a push will
  // succeed.
  stack->elementLimit = 2;
  EXPECT_EQ(stack->GetElementCount(), 4);
  EXPECT_FALSE(stack->IsFull()) << "full means exactly at the limit";
  EXPECT_FALSE(stack->Push(Item("e")));
  stack->Pop();
  EXPECT_FALSE(stack->IsFull());
  stack->Pop();
  EXPECT_TRUE(stack->IsFull());
  stack->elementLimit = 6;  // the stack upgrade
  // With two elements under a limit of six there is room again, so raising the field is enough to
  // reopen the stack.
  EXPECT_TRUE(stack->Push(Item("f")));
}

TEST_F(StackTest, ThePileSettlesAlongItsAxisInWorldOrRootSpace) {
  struct Case {
    StackController::Space space;
    Vec3 step;  // element i ends at the root + i * step, the root being turned 90 degrees about z
  } cases[] = {{StackController::Space::World, {0, 0.5f, 0}}, {StackController::Space::Self, {-0.5f, 0, 0}}};
  // The root's quarter turn about z carries its up axis (0, 1, 0) to (-1, 0, 0). With a padding of
  // 0.5 the step is therefore (0, 0.5, 0) in world space and (-0.5, 0, 0) in the root's own. The
  // third element ends at (1, 3, 3) in the first case and at (0, 2, 3) in the second.
  for (const Case& c : cases) {
    StackController* stack = MakeStack(3, false, {1, 2, 3});
    stack->space = c.space;
    root_->SetRotation(Euler(0, 0, 90));
    Activate();
    std::vector<Transform*> items = {Item("a", {5, 0, 0}), Item("b", {-3, 1, 2}), Item("c", {0, 9, 0})};
    for (Transform* t : items) ASSERT_TRUE(stack->Push(t));
    engine.RunFor(3.0, kDt);
    for (size_t i = 0; i < items.size(); ++i)
      ExpectNear(items[i]->position(), Vec3(1, 2, 3) + c.step * static_cast<float>(i), 1e-3f,
                 "element " + std::to_string(i));
    // In its own space the pile takes the root's rotation; in world space it faces along world up,
    // however the root is turned.
    const Quat expected =
        c.space == StackController::Space::Self ? root_->rotation() : LookRotation({0, 1, 0});
    EXPECT_LT(Angle(items[2]->rotation(), expected), 0.5f);
    // Each round builds its own bearer and items, so the old ones are destroyed and given a frame
    // before the next round starts.
    Destroy(bearer_);
    for (Transform* t : items) Destroy(&t->gameObject());
    engine.Step(kDt);
  }
}

TEST_F(StackTest, EachElementChasesTheOneBelowSoThePileLagsBehindAMovingRoot) {
  StackController* stack = MakeStack(3);
  Activate();
  // The items start 0.5 apart, already where they will rest, so the only motion measured later
  // comes from moving the root.
  std::vector<Transform*> items = {Item("a"), Item("b", {0, 0.5f, 0}), Item("c", {0, 1, 0})};
  for (Transform* t : items) stack->Push(t);
  engine.RunFor(2.0, kDt);
  // The root jumps one unit in a single go. After one frame the bottom element has covered part of
  // that unit, the middle one part of what the bottom covered, and the top one less again.
  root_->SetPosition({1, 0, 0});
  engine.Step(kDt);
  const float xa = items[0]->position().x, xb = items[1]->position().x, xc = items[2]->position().x;
  EXPECT_GT(xa, 0);
  EXPECT_LT(xa, 1);
  EXPECT_GT(xa, xb) << "the middle element follows the bottom one, not the root";
  EXPECT_GT(xb, xc);
  // Given time the lag disappears: the third element rests two paddings of 0.5 above the root, at
  // (1, 1, 0).
  engine.RunFor(3.0, kDt);
  ExpectNear(items[2]->position(), {1, 1, 0}, 1e-3f, "settled over the new root");
}

TEST_F(StackTest, RemovingTheBottomLetsTheNextElementChaseTheRoot) {
  StackController* stack = MakeStack(3);
  Activate();
  Transform* a = Item("a");
  Transform* b = Item("b");
  stack->Push(a);
  stack->Push(b);
  engine.RunFor(2.0, kDt);
  ExpectNear(b->position(), {0, 0.5f, 0}, 1e-3f, "on top of a");
  // Taking out index 0 moves b down from index 1, so its target changes from half a unit above a
  // to the root itself.
  EXPECT_EQ(stack->RemoveAt(0), a);
  EXPECT_EQ(stack->GetElement(0), b);
  engine.RunFor(2.0, kDt);
  ExpectNear(b->position(), {0, 0, 0}, 1e-3f, "b at the root now");
}

TEST_F(StackTest, EachAxisMovesByItsOwnMotion) {
  StackController* stack = MakeStack(1);
  // The settings go in before the push, and each axis gets a different motion so that they can be
  // told apart on one object.
  auto& cfg = stack->elementConfig;
  cfg.moveTowardsSpeed = 2;
  cfg.decayLambda = 8;
  cfg.rotationCoeff = 0;
  cfg.xAxisMovement = Movement::MoveTowards;
  cfg.yAxisMovement = Movement::Decay;
  cfg.zAxisMovement = static_cast<Movement>(7);  // not a motion: that axis stays
  Activate();
  // A lone element chases the root at the origin, so each axis has 4 units to cover. At 2 units a
  // second x is at 4 - 2 * 0.5 = 3 after half a second, while y has decayed to 4 * e^-4, about
  // 0.07.
  Transform* t = Item("t", {4, 4, 4});
  stack->Push(t);
  engine.RunFor(0.5, kDt);
  EXPECT_FLOAT_EQ(t->position().x, 3.0f) << "2 units a second for half a second";
  EXPECT_NEAR(t->position().y, 4.0f * std::exp(-8.0f * 0.5f), 0.02f);
  EXPECT_FLOAT_EQ(t->position().z, 4.0f);
  EXPECT_LT(Angle(t->rotation(), Quat(1, 0, 0, 0)), 1e-3f) << "no rotation follow at a zero rate";
}

TEST_F(StackTest, VelocityMotionOvershootsAndSettles) {
  StackController* stack = MakeStack(1);
  auto& cfg = stack->elementConfig;
  cfg.velocityGain = 200;
  cfg.velocityDamping = 4;
  cfg.xAxisMovement = cfg.yAxisMovement = cfg.zAxisMovement = Movement::Velocity;
  Activate();
  Transform* t = Item("t", {1, 0, 0});
  stack->Push(t);
  // The lowest x is kept over 64 frames because a swing past the target is brief and a single
  // reading could miss it. Going below zero is what tells the spring from the other two motions,
  // which approach the target from one side.
  float lowest = 1;
  for (int i = 0; i < 64; ++i) {
    engine.Step(kDt);
    lowest = std::min(lowest, t->position().x);
  }
  EXPECT_LT(lowest, -0.05f) << "a spring swings past its target";
  engine.RunFor(4.0, kDt);
  EXPECT_NEAR(t->position().x, 0.0f, 1e-3f);
  // The velocity must die out too, since a position near zero alone could be the spring just
  // passing through.
  EXPECT_NEAR(stack->stackElements[0].velocity.x, 0.0f, 1e-2f);
}

TEST_F(StackTest, AnElementDestroyedWhileCarriedLeavesThePile) {
  StackController* stack = MakeStack(3);
  Activate();
  Transform* a = Item("a");
  Transform* b = Item("b");
  stack->Push(a);
  stack->Push(b);
  // The item is destroyed behind the stack's back, without Remove or Pop. The stack must drop the
  // dead entry by itself and close the gap, which brings b to index 0.
  Destroy(&a->gameObject());
  engine.Run(3, kDt);
  EXPECT_EQ(stack->GetElementCount(), 1);
  EXPECT_EQ(stack->GetElement(0), b);
  Destroy(&b->gameObject());
  engine.Step(kDt);
  // The last element has gone the same way, so Pop finds an empty pile and gives null rather than
  // a dead transform.
  EXPECT_EQ(stack->Pop(), nullptr);
  // Only the root goes here, the bearer and its stack stay alive. A push and a few frames must
  // then pass without the stack following the missing root.
  Destroy(&root_->gameObject());
  engine.Step(kDt);
  Transform* c = Item("c", {2, 2, 2});
  stack->Push(c);
  engine.Run(3, kDt);
  ExpectNear(c->position(), {2, 2, 2}, 0, "without a root nothing is moved");
}

TEST_F(StackTest, APushBouncesThePileFromTopToBottomAndASecondPushStartsAnotherWave) {
  StackController* stack = MakeStack(5, true);
  Activate();
  Transform* a = Item("a");
  stack->Push(a);
  // The squeeze lasts 0.1 s, so three frames land near its middle, where the scale is well below
  // full size. Five more bring the time to 0.125 s, just past its end.
  engine.Run(3, kDt);  // 0.047 s into the first squeeze
  EXPECT_LT(a->localScale().x, 0.8f);
  engine.Run(5, kDt);
  EXPECT_FLOAT_EQ(a->localScale().x, 1.0f) << "back to size after 0.1 s";

  Transform* b = Item("b");
  stack->Push(b);
  // One frame is about 0.016 s: b at the top has started, while a, one place down, is still inside
  // its 0.025 s wait.
  engine.Step(kDt);
  EXPECT_LT(b->localScale().x, 1.0f) << "the top goes first";
  EXPECT_FLOAT_EQ(a->localScale().x, 1.0f) << "the bottom waits its 0.025 s";
  engine.Step(kDt);
  // The third push comes while the first wave is still on its way down. Two frames later that wave
  // has reached a, and c has begun the squeeze of its own wave.
  Transform* c = Item("c");
  stack->Push(c);
  engine.Run(2, kDt);
  EXPECT_LT(a->localScale().x, 1.0f);
  EXPECT_LT(c->localScale().x, 1.0f) << "the second wave runs alongside the first";
  // With three elements the last wave needs 0.05 s of waiting and 0.1 s of squeezing to finish at
  // the bottom, so half a second is ample. The overlapping waves must leave no element at a wrong
  // scale.
  engine.RunFor(0.5, kDt);
  for (Transform* t : {a, b, c}) EXPECT_FLOAT_EQ(t->localScale().x, 1.0f) << t->gameObject().name;
}

TEST_F(StackTest, AStorageSourceCountsBetweenNoneAndItsMaximumAndShowsThatManyBalls) {
  GameObject* go = GameObject::Create("Magazine");
  go->SetActive(false);
  Transform* cradle = &GameObject::Create("Cradle", &go->transform())->transform();
  // The four balls are created active, so seeing none after the first frame proves that the source
  // hides those it does not hold.
  for (int i = 0; i < 4; ++i) GameObject::Create("Ball", cradle);
  auto* storage = go->AddComponent<StorageBallSource>();
  storage->ballCradle = cradle;
  storage->maxBallCount = 4;
  go->SetActive(true);
  engine.Step(kDt);
  // Counts the balls by their own active flag, which is how the source shows its stock.
  auto shown = [&] {
    int n = 0;
    for (int i = 0; i < cradle->childCount(); ++i)
      n += cradle->GetChild(i)->gameObject().activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shown(), 0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(storage->AddBall());
    EXPECT_EQ(shown(), i);
    EXPECT_FALSE(storage->HasBalls()) << "nobody fetches from a magazine";
  }
  // The magazine is at its maximum of 4, so the fifth ball is refused and the count stays.
  EXPECT_FALSE(storage->AddBall());
  EXPECT_EQ(storage->currentBallCount, 4);
  // Six removals against four balls: the two extra ones must not leave a debt, or the next AddBall
  // would show nothing.
  for (int i = 0; i < 6; ++i) storage->RemoveBall();
  EXPECT_EQ(storage->currentBallCount, 0) << "never below none";
  EXPECT_EQ(shown(), 0);
  EXPECT_FALSE(storage->HasBalls());
  EXPECT_TRUE(storage->AddBall());
  EXPECT_TRUE(cradle->GetChild(0)->gameObject().activeSelf());
}

TEST_F(StackTest, ABallSourceBoughtIsReportedWithTheDayAndOneFoundBoughtOpensQuietly) {
  GameObject* managers = GameObject::Create("Managers");
  // Four voyages are behind, so the day is the fifth; the published level below is this count plus
  // one.
  managers->AddComponent<VoyageManager>()->cumulativeVoyages = 4;
  std::vector<BaseBallSource*> opened, closed;
  // These events belong to the class and not to one source, so a listener hears every source. The
  // listeners write to local vectors and are tied to `managers`, which is destroyed before the
  // test ends.
  BaseBallSource::SourceActivatedEvent.Add(managers, [&](BaseBallSource& s) { opened.push_back(&s); });
  BaseBallSource::SourceDeactivatedEvent.Add(managers, [&](BaseBallSource& s) { closed.push_back(&s); });
  auto* bought = GameObject::Create("Pile")->AddComponent<StackBallSource>();
  auto* loaded = GameObject::Create("Pile2")->AddComponent<StackBallSource>();
  EXPECT_TRUE(bought->HasBalls());
  bought->RemoveBall();
  EXPECT_TRUE(bought->HasBalls()) << "an endless pile";
  bought->PartEnabled();
  loaded->PartLoaded();
  // The second call must raise nothing, as the source is already open.
  loaded->PartLoaded();
  EXPECT_EQ(opened, (std::vector<BaseBallSource*>{bought, loaded}));
  // Both sources raised the activation event, but only the one opened through PartEnabled is
  // published. A source restored by PartLoaded would otherwise be reported as bought again.
  auto events = NamedEvents("publisher", "event", "ball_source_opened");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params["level"], 5);
  // A source closes either way, by its object going inactive or by the component alone being
  // disabled, and each must raise the event once.
  loaded->gameObject().SetActive(false);
  bought->SetEnabled(false);
  EXPECT_EQ(closed, (std::vector<BaseBallSource*>{loaded, bought}));
  EXPECT_FALSE(bought->IsActivated());
  Destroy(managers);
  engine.Step(kDt);
}

TEST_F(StackTest, ThePopulatorFillsTheStackAndFollowsItsCountWithinTheLimit) {
  StackController* stack = MakeStack(4);
  // The populator sits on the same object as the stack and gets its count before activation, so
  // the first frame already finds two cubes.
  auto* populator = bearer_->AddComponent<StackPopulator>();
  populator->elementCount = 2;
  Activate();
  engine.Step(kDt);
  EXPECT_EQ(stack->GetElementCount(), 2);
  // Nine is cut to the stack's limit of 4, and the populator's own field is corrected too, so that
  // it agrees with the pile.
  populator->SetElementCount(9);
  EXPECT_EQ(populator->elementCount, 4);
  EXPECT_EQ(stack->GetElementCount(), 4);
  // The reference is taken while the cube is still carried, because it turns empty once its object
  // is destroyed. The frame after the pops gives that destruction time to happen.
  Ref<Transform> top = stack->GetElement(3);
  populator->SetElementCount(1);
  EXPECT_EQ(stack->GetElementCount(), 1);
  engine.Step(kDt);
  EXPECT_FALSE(top) << "popped cubes are destroyed";
  // A negative count empties the stack just as zero would.
  populator->SetElementCount(-3);
  EXPECT_TRUE(stack->IsEmpty());
}

}  // namespace
