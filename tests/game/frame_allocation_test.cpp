// The shipped stage's steady frames allocate nothing: sailing between islands, moored at the
// harbor, and stopped at an island. Allocation is counted by replacing the global operator new for
// this test binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/camera/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/GameSetup.h"
#include "game/ship/PlayerShipManager.h"
#include "tests/game/GameFixture.h"

namespace {
thread_local bool countAllocations = false;
thread_local int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
// Every other plain form goes through the same malloc/free, so a sanitizer never sees memory from
// one allocator handed back to the other.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countAllocations) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

using namespace engine;
using namespace game;
using State = PlayerShipManager::ShipMovementState;

namespace {

class FrameAllocationTest : public gametest::GameFixture {
 protected:
  void SetUp() override {
    Camera::SetScreenSize(540, 960);
    events().SetScreenSize({540, 960});
    ASSERT_TRUE(InstallGame(engine, AppOptions{}));
    engine.RunFor(5.5, kDt);
    Press({270, 900});  // the first touch starts the session
  }
  ui::EventSystem& events() { return engine.Module<ui::EventSystem>(); }
  void Press(Vec2 at) {
    events().PointerDown(at, 0);
    events().PointerUp(at, 0);
    engine.Step(kDt);
  }
  void TapSail() { Press({270, 635.0f * 540.0f / 1080.0f}); }
  State state() const { return PlayerShipManager::instance->movementState; }
  bool StepUntil(State wanted, double seconds) {
    for (double t = 0; t < seconds && state() != wanted; t += kDt) engine.Step(kDt);
    return state() == wanted;
  }
  // Allocations made by `frames` frames, counted after the frames before have warmed every list up.
  int AllocationsOver(int frames) {
    allocations = 0;
    countAllocations = true;
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
    countAllocations = false;
    return allocations;
  }
};

}  // namespace

TEST_F(FrameAllocationTest, MooredSailingAndStoppedFramesAllocateNothing) {
  ASSERT_TRUE(StepUntil(State::IdleAtHarbor, 30));
  engine.RunFor(3.0, kDt);
  EXPECT_EQ(AllocationsOver(32), 0) << "moored at the harbor";

  TapSail();
  ASSERT_TRUE(StepUntil(State::Voyaging, 5));
  engine.RunFor(3.0, kDt);
  ASSERT_EQ(state(), State::Voyaging);
  EXPECT_EQ(AllocationsOver(32), 0) << "sailing between islands";

  ASSERT_TRUE(StepUntil(State::Plundering, 120));
  engine.RunFor(3.0, kDt);
  ASSERT_EQ(state(), State::Plundering);
  EXPECT_EQ(AllocationsOver(32), 0) << "stopped at an island";
}
