// Progress that must survive the app being killed: a purchase on a pad, whose doubloons leave the
// counter and are owed to the pad in the same save, and the deck's coins, found once for good. Each
// kill is a real one: a forked copy of the game on its own SQLite store sends itself SIGKILL, and
// the store it leaves behind is read, and launched again, by other processes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SqliteStore.h"
#include "game/activities/FishingController.h"
#include "game/economy/DoubloonController.h"
#include "game/economy/ResourceManager.h"
#include "game/upgrades/UpgradeAreaController.h"
#include "tests/game/StageFixture.h"

using namespace engine;
using game::ResourceController;
using game::UpgradeAreaController;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCounterKey = "n_Doubloon_count";
constexpr const char* kLevelKey = "Sloop_FishingSpot_currentLevel";
constexpr const char* kNeededKey = "Sloop_FishingSpot_resourceNeeded";
constexpr int kStartDoubloons = 200;
constexpr int kPadPrice = 40;
constexpr const char* kStoreFile = "progress.db";

// A folder of its own under the temp folder, removed with this object.
struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "broadside_kill_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path path;
};

// Runs `body` in a forked copy of this process. The copy never goes back to gtest's own reporting:
// it ends with _exit, 0 when the body recorded no failure (its failures are printed as they happen),
// or by a signal it sends itself.
int FailuresSoFar() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
  return failed;
}

pid_t Spawn(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int before = FailuresSoFar();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  body();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(FailuresSoFar() > before ? 1 : 0);
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool Killed(int status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
bool Clean(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
std::string Describe(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Chatter of the many copies is dropped; warnings and errors still show.
void QuietInfo() {
  SetLogSink([](LogLevel level, std::string_view line) {
    if (level == LogLevel::Info) return;
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Warning ? "[warning] " : "[error] ",
                 static_cast<int>(line.size()), line.data());
  });
}

// A store file as the next launch finds it: the main file only, once a closed store has merged its log.
void CopyStore(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy_file(from / kStoreFile, to / kStoreFile);
}

// Every key in a store file, read with SQLite itself rather than through the game's store.
std::set<std::string> KeysIn(const fs::path& db) {
  std::set<std::string> keys;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.string().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT key FROM kv", -1, &select, nullptr) == SQLITE_OK) {
      while (sqlite3_step(select) == SQLITE_ROW)
        keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(handle);
  return keys;
}

// The purchase as the store holds it. What the pad was paid is its price less what it still owes;
// once bought the amount owed is what the last batch paid beyond the price, as zero or less.
struct Stored {
  int counter = 0;
  int level = 0;
  int needed = 0;
  int Paid() const { return kPadPrice - needed; }
  bool operator==(const Stored&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stored& s) {
  return os << "{counter " << s.counter << ", level " << s.level << ", owed " << s.needed << "}";
}

// An absent key reads as a launch would read it: the pad not bought, its whole price owed.
Stored FromPrefs() {
  return {Prefs::GetInt(kCounterKey, -1), Prefs::GetInt(kLevelKey, 0), Prefs::GetInt(kNeededKey, kPadPrice)};
}

// A killed copy's store opens as it is: a file SQLite could not use would be moved aside with a line.
Stored ReadStored(const fs::path& folder) {
  LogCapture log;
  auto store = SqliteStore::Open((folder / kStoreFile).string());
  EXPECT_TRUE(store->Persistent() && log.Lines().empty()) << folder;
  return {store->GetInt(kCounterKey, -1), store->GetInt(kLevelKey, 0), store->GetInt(kNeededKey, kPadPrice)};
}

// One frame of the uninterrupted purchase: what the store held after it, and the game's own view.
struct Frame {
  Stored stored;
  int counter = 0;
  int inFlight = 0;
  int level = 0;
};

// One line a frame, as the uninterrupted run writes them.
void WriteFrame(std::ostream& out, const Frame& f) {
  out << f.stored.counter << ' ' << f.stored.level << ' ' << f.stored.needed << ' ' << f.counter << ' '
      << f.inFlight << ' ' << f.level << '\n';
}

std::vector<Frame> ReadFrames(const fs::path& file) {
  std::vector<Frame> frames;
  std::ifstream in(file);
  for (Frame f;
       in >> f.stored.counter >> f.stored.level >> f.stored.needed >> f.counter >> f.inFlight >> f.level;)
    frames.push_back(f);
  return frames;
}

struct Kill {
  int frame = 0;
  // Killed inside the frame, after every component's update and before the frame's save.
  bool beforeSave = false;
};

// Kills in the frames around every batch that leaves the counter and every one that lands, and a
// regular sample in between, the quiet hold on the pad included.
std::vector<Kill> ChooseKills(const std::vector<Frame>& frames) {
  std::set<int> after;
  std::vector<Kill> kills;
  const int last = static_cast<int>(frames.size()) - 1;
  for (int i = 1; i <= last; ++i) {
    const bool left = frames[i].counter < frames[i - 1].counter;
    const bool landed = frames[i].inFlight < frames[i - 1].inFlight || frames[i].level != frames[i - 1].level;
    if (!left && !landed) continue;
    for (int k = i - 1; k <= std::min(i + 1, last); ++k) after.insert(k);
    if (left) kills.push_back({i, true});
  }
  for (int k = 0; k <= last; k += 8) after.insert(k);
  after.insert(last);
  for (int k : after) kills.push_back({k, false});
  return kills;
}

class KillInLateUpdate : public Component {
  ENGINE_COMPONENT(KillInLateUpdate)

 public:
  void LateUpdate() override { raise(SIGKILL); }
};

class KillFixture : public gametest::StageFixture {
 protected:
  static UpgradeAreaController& Pad() {
    return *Ship().Find("FishingSpot/UpgradeArea")->gameObject().GetComponent<UpgradeAreaController>();
  }
  static ResourceController& Doubloons() {
    return *game::ResourceManager::instance->GetController(ResourceController::ResourceType::Doubloon);
  }
  // Binds a store opened on `folder` for the rest of this process, as the app's save folder does.
  void OpenStore(const fs::path& folder) {
    sqlite_ = SqliteStore::Open((folder / kStoreFile).string());
    ASSERT_TRUE(sqlite_->Persistent());
    Prefs::Bind(sqlite_.get());
  }
  // Closes the store as a quitting app does; the game's objects stay as they are.
  void CloseStore() {
    Prefs::Bind(&store);
    sqlite_.reset();
  }

  std::unique_ptr<SqliteStore> sqlite_;
};

class PurchaseKillTest : public KillFixture {};

class DeckCoinTest : public KillFixture {
 protected:
  // A deck coin of the launched sloop, or none once it is gone.
  static game::DoubloonController* Coin(int n) {
    const Transform* t = Ship().Find("DeckCoin" + std::to_string(n));
    return t ? t->gameObject().GetComponent<game::DoubloonController>() : nullptr;
  }
  // Every deck coin pays 5: after every frame the store holds as many fives as found flags.
  void ExpectFindsMatchTheCount() {
    int found = 0;
    for (int n = 1; n <= 3; ++n)
      found += Prefs::GetInt("Sloop_DeckCoin" + std::to_string(n) + "_collected", 0);
    EXPECT_EQ(Prefs::GetInt(kCounterKey, -1), 5 * found) << "at " << engine.time().time << " s";
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      engine.Step(kDt);
      ExpectFindsMatchTheCount();
    }
  }
  // Walks the captain into a coin where it lies and stays there for `frames` frames.
  void WalkInto(int n, int frames) {
    game::DoubloonController* coin = Coin(n);
    ASSERT_NE(coin, nullptr) << "DeckCoin" << n;
    PlaceCaptain(coin->transform().position());
    Run(frames);
    EXPECT_TRUE(coin->isCollected) << "DeckCoin" << n;
  }
  // The found flags in a store file.
  static std::set<std::string> Found(const fs::path& folder) {
    std::set<std::string> found;
    for (const std::string& key : KeysIn(folder / kStoreFile))
      if (key.ends_with("_collected")) found.insert(key);
    return found;
  }
};

}  // namespace

TEST_F(PurchaseKillTest, AKillAtAnyMomentOfAPurchaseLosesNoDoubloonAndTheRelaunchShowsWhatWasStored) {
  TempFolder root;
  ASSERT_FALSE(root.path.empty());
  const fs::path start = root.path / "start";
  const fs::path timelineFile = root.path / "timeline.txt";

  // The player: launches on a fresh store with 200 doubloons and stands on the fishing spot's pad at
  // the mooring. From that moment on, copies of this process run the purchase and are killed.
  const int player = Wait(Spawn([&] {
    QuietInfo();
    fs::create_directories(start);
    OpenStore(start);
    Prefs::SetInt(kCounterKey, kStartDoubloons);
    Launch();
    ASSERT_TRUE(StepUntilMoored());
    engine.RunFor(1.0, kDt);  // the pads grow in
    ASSERT_FALSE(Pad().hidden);
    ASSERT_EQ(Pad().GetNeededCost(), kPadPrice);
    ASSERT_EQ(Doubloons().GetResource(), kStartDoubloons);
    PlaceCaptain(Pad().transform().position());
    CloseStore();
    ASSERT_FALSE(fs::exists(start / (std::string(kStoreFile) + "-wal")));

    // The purchase uninterrupted, to know its moments and the store after each frame.
    const int whole = Wait(Spawn([&] {
      CopyStore(start, root.path / "whole");
      OpenStore(root.path / "whole");
      std::ofstream out(timelineFile);
      auto line = [&] {
        WriteFrame(out, {FromPrefs(), Doubloons().GetResource(), Pad().resourcesInFlight, Pad().GetLevel()});
      };
      line();
      int quiet = 0;
      for (int frame = 0; frame < 640 && quiet < 24; ++frame) {
        engine.Step(kDt);
        line();
        quiet = Pad().GetLevel() == 1 && Pad().resourcesInFlight == 0 ? quiet + 1 : 0;
      }
      ASSERT_EQ(Pad().GetLevel(), 1) << "the purchase never finished";
    }));
    ASSERT_TRUE(Clean(whole)) << Describe(whole);
    const std::vector<Frame> frames = ReadFrames(timelineFile);

    // The kills, a few copies at a time.
    const std::vector<Kill> kills = ChooseKills(frames);
    constexpr size_t kAtOnce = 8;
    for (size_t first = 0; first < kills.size(); first += kAtOnce) {
      std::vector<std::pair<Kill, pid_t>> running;
      for (size_t i = first; i < std::min(kills.size(), first + kAtOnce); ++i) {
        const Kill kill = kills[i];
        running.push_back({kill, Spawn([&, kill] {
                             const fs::path folder = root.path / ("kill" + std::to_string(i));
                             CopyStore(start, folder);
                             OpenStore(folder);
                             if (kill.beforeSave) {
                               engine.Run(kill.frame - 1, kDt);
                               GameObject::Create("Killer")->AddComponent<KillInLateUpdate>();
                               engine.Step(kDt);
                             } else {
                               engine.Run(kill.frame, kDt);
                               raise(SIGKILL);
                             }
                             ADD_FAILURE() << "still alive after frame " << kill.frame;
                           })});
      }
      for (const auto& [kill, pid] : running) {
        const int status = Wait(pid);
        EXPECT_TRUE(Killed(status)) << "frame " << kill.frame << ": " << Describe(status);
      }
    }
  }));
  ASSERT_TRUE(Clean(player)) << Describe(player);

  const std::vector<Frame> frames = ReadFrames(timelineFile);
  ASSERT_GT(frames.size(), 100u);
  const std::vector<Kill> kills = ChooseKills(frames);
  int leaving = 0;
  for (size_t i = 1; i < frames.size(); ++i) leaving += frames[i].counter < frames[i - 1].counter;
  ASSERT_GE(leaving, 8) << "the purchase is paid in batches";
  ASSERT_GE(kills.size(), 48u);

  // Whatever the moment, what left the counter is owed to the pad, and the store after a kill is the
  // store of the last finished frame.
  std::vector<std::pair<Stored, fs::path>> distinct;
  for (size_t i = 0; i < kills.size(); ++i) {
    const Kill& kill = kills[i];
    SCOPED_TRACE("killed " + std::string(kill.beforeSave ? "inside" : "after") + " frame " +
                 std::to_string(kill.frame));
    const fs::path folder = root.path / ("kill" + std::to_string(i));
    const Stored s = ReadStored(folder);
    EXPECT_EQ(s.counter + s.Paid(), kStartDoubloons) << s;
    if (s.level == 0) {
      EXPECT_TRUE(s.needed >= 1 && s.needed <= kPadPrice) << s;
    } else {
      EXPECT_EQ(s.level, 1) << s;
      EXPECT_LE(s.needed, 0) << s;
    }
    EXPECT_EQ(s, frames[static_cast<size_t>(kill.beforeSave ? kill.frame - 1 : kill.frame)].stored);
    bool seen = false;
    for (const auto& d : distinct) seen = seen || d.first == s;
    if (!seen) distinct.push_back({s, folder});
  }
  EXPECT_GE(distinct.size(), 6u) << "kills before, during and after the purchase";
  EXPECT_EQ(frames.back().stored.level, 1);

  // A launch on each kind of store a kill left shows that counter and that pad.
  std::vector<pid_t> launches;
  for (const auto& [s, folder] : distinct) {
    launches.push_back(Spawn([&, s = s, folder = folder] {
      QuietInfo();
      OpenStore(folder);
      Launch();
      EXPECT_EQ(Doubloons().GetResource(), s.counter);
      EXPECT_EQ(Pad().GetLevel(), s.level);
      EXPECT_EQ(Pad().GetNeededCost(), s.needed);
      auto* spot = Ship().Find("FishingSpot")->gameObject().GetComponent<game::FishingController>();
      EXPECT_EQ(spot->isActive, s.level == 1) << "the spot opens with its bought pad";
    }));
  }
  for (size_t i = 0; i < launches.size(); ++i) {
    const int status = Wait(launches[i]);
    EXPECT_TRUE(Clean(status)) << "the launch on " << distinct[i].first << " " << Describe(status);
  }
}

TEST_F(DeckCoinTest, CollectedDeckCoinsStayGoneThroughAKillAndARelaunchAndAnIslandsCoinsAreNotKept) {
  TempFolder root;
  ASSERT_FALSE(root.path.empty());
  const fs::path save = root.path / "save";

  // First launch: the captain walks into two of the deck's coins and their doubloons land; he walks
  // into the third and the app is killed while its doubloons are still flying to the counter.
  const int first = Wait(Spawn([&] {
    QuietInfo();
    fs::create_directories(save);
    OpenStore(save);
    Launch();
    for (int n = 1; n <= 3; ++n) {
      ASSERT_NE(Coin(n), nullptr);
      ASSERT_TRUE(Coin(n)->gameObject().activeInHierarchy());
      ASSERT_EQ(Coin(n)->amount, 5);
    }
    ASSERT_EQ(Doubloons().GetResource(), 0);
    // Two finds a few frames apart: the second lands while the counter's own save waits its turn.
    WalkInto(1, 4);
    WalkInto(2, 4);
    Run(64);
    ASSERT_EQ(Doubloons().GetResource(), 10);
    WalkInto(3, 16);
    ASSERT_EQ(Doubloons().GetResource(), 10) << "still on the way";
    raise(SIGKILL);
  }));
  ASSERT_TRUE(Killed(first)) << Describe(first);
  EXPECT_EQ(Found(save), (std::set<std::string>{"Sloop_DeckCoin1_collected", "Sloop_DeckCoin2_collected"}))
      << "a find is stored with its doubloons, not before they land";

  // The next launch: the two found coins are gone, the third still lies there and the counter holds
  // what they paid. Then the third is found, and at the first island a coin ashore; the app quits.
  const int second = Wait(Spawn([&] {
    QuietInfo();
    OpenStore(save);
    Launch();
    EXPECT_EQ(Coin(1), nullptr);
    EXPECT_EQ(Coin(2), nullptr);
    ASSERT_NE(Coin(3), nullptr);
    EXPECT_TRUE(Coin(3)->gameObject().activeInHierarchy());
    EXPECT_FALSE(Coin(3)->isCollected);
    EXPECT_EQ(Doubloons().GetResource(), 10);
    WalkInto(3, 64);
    EXPECT_EQ(Doubloons().GetResource(), 15);

    SailToFirstIsland();
    DiveIn();
    const Transform& holder = game::PlayerShipManager::instance->activePlunder->clonedHolder->transform();
    const Transform* islandCoin = holder.Find("Coin1");
    ASSERT_NE(islandCoin, nullptr);
    const int amount = islandCoin->gameObject().GetComponent<game::DoubloonController>()->amount;
    PlaceCaptain(islandCoin->position());
    engine.RunFor(1.25, kDt);
    EXPECT_EQ(Doubloons().GetResource(), 15 + amount);
    engine.Quit();
    CloseStore();
  }));
  ASSERT_TRUE(Clean(second)) << Describe(second);
  EXPECT_EQ(Found(save), (std::set<std::string>{"Sloop_DeckCoin1_collected", "Sloop_DeckCoin2_collected",
                                                "Sloop_DeckCoin3_collected"}))
      << "only the deck's coins are kept; an island's come back with every copy";

  // And a last launch finds the deck bare.
  const int third = Wait(Spawn([&] {
    QuietInfo();
    OpenStore(save);
    Launch();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Coin(n), nullptr) << n;
  }));
  EXPECT_TRUE(Clean(third)) << Describe(third);
}
