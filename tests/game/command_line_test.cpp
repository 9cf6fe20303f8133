// The game program's command line and its stop signals, run as a child process the way a shell runs it.
// A value it cannot use is refused before anything starts, in one line naming the option and the value;
// SIGTERM in the middle of a long content load ends the run at the next object with the store
// checkpointed, and a second signal ends it at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "tests/game/GameProcess.h"
#include "tests/game/SaveFolder.h"

namespace fs = std::filesystem;
using gametest::GameProcess;

namespace {

using gametest::ReadFile;
using gametest::StoredKeys;

// Gives each test a folder of its own with a plain file, an empty folder and a one-event replay.
// The tests start the game against these paths and judge it by its exit code, its log and the
// files it leaves.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. An id can be reused, so
    // leftovers of an earlier run are removed before the folder is made.
    dir = fs::temp_directory_path() / ("broadside_cli_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file.txt") << "not a folder\n";
    // A single finger event, which is why one test waits for the line that announces a replay of 1
    // event.
    std::ofstream(dir / "replay.txt") << "1 0 0.5 0.5 began\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A run whose default save folder, were it used, would be inside the test's folder.
  std::vector<std::string> Env() const {
    return {"XDG_DATA_HOME=" + (dir / "xdg").string(), "HOME=" + dir.string()};
  }

  // The real content with a scene (the stage unless told) that holds `instances` copies of a prefab of 25
  // objects: a load of several hundred thousand objects, long enough that a signal sent when it begins
  // arrives during it.
  fs::path BigContent(int instances, const std::string& scene = "stage1.json") {
    const fs::path content = dir / "content";
    // The scene is changed in a copy, so the real content stays untouched for the other tests.
    fs::copy(BROADSIDE_CONTENT_DIR, content, fs::copy_options::recursive);
    std::string filler = R"({ "objects": [ { "name": "Filler", "children": [)";
    for (int i = 0; i < 25; ++i)
      filler += std::string(i ? "," : "") + R"({"name": "c)" + std::to_string(i) + "\"}";
    // The temporary stream is closed at the end of the statement, so the prefab is complete on
    // disk before a game process can open it.
    std::ofstream(content / "prefabs" / "filler.json") << filler << "] } ] }\n";
    std::string stage = ReadFile(content / "scenes" / scene);
    const std::string head = R"({ "objects": [)";
    const size_t at = stage.find(head);
    // An EXPECT and not an ASSERT, since an ASSERT returns without a value and this function has
    // to return a path.
    EXPECT_NE(at, std::string::npos) << scene << " opens its object list as expected";
    std::string copies;
    for (int i = 0; i < instances; ++i)
      copies += R"({"name": "F)" + std::to_string(i) + R"(", "prefab": "prefabs/filler.json"},)";
    // The copies go in at the head of the list, ahead of the scene's own objects, so the long
    // stretch of loading comes first. Each copy ends in a comma, which relies on the scene having
    // at least one object to follow them.
    stage.insert(at + head.size(), copies);
    std::ofstream(content / "scenes" / scene) << stage;
    return content;
  }

  fs::path dir;
};

TEST_F(CommandLineTest, WhatTheProgramCannotUseIsRefusedInOneLineBeforeAnythingStarts) {
  const std::string d = dir.string() + "/";
  struct Case {
    std::vector<std::string> args;
    std::string says;  // the line names the option, the value and what was wrong
  };
  // Some entries give the whole message and others just the part that differs, as each is looked
  // up as a piece of the line. The two calls of the range tests sit just past a limit, such as
  // 604801 or 4294967296, next to values that are not numbers at all.
  const Case cases[] = {
      {{"--headless", "--seconds", "nan"},
       "--seconds takes seconds of game clock from 0 to 604800 (a week), got 'nan'"},
      {{"--headless", "--seconds", "inf"},
       "--seconds takes seconds of game clock from 0 to 604800 (a week), got 'inf'"},
      {{"--headless", "--seconds", "1e400"}, "got '1e400'"},
      {{"--headless", "--seconds", "604801"}, "got '604801'"},
      {{"--headless", "--seconds", "-1"}, "got '-1'"},
      {{"--headless", "--seconds", "5abc"}, "got '5abc'"},
      {{"--headless", "--seconds", " 5"}, "got ' 5'"},
      {{"--headless", "--seconds", ""},
       "--seconds takes seconds of game clock from 0 to 604800 (a week), got ''"},
      {{"--headless", "--frame-time", "nan"}, "--frame-time takes seconds from 0.001 to 1, got 'nan'"},
      {{"--headless", "--frame-time", "1e-300"}, "--frame-time takes seconds from 0.001 to 1, got '1e-300'"},
      {{"--headless", "--frame-time", "0"}, "--frame-time takes seconds from 0.001 to 1, got '0'"},
      {{"--headless", "--frame-time", "1.5"}, "--frame-time takes seconds from 0.001 to 1, got '1.5'"},
      {{"--headless", "--seed", "4294967296"},
       "--seed takes a whole number from 0 to 4294967295, got '4294967296'"},
      {{"--headless", "--seed", "-1"}, "--seed takes a whole number from 0 to 4294967295, got '-1'"},
      {{"--headless", "--seed", "0x10"}, "--seed takes a whole number from 0 to 4294967295, got '0x10'"},
      {{"--headless", "--frames", "99999999999999999999"},
       "--frames takes a whole number from 0 to 1000000000, got '99999999999999999999'"},
      {{"--headless", "--frames", "2.5"}, "--frames takes a whole number from 0 to 1000000000, got '2.5'"},
      {{"--headless", "--frames", "1000000001"}, "got '1000000001'"},
      {{"--screenshot", d + "shot.png", "--at", "nan"}, "--at 'nan': 'nan' is not a time from 0 to 604800 s"},
      {{"--screenshot", d + "shot.png", "--at", "1,-2"},
       "--at '1,-2': '-2' is not a time from 0 to 604800 s"},
      {{"--screenshot", d + "shot.png", "--at", "1,,2"}, "--at '1,,2': time 2 is empty"},
      {{"--screenshot", d + "shot.png", "--at", "1,"}, "--at '1,': time 2 is empty"},
      {{"--screenshot", d + "shot.png", "--at", ""}, "--at '': time 1 is empty"},
      {{"--screenshot", d + "shot.png", "--at", "2,1,2"},
       "--at '2,1,2': '2' and '2' are the same picture (2 s)"},
      {{"--screenshot", d + "shot.png", "--at", "0.5,0.50"}, "'0.5' and '0.50' are the same picture (0.5 s)"},
      {{"--screenshot", d + "shot.png", "--at", "0.1234567,0.1234568"}, "are the same picture (0.123457 s)"},
      {{"--headless", "--at", "5"}, "--at needs --screenshot FILE"},
      {{"--headless", "--screenshot", d + "shot.png"},
       "--screenshot renders offscreen by itself; leave out --headless"},
      {{"--headless", "--save-dir", ""}, "--save-dir takes a folder, got an empty value"},
      {{"--headless", "--save-dir", d + "file.txt"},
       "--save-dir '" + d + "file.txt' is a file, not a folder"},
      {{"--headless", "--content", ""}, "--content takes a folder, got an empty value"},
      {{"--headless", "--content", d + "missing"}, "--content '" + d + "missing' is not a folder"},
      {{"--headless", "--replay", d + "folder"}, "--replay '" + d + "folder' is not a file"},
      {{"--headless", "--replay", d + "missing.txt"}, "--replay '" + d + "missing.txt': no such file"},
      {{"--headless", "--replay", ""}, "--replay takes a file, got an empty value"},
      {{"--headless", "--record", d + "folder"}, "--record '" + d + "folder' is a folder, not a file"},
      {{"--headless", "--state-out", d + "missing/state.txt"},
       "--state-out '" + d + "missing/state.txt': there is no folder '" + d + "missing'"},
      {{"--screenshot", d + "missing/shot.png"},
       "--screenshot '" + d + "missing/shot.png': there is no folder"},
      {{"--headless", "--replay", d + "replay.txt", "--record", d + "./replay.txt"},
       "would overwrite the --replay it plays"},
      {{"--headless", "--bogus"}, "unknown option '--bogus'"},
      {{"--headless", "--seconds=5"}, "unknown option '--seconds=5'"},
      {{"--headless", "5"}, "'5' is not an option"},
      {{"--headless", "--seconds"}, "--seconds needs a value"},
      {{"--headless", "--save-dir", "--headless"}, "--save-dir needs a value, got the option '--headless'"},
      {{"--headless", "--seconds", "1", "--seconds", "2"}, "--seconds is given twice"},
      {{"--headless", "--seconds", "5\nabc"}, "got '5\\x0aabc'"},  // a newline cannot split the line
      {{"--headless", "--content", d + std::string(300, 'x')}, "x'... is not a folder"},
      {{"--headless", "--bot", "--days", "-3"},
       "--days takes a whole number of days from 1 to 10000, got '-3'"},
      {{"--headless", "--bot", "--days", "0"},
       "--days takes a whole number of days from 1 to 10000, got '0'"},
      {{"--headless", "--bot", "--days", "10001"}, "got '10001'"},
      {{"--headless", "--bot", "--days", "2.5"}, "got '2.5'"},
      {{"--headless", "--days", "3"}, "--days needs --bot"},
      {{"--headless", "--report", d + "report.csv"}, "--report needs --bot"},
      {{"--headless", "--bot", "--report", d + "missing/report.csv"},
       "--report '" + d + "missing/report.csv': there is no folder '" + d + "missing'"},
      {{"--headless", "--bot", "--report", d + "folder"},
       "--report '" + d + "folder' is a folder, not a file"},
      {{"--headless", "--bot", "--report", ""}, "--report takes a file, got an empty value"},
      {{"--headless", "--bot", "--replay", d + "replay.txt"},
       "--bot and --replay would both drive the finger"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets round each argument make empty values and leading spaces visible in a failure: an
    // empty value after --seconds shows as [--seconds] [].
    for (const std::string& a : c.args) shown += " [" + a + "]";
    GameProcess game(c.args, Env());
    EXPECT_EQ(game.Wait(), engine::kExitBadCommandLine) << shown << "\n" << game.log();
    const std::vector<std::string> lines = game.Lines();
    // Stops here unless there is exactly one line, since the next check reads the first one.
    ASSERT_EQ(lines.size(), 1u) << shown << "\n" << game.log();
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << shown << "\n" << lines[0];
  }
  EXPECT_FALSE(fs::exists(dir / "xdg")) << "a refused run opens no save folder";
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
  // The recording was named with ./ in front, a different spelling of the same file, so comparing
  // the two paths as plain text would not have caught it.
  EXPECT_EQ(ReadFile(dir / "replay.txt"), "1 0 0.5 0.5 began\n") << "the replay was not overwritten";
}

TEST_F(CommandLineTest, TheBoundsThemselvesAreAccepted) {
  const fs::path save = dir / "save";
  // Zero frames end the run at once, so the week of game clock can be accepted without being
  // played. The seed is the largest 32-bit value, and the frame time is the lower limit.
  GameProcess game({"--headless", "--frames", "0", "--seconds", "604800", "--frame-time", "0.001", "--seed",
                    "4294967295", "--save-dir", save.string(), "--replay", (dir / "replay.txt").string()},
                   Env());
  EXPECT_EQ(game.Wait(), 0) << game.log();
  EXPECT_NE(game.log().find("Headless run ended after 0 frames"), std::string::npos) << game.log();
  // Unlike a refused run, an accepted one opens its save folder, even when it plays no frames.
  EXPECT_TRUE(fs::exists(save / "progress.db"));
}

TEST_F(CommandLineTest, TheBotPlaysTheDaysAskedAndWritesOneReportLineForEach) {
  const fs::path save = dir / "save", report = dir / "report.csv";
  GameProcess game({"--headless", "--bot", "--days", "1", "--seed", "11", "--save-dir", save.string(),
                    "--report", report.string()},
                   Env());
  EXPECT_EQ(game.Wait(), 0) << game.log();
  std::istringstream lines(ReadFile(report));
  std::string header, day, more;
  ASSERT_TRUE(std::getline(lines, header));
  ASSERT_TRUE(std::getline(lines, day));
  // The header and one day have been read, so a third read has to fail.
  EXPECT_FALSE(std::getline(lines, more)) << "one day asked, one line: " << more;
  // Searching backward from position 0 can only match at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(header.rfind("day,ship,doubloons,goods,", 0), 0u) << header;
  EXPECT_EQ(day.rfind("1,Sloop,", 0), 0u) << day;
  // As many commas in the day as in the header means that every column has a value.
  EXPECT_EQ(std::count(day.begin(), day.end(), ','), std::count(header.begin(), header.end(), ',')) << day;
  // The memory held comes last, so readers by column name keep working; the system tells it here.
  const std::string memory = ",rss_kb,peak_rss_kb";
  ASSERT_GE(header.size(), memory.size());
  EXPECT_EQ(header.substr(header.size() - memory.size()), memory) << header;
  // Finds the last comma but one, so that the scan starts at the final two columns: in 1,2,3 it
  // lands before the 2 and leaves ,2,3 to be read.
  const size_t cut = day.rfind(',', day.rfind(',') - 1);
  long rss = 0, peak = 0;
  ASSERT_EQ(std::sscanf(day.c_str() + cut, ",%ld,%ld", &rss, &peak), 2) << day;
  EXPECT_GT(rss, 1000) << "a game holds more than a megabyte";
  EXPECT_GE(peak, rss);
}

TEST_F(CommandLineTest, TheBotPlaysTheSameDayHeadlessAndDrawnOffscreen) {
  // The drawn run steps the same fixed clock, so a seed's day book must not depend on drawing;
  // only the machine's own figures (frame cost, memory: the last four columns) may differ.
  auto dayBook = [](const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) {
      // Each pass cuts the line at its last comma, so four passes drop four columns: a,b,c,d,e
      // becomes a. The header is cut the same way and stays in line with the day.
      for (int i = 0; i < 4; ++i) line.erase(line.rfind(','));
      lines.push_back(line);
    }
    return lines;
  };
  const fs::path headless = dir / "headless.csv", drawn = dir / "drawn.csv";
  GameProcess plain({"--headless", "--bot", "--days", "1", "--seed", "5", "--save-dir", (dir / "a").string(),
                     "--report", headless.string()},
                    Env());
  ASSERT_EQ(plain.Wait(), 0) << plain.log();
  // The same seed and length as the plain run but a save folder of its own, so both begin with no
  // progress and differ only in the drawing.
  GameProcess offscreen({"--bot", "--days", "1", "--seed", "5", "--save-dir", (dir / "b").string(), "--report",
                         drawn.string(), "--screenshot", (dir / "shot.png").string(), "--at", "600"},
                        Env());
  ASSERT_EQ(offscreen.Wait(), 0) << offscreen.log();
  EXPECT_TRUE(fs::exists(dir / "shot.png")) << "the drawn run drew";
  const std::vector<std::string> a = dayBook(headless), b = dayBook(drawn);
  // Checked before the comparison, because two empty reports would also be equal.
  ASSERT_EQ(a.size(), 2u) << "the header and one day";
  EXPECT_EQ(a, b);
}

TEST_F(CommandLineTest, SigtermDuringALongLoadEndsTheRunAtTheNextObjectWithTheStoreCheckpointed) {
  const fs::path content = BigContent(30000);
  const fs::path shot = dir / "shot.png";
  struct Mode {
    const char* name;
    std::vector<std::string> args;
  };
  const Mode modes[] = {{"headless", {"--headless"}},
                        {"offscreen", {"--screenshot", shot.string(), "--at", "60"}}};
  for (const Mode& mode : modes) {
    const fs::path save = dir / mode.name;
    {
      // A short run of the real game leaves progress in the save folder.
      GameProcess first({"--headless", "--seconds", "20", "--save-dir", save.string()}, Env());
      // The process object goes out of scope after this check, so the first run is over and its
      // store released before the database is read.
      ASSERT_EQ(first.Wait(), 0) << first.log();
    }
    // A snapshot of the progress before the interrupted run, to be compared key by key once that
    // run has ended.
    const std::map<std::string, std::string> saved = StoredKeys(save / "progress.db");
    ASSERT_TRUE(saved.count("n_cumulativeStages")) << "the first stage began";

    std::vector<std::string> args = mode.args;
    for (const std::string& a :
         {std::string("--content"), content.string(), std::string("--save-dir"), save.string()})
      args.push_back(a);
    GameProcess game(args, Env());
    // The entry scene asks for the stage when the splash is done; the stage loads at the end of that frame.
    if (!game.WaitForLine("afterAdsFinish")) {
      const int code = game.Wait();
      // The offscreen mode needs a display, and a machine without one is no reason to fail. For
      // any other exit before the stage the test fails and shows the log.
      if (code == engine::kExitNoDisplay && std::string(mode.name) == "offscreen") continue;  // no GL here
      FAIL() << mode.name << " exited with " << code << " before the stage:\n" << game.log();
    }
    game.Signal(SIGTERM);
    // Follows the shell's convention for a program ended by a signal, 128 plus the signal number:
    // 143 for SIGTERM.
    EXPECT_EQ(game.Wait(), 128 + SIGTERM) << mode.name << "\n" << game.log();
    EXPECT_NE(game.log().find("scenes/stage1.json: load stopped: the program is ending"), std::string::npos)
        << mode.name << ": the load gave up between two objects:\n"
        << game.log();
    EXPECT_NE(game.log().find("Scene 'Stage1' (build index 2) failed to load"), std::string::npos)
        << game.log();
    EXPECT_NE(game.log().find("Stopped by SIGTERM; progress saved."), std::string::npos) << game.log();
    // The stage never finished loading, so the stop has nothing new to store. Equal maps show that
    // saving on the way out neither lost nor changed a key.
    EXPECT_EQ(StoredKeys(save / "progress.db"), saved) << mode.name;
    // Passes when the log is absent as well as when it is empty, as SQLite may remove the file on
    // a clean close or leave it with no content.
    EXPECT_FALSE(fs::exists(save / "progress.db-wal") && fs::file_size(save / "progress.db-wal") > 0)
        << mode.name << ": checkpointed and closed, nothing left in the write-ahead log";
    EXPECT_FALSE(fs::exists(shot)) << "no picture of a run cut short";
  }
}

TEST_F(CommandLineTest, SigtermWhileTheFirstSceneLoadsIsAStopNotAGameThatCouldNotStart) {
  // The filler goes into the entry scene this time, so the signal arrives while the game is still
  // being set up and no scene has loaded yet.
  const fs::path content = BigContent(30000, "entry.json");
  GameProcess game({"--headless", "--content", content.string(), "--save-dir", (dir / "save").string(),
                    "--replay", (dir / "replay.txt").string()},
                   Env());
  // The replay is read just before the game's setup loads its first scene.
  ASSERT_TRUE(game.WaitForLine("Replaying 1 finger events")) << game.log();
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(), 128 + SIGTERM) << game.log();
  EXPECT_NE(game.log().find("scenes/entry.json: load stopped: the program is ending"), std::string::npos)
      << game.log();
  // A first scene that fails to load would normally count as a failed start. After a signal, the
  // stop has to be what the run reports.
  EXPECT_EQ(game.log().find("The game could not start"), std::string::npos) << game.log();
  EXPECT_NE(game.log().find("Stopped by SIGTERM; progress saved."), std::string::npos) << game.log();
  // The store had been opened before the scene began to load, so even a run this short leaves its
  // database behind.
  EXPECT_TRUE(fs::exists(dir / "save" / "progress.db"));
}

TEST_F(CommandLineTest, ASecondSignalEndsTheRunAtOnce) {
  const fs::path content = BigContent(30000);
  GameProcess game({"--headless", "--content", content.string(), "--save-dir", (dir / "save").string()},
                   Env());
  ASSERT_TRUE(game.WaitForLine("afterAdsFinish")) << game.log();
  // Held still, the program receives both signals before it runs another instruction of its own: the
  // second finds the first's stop request pending.
  game.Signal(SIGSTOP);
  // While the process is held, both signals stay pending until SIGCONT. They are two different
  // ones because a second SIGTERM would merge with the first and be delivered only once.
  game.Signal(SIGTERM);
  game.Signal(SIGINT);
  game.Signal(SIGCONT);
  // Its own exit code, distinct from 128 plus a signal number, lets a caller tell a run that ended
  // without saving from an orderly stop.
  EXPECT_EQ(game.Wait(), engine::kExitStoppedAtOnce) << game.log();
  EXPECT_NE(game.log().find("broadside: a second signal: ending at once, without saving"), std::string::npos)
      << game.log();
  EXPECT_EQ(game.log().find("progress saved"), std::string::npos) << game.log();
}

}  // namespace
