// The finger list: phases over frames, taps shorter than a frame, cancels, the mouse as finger 0
// through SDL's events, forwarding to the UI, and recordings that replay into the same lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/FingerRecording.h"
#include "engine/input/Input.h"
#include "engine/input/SdlFingers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

using namespace engine;

namespace {

// A power of two, so a double holds it exactly and adding up many steps brings in no rounding.
constexpr double kDt = 1.0 / 64.0;
constexpr float kWidth = 1080, kHeight = 1920;

// A compact picture of one frame's list, "id:phase@x,y+dx,dy" per finger, to four digits.
std::string Describe(std::span<const Finger> fingers) {
  // An empty list gives an empty string, which is how the tests below say that no finger is there.
  std::string s;
  for (const Finger& f : fingers) {
    char buf[96];
    // Four significant digits hide the float error of going to screen widths and back, so pixel
    // 100 prints as "100", while a value such as 885.6 still prints in full.
    std::snprintf(buf, sizeof buf, "%s%d:%s@%.4g,%.4g+%.4g,%.4g", s.empty() ? "" : " ", f.id,
                  EnumName(f.phase), f.position.x, f.position.y, f.deltaPosition.x, f.deltaPosition.y);
    s += buf;
  }
  return s;
}

// Screen widths for a pixel position on the 1080 x 1920 test screen.
Vec2 Units(float x, float y) {
  // Both axes are divided by the width, so a unit is equally long in x and y and y runs past 1:
  // the top edge is 1920 / 1080, about 1.78. Units(540, 500) is about (0.5, 0.463).
  return {x / kWidth, y / kWidth};
}

// Googletest builds a new fixture for each test, so every test starts with a fresh engine and no
// fingers. The screen size has to be set before the first step, because finger positions are
// turned from widths into pixels with it.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::EventSystem::Current().SetScreenSize({kWidth, kHeight}); }

  InputModule& input() { return InputModule::Current(); }
  // Steps one frame and returns its finger list.
  std::string Frame() {
    engine.Step(kDt);
    return Describe(input().fingers());
  }
  // The number the coming Step will run as. An event stamped with it shows up in the next Frame(),
  // and one stamped next() + 1 in the one after that.
  uint64_t next() const { return const_cast<Engine&>(engine).time().frameCount + 1; }

  Engine engine;
};

// Frame f + 2 gets no event, and the finger must turn stationary by itself with a zero delta. The
// two moves of frame f + 3 give one entry: from (110, 230) to (130, 240) is +20,10.
TEST_F(InputTest, PhasesOverFrames) {
  const uint64_t f = next();
  input().Queue({f, 3, Units(100, 200), Finger::Began});
  input().Queue({f + 1, 3, Units(110, 230), Finger::Moved});
  input().Queue({f + 3, 3, Units(120, 230), Finger::Moved});
  input().Queue({f + 3, 3, Units(130, 240), Finger::Moved});  // two moves in a frame add up
  input().Queue({f + 4, 3, Units(130, 250), Finger::Ended});

  EXPECT_EQ(Frame(), "3:began@100,200+0,0");
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).id, 3);
  EXPECT_EQ(Frame(), "3:moved@110,230+10,30");
  EXPECT_EQ(Frame(), "3:stationary@110,230+0,0");
  EXPECT_EQ(Frame(), "3:moved@130,240+20,10");
  // A release can carry a last move: y goes from 240 to 250 in the same entry that ends the
  // finger. The entry stays readable for this whole frame and is gone in the next.
  EXPECT_EQ(Frame(), "3:ended@130,250+0,10");
  ASSERT_NE(Input::GetFingerById(3), nullptr);
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetFingerById(3), nullptr);
  EXPECT_EQ(input().pendingCount(), 0u);
}

// List order is press order, not id order, so finger 2 stays ahead of finger 1. An ended finger
// keeps its slot for its last frame, and only then do those behind it move up, which makes finger
// 4 GetTouch(1).
TEST_F(InputTest, FingersKeepTheOrderTheyWentDownIn) {
  const uint64_t f = next();
  input().Queue({f, 2, Units(10, 10), Finger::Began});
  input().Queue({f, 1, Units(20, 20), Finger::Began});
  input().Queue({f + 1, 4, Units(30, 30), Finger::Began});
  input().Queue({f + 1, 2, Units(10, 10), Finger::Ended});
  EXPECT_EQ(Frame(), "2:began@10,10+0,0 1:began@20,20+0,0");
  EXPECT_EQ(Frame(), "2:ended@10,10+0,0 1:stationary@20,20+0,0 4:began@30,30+0,0");
  EXPECT_EQ(Frame(), "1:stationary@20,20+0,0 4:stationary@30,30+0,0");
  EXPECT_EQ(Input::GetTouch(1).id, 4);
  EXPECT_EQ(Input::GetTouch(2).id, -1);  // out of range: no finger
}

// Raw events may change a finger twice within one frame; the second change waits a frame.
TEST_F(InputTest, ChangesWithinOneFrameAreSpreadOverFrames) {
  // One frame string is expected per step; an empty one means no finger is listed.
  struct Case {
    const char* name;
    std::vector<Finger::Phase> phases;  // all queued for the first frame, finger 5 at (50, 60)
    std::vector<std::string> frames;
  };
  // In "lost release" the second Began arrives while finger 5 is still down. The list makes up an
  // ended for the old press in the second frame and shows the new press in the third. The move in
  // between gets no frame of its own. Events for a finger that never went down leave the list
  // empty.
  const std::vector<Case> cases = {
      {"tap", {Finger::Began, Finger::Ended}, {"5:began@50,60+0,0", "5:ended@50,60+0,0", ""}},
      {"tap then press",
       {Finger::Began, Finger::Ended, Finger::Began},
       {"5:began@50,60+0,0", "5:ended@50,60+0,0", "5:began@50,60+0,0", "5:stationary@50,60+0,0"}},
      {"cancel", {Finger::Began, Finger::Canceled}, {"5:began@50,60+0,0", "5:canceled@50,60+0,0", ""}},
      {"lost release",
       {Finger::Began, Finger::Moved, Finger::Began},
       {"5:began@50,60+0,0", "5:ended@50,60+0,0", "5:began@50,60+0,0"}},
      {"stray end and move", {Finger::Moved, Finger::Ended, Finger::Canceled}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine per case keeps the fingers of one case out of the next. The screen size is set
    // again because the fixture did that before this engine existed.
    Engine local;
    ui::EventSystem::Current().SetScreenSize({kWidth, kHeight});
    const uint64_t f = local.time().frameCount + 1;
    for (Finger::Phase p : c.phases) InputModule::Current().Queue({f, 5, Units(50, 60), p});
    for (size_t i = 0; i < c.frames.size(); ++i) {
      local.Step(kDt);
      EXPECT_EQ(Describe(InputModule::Current().fingers()), c.frames[i]) << "frame " << i;
    }
  }
}

// Counts the pointer events one element receives.
class PressCounter : public Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler {
  ENGINE_COMPONENT(PressCounter)
 public:
  int downs = 0, ups = 0;
  Vec2 lastDown{0, 0};
  // The position is kept so the test can check that it arrives in pixels rather than in screen
  // widths.
  void OnPointerDown(const ui::PointerEventData& d) override {
    ++downs;
    lastDown = d.position;
  }
  void OnPointerUp(const ui::PointerEventData&) override { ++ups; }
};

// The first press has an empty frame between going down and coming up, so ups must still be 0
// after the second step. The release is 20 pixels right of the press and 10 above it, and still
// counts as a click on the button.
TEST_F(InputTest, PressesAndReleasesReachTheUiAndACancelClicksNothing) {
  auto* canvas = GameObject::Create("canvas")->AddComponent<ui::Canvas>();
  GameObject* g = GameObject::Create("play", &canvas->transform());
  auto* rt = g->AddComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = {540, 500};
  rt->sizeDelta = {300, 120};
  g->AddComponent<ui::Image>();
  auto* button = g->AddComponent<ui::Button>();
  auto* counter = g->AddComponent<PressCounter>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });

  uint64_t f = next();
  input().Queue({f, 0, Units(540, 500), Finger::Began});
  input().Queue({f + 2, 0, Units(560, 510), Finger::Ended});
  engine.Step(kDt);
  EXPECT_EQ(counter->downs, 1);
  // The value was divided by 1080 and multiplied back in floats, so it is compared with a
  // tolerance.
  EXPECT_NEAR(counter->lastDown.x, 540, 1e-3);
  EXPECT_NEAR(counter->lastDown.y, 500, 1e-3);
  EXPECT_TRUE(ui::EventSystem::Current().IsPointerOverUi(0));
  engine.Step(kDt);
  EXPECT_EQ(counter->ups, 0);
  engine.Step(kDt);
  EXPECT_EQ(counter->ups, 1);
  EXPECT_EQ(clicks, 1);

  // Three frames have run since f was taken, so the frame number is read again.
  f = next();
  input().Queue({f, 1, Units(540, 500), Finger::Began});
  input().Queue({f + 1, 1, Units(540, 500), Finger::Canceled});
  engine.Run(2, kDt);
  EXPECT_EQ(counter->downs, 2);
  EXPECT_EQ(counter->ups, 2);  // the press ends for the element...
  EXPECT_EQ(clicks, 1);        // ...without a click
  EXPECT_FALSE(ui::EventSystem::Current().IsPointerOverUi(1));
}

// The default which of 0 stands for a real mouse. SDL_TOUCH_MOUSEID marks the mouse events that
// SDL makes up from touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// The button state in the event stays zero, so the source can tell a drag from a hover only by the
// button events it has seen before.
SDL_Event MouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The mouse drags as finger 0; on a high-DPI screen (window 540 x 960 units, 1080 x 1920 pixels)
// one window unit is two pixels, and y turns to count from the bottom.
TEST_F(InputTest, MouseDragIsFingerZeroInDrawablePixels) {
  SdlFingerSource mouse;
  mouse.SetGeometry(540, 960, 1080, 1920);
  // Translate returns false when an event makes no finger event, and then out must not be queued.
  auto feed = [&](const SDL_Event& e) {
    FingerEvent out;
    if (mouse.Translate(e, next(), out)) input().Queue(out);
  };
  feed(MouseMotion(10, 10));  // not pressed: no finger
  EXPECT_EQ(Frame(), "");
  // x is 100 * 2 = 200, and y is (960 - 900) * 2 = 120, counted from the bottom.
  feed(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900));
  EXPECT_EQ(Frame(), "0:began@200,120+0,0");
  feed(MouseMotion(110, 880));
  feed(MouseMotion(120, 860));
  // Both motions fall into one frame. The last one, (120, 860), is pixel (240, 200), so the delta
  // from (200, 120) is +40,80.
  EXPECT_EQ(Frame(), "0:moved@240,200+40,80");
  feed(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_TOUCH_MOUSEID));  // SDL's copy of a touch
  EXPECT_EQ(Frame(), "0:stationary@240,200+0,0");
  feed(MouseButton(SDL_MOUSEBUTTONUP, 130, 860));
  EXPECT_EQ(Frame(), "0:ended@260,200+20,0");
  EXPECT_EQ(Frame(), "");
  EXPECT_FALSE(mouse.AnyDown());
}

// SDL gives touch positions as fractions of the window with y downwards: (0.5, 0.25) becomes 0.5 *
// 540 = 270 and (1 - 0.25) * 960 = 720. SDL's own ids 77 and 91 become 1 and 2, which leaves 0 to
// the mouse.
TEST_F(InputTest, TouchesTakeTheLowestFreeIdAndFocusLossCancelsThem) {
  SdlFingerSource touch;
  touch.SetGeometry(540, 960, 540, 960);
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    FingerEvent out;
    if (touch.Translate(e, next(), out)) input().Queue(out);
  };
  // This has to match the geometry given to the source. With the fixture's width of 1080, the
  // first finger would read x = 540 instead of 270.
  ui::EventSystem::Current().SetScreenSize({540, 960});
  finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  finger(SDL_FINGERDOWN, 91, 0.0f, 1.0f);
  EXPECT_EQ(Frame(), "1:began@270,720+0,0 2:began@0,0+0,0");
  finger(SDL_FINGERUP, 77, 0.5f, 0.25f);
  EXPECT_EQ(Frame(), "1:ended@270,720+0,0 2:stationary@0,0+0,0");
  // SDL finger 12 takes id 1, free since finger 77 was lifted, but it is listed after finger 2
  // because it went down later.
  finger(SDL_FINGERDOWN, 12, 1.0f, 0.0f);
  EXPECT_EQ(Frame(), "2:stationary@0,0+0,0 1:began@540,960+0,0");
  touch.CancelAll(next(), input());
  EXPECT_EQ(Frame(), "2:canceled@0,0+0,0 1:canceled@540,960+0,0");
  EXPECT_FALSE(touch.AnyDown());
}

// The folder carries the test's name, so tests running side by side do not share files, and
// leftovers of an aborted run are removed first. There is no engine here, since RunFrames makes
// its own for each run.
class InputRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("broadside_input_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// Runs `frames` frames on a fresh engine and returns each frame's list.
std::vector<std::vector<Finger>> RunFrames(int frames, const std::function<void()>& before) {
  Engine e;
  ui::EventSystem::Current().SetScreenSize({kWidth, kHeight});
  // Called once the engine exists, so that InputModule::Current() inside it means this engine's
  // module.
  before();
  std::vector<std::vector<Finger>> lists;
  for (int i = 0; i < frames; ++i) {
    e.Step(kDt);
    auto fingers = InputModule::Current().fingers();
    // Copied out, because fingers() is only a view of a list that the next Step changes.
    lists.emplace_back(fingers.begin(), fingers.end());
  }
  return lists;
}

TEST_F(InputRecordingTest, RecordThenReplayGivesTheSameListsEveryFrame) {
  const std::string file = (dir / "session.txt").string();
  // Frame numbers count from 1, the first step of a fresh engine, so recorded[5] below is frame 6.
  const std::vector<FingerEvent> script = {
      {1, 0, {0.1f, 0.3f}, Finger::Began},         {3, 0, {0.125f, 0.35f}, Finger::Moved},
      {3, 1, {0.8f, 0.2f}, Finger::Began},         {4, 1, {0.81f, 0.25f}, Finger::Moved},
      {4, 1, {0.82f, 0.27f}, Finger::Moved},       {6, 0, {0.2f, 0.4f}, Finger::Ended},
      {6, 0, {0.2f, 0.4f}, Finger::Began},         {6, 0, {0.2f, 0.4f}, Finger::Ended},  // taps in one frame
      {7, 1, {0.9f, 0.3f}, Finger::Canceled},      {9, 2, {0.5f, 1.0f}, Finger::Began},
      {10, 2, {0.5f, 1.1f}, Finger::Began},  // lost release
      {12, 2, {1.0f / 3.0f, 1.2f}, Finger::Ended},
  };
  const auto recorded = RunFrames(16, [&] {
    InputModule::Current().SetRecorder(FingerRecorder::Open(file));
    InputModule::Current().QueueAll(script);
  });

  std::vector<FingerEvent> events;
  ASSERT_TRUE(ReadFingerEvents(file, events));
  // Finger 2 goes down in frame 9 and again in frame 10 without a release: 12 script events become
  // 13 in the file.
  EXPECT_EQ(events.size(), script.size() + 1);  // the ended made up for the lost release is written too
  const auto replayed = RunFrames(16, [&] { InputModule::Current().QueueAll(events); });
  // Exact equality holds only if the text form keeps every bit of a float. The 1/3 in the script
  // has no finite decimal form, so writing too few digits would show here.
  EXPECT_EQ(replayed, recorded);  // bit for bit
  EXPECT_EQ(Describe(recorded[5]), "0:ended@216,432+81,54 1:stationary@885.6,291.6+0,0");
  // Finger 0 went up, down and up within frame 6, so its second press appears in frame 7 and its
  // release in frame 8. As a new press it now stands behind finger 1.
  EXPECT_EQ(Describe(recorded[6]), "1:canceled@972,324+86.4,32.4 0:began@216,432+0,0");
  EXPECT_EQ(Describe(recorded[7]), "0:ended@216,432+0,0");
  EXPECT_EQ(Describe(recorded[9]), "2:ended@540,1080+0,0");
  EXPECT_EQ(Describe(recorded[10]), "2:began@540,1188+0,0");
}

TEST_F(InputRecordingTest, LinesRoundTripAndMalformedOnesAreSkippedWithOneWarningForAll) {
  FingerEvent e{42, 3, {0.123456789f, 1.75f}, Finger::Canceled};
  FingerEvent back;
  ASSERT_TRUE(ParseFingerEvent(FormatFingerEvent(e), back));
  EXPECT_EQ(back, e);

  const std::filesystem::path file = dir / "replay.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(file) << "# header\n"
                         "1 0 0.5 0.5 began\n"
                         "\n"
                         "2 0 0.5 x moved\n"          // line 4: not a number
                         "3 0 0.5 0.5 stationary\n"   // line 5: never recorded
                         "4 0 0.5 0.5 ended extra\n"  // line 6: too many fields
                         "5 -1 0.5 0.5 began\n"       // line 7: negative id
                         "6 0 0.5\n"                  // line 8: too few
                         "7 0 0.6 0.4 ended\r\n";
  LogCapture cap;
  std::vector<FingerEvent> events;
  ASSERT_TRUE(ReadFingerEvents(file.string(), events));
  // Only the first and last events are well formed. The header and the empty line are passed over
  // without counting as bad, and the carriage return on the last line does no harm.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (FingerEvent{7, 0, {0.6f, 0.4f}, Finger::Ended}));
  ASSERT_EQ(cap.Count("replay.txt"), 1) << "one warning for every bad line";
  EXPECT_EQ(cap.Count("5 lines could not be read"), 1);
  // Line numbers count the header and the empty line too, so the first bad line is 4 although it
  // is only the second event.
  EXPECT_EQ(cap.Count("first at line 4: not a finger event (frame id x y phase): '2 0 0.5 x moved'"), 1);

  EXPECT_FALSE(ReadFingerEvents((dir / "missing.txt").string(), events));
  EXPECT_EQ(cap.Count("missing.txt': no such file"), 1);
  EXPECT_FALSE(ReadFingerEvents(dir.string(), events)) << "a folder is no recording";
  EXPECT_EQ(cap.Count("': not a file"), 1);
  EXPECT_EQ(events.size(), 2u) << "a failed read adds nothing";
}

}  // namespace
