// The shipped stage plays the same game every time. The recording of a new player's first two days
// (docs/first-days.txt: sailing, walking, swimming, both pads bought, fishing, a sale) is replayed
// headless on the fixed clock, and the end state (every object's activation and pose, the clocks,
// every stored key, the counters) is hashed. Two runs in one process must agree, and the hash must
// match the one kept in tests/game/golden/first_days_state.txt, so that a change to the order of the
// simulation or to its randomness is noticed. When such a change is meant, run this test with
// BROADSIDE_UPDATE_GOLDEN=1 to keep the new hash (and look at why it changed).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/StateDump.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/input/FingerRecording.h"
#include "engine/input/Input.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/GameSetup.h"
#include "game/economy/ResourceManager.h"
#include "game/ship/VoyageManager.h"

namespace fs = std::filesystem;
using Resource = game::ResourceController::ResourceType;

namespace {

const fs::path kRepository = fs::path(__FILE__).parent_path().parent_path().parent_path();
const fs::path kRecording = kRepository / "docs" / "first-days.txt";
const fs::path kGolden = fs::path(__FILE__).parent_path() / "golden" / "first_days_state.txt";

struct Outcome {
  std::string state;
  int doubloons = -1, goods = -1, day = -1;
};

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
  return out;
}

// One launch of the game as the program makes it, playing the recording to its end and two seconds on.
Outcome Play(const std::vector<engine::FingerEvent>& events) {
  Outcome out;
  engine::Engine engine;
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::Services::InstallLocal(engine::LocalServicesConfig{}, [&engine] { return engine.time().time; });
  engine::Random::InitState(engine::Random::kDefaultSeed);
  engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
  engine::InputModule::Current().QueueAll(events);
  if (game::InstallGame(engine, engine::AppOptions{})) {
    const uint64_t end = events.back().frame + 128;
    while (engine.time().frameCount < end) engine.Step(1.0 / 64.0);
    if (const auto* manager = game::ResourceManager::instance.Get()) {
      out.doubloons = manager->GetController(Resource::Doubloon)->GetResource();
      out.goods = manager->GetController(Resource::TradeGoods)->GetResource();
    }
    if (const auto* voyages = game::VoyageManager::instance.Get()) out.day = voyages->GetDay();
    out.state = engine::DescribeState(engine) + "counters " + std::to_string(out.doubloons) + " " +
                std::to_string(out.goods) + "\n";
  }
  engine::Services::Reset();
  engine::Prefs::Bind(nullptr);
  return out;
}

}  // namespace

TEST(DeterminismTest, TheFirstTwoDaysReplayedHeadlessEndInTheKeptStateEveryTime) {
  std::vector<engine::FingerEvent> events;
  ASSERT_TRUE(engine::ReadFingerEvents(kRecording.string(), events)) << kRecording;
  ASSERT_FALSE(events.empty());

  const Outcome first = Play(events);
  ASSERT_FALSE(first.state.empty()) << "the game did not start";
  // The recording still plays the days it was made of: a failure here is the stage changing under it
  // (make it again as the README says), not the simulation's order.
  EXPECT_EQ(first.day, 3);
  EXPECT_GE(first.doubloons, 300);
  EXPECT_GE(first.goods, 1);

  const Outcome second = Play(events);
  EXPECT_EQ(second.state, first.state) << "two runs in one process played different games";

  const std::string hash = Hex(Fnv1a(first.state));
  if (const char* update = std::getenv("BROADSIDE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(kGolden.parent_path());
    std::ofstream(kGolden) << hash << "\n";
    GTEST_SKIP() << "wrote " << kGolden << ": " << hash;
  }
  std::ifstream in(kGolden);
  std::string kept;
  in >> kept;
  ASSERT_FALSE(kept.empty()) << "no kept hash at " << kGolden << "; make it with BROADSIDE_UPDATE_GOLDEN=1";
  EXPECT_EQ(hash, kept) << "the replayed days end in another state than the kept one: the simulation's order "
                           "or randomness changed. If that is meant, keep the new hash with "
                           "BROADSIDE_UPDATE_GOLDEN=1.";
}
