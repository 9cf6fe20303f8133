// The bot's button finder: a button is pressable only when a touch at its centre would reach it. A
// hidden, faded, covered or off-screen button is refused, and a greyed-out one is told apart.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/bot/ButtonFinder.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using namespace game::bot;

namespace {

// Each table row gets a freshly built canvas, button and label, one change to that scene, an
// engine step, and then a comparison of CheckPress and CheckEnabledPress with the expected
// verdicts. Rows expected to be pressable also raycast at the point the checks report, which ties
// the finder's answer to what the event system would really hit. The fixture's pointers are shared
// by all rows, so the old scene must be cleared and SetUp run again before a row's change is
// applied.
class ButtonFinderTest : public gametest::GameFixture {
 public:
  // Runs once through the framework and again by hand for each row, so it must reassign all three
  // pointers.
  void SetUp() override {
    Screen::SetSize(540, 960);
    canvas = GameObject::Create("Canvas")->AddComponent<ui::Canvas>();
    button = Element("Button", canvas->transform(), {0, 0}, {200, 100});
    button->AddComponent<ui::Button>();
    // As a child of the button the label is drawn over its centre, so a touch there hits the label
    // first and must still count as reaching the button.
    label = Element("Label", button->transform(), {0, 0}, {120, 40});
  }
  // An element with an image, its centre `at` canvas units from its parent's centre.
  static GameObject* Element(const char* name, Transform& parent, Vec2 at, Vec2 size) {
    GameObject* go = GameObject::Create(name, &parent);
    auto* rect = go->AddComponent<ui::RectTransform>();
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    go->AddComponent<ui::Image>();
    return go;
  }

  ui::Canvas* canvas = nullptr;
  GameObject* button = nullptr;
  GameObject* label = nullptr;
};

TEST_F(ButtonFinderTest, AButtonIsPressableOnlyWhereATouchWouldReachIt) {
  struct Case {
    const char* what;
    // Takes the fixture as an argument because the table is built before the rows rebuild the
    // scene; the pointers are read only when the row runs.
    std::function<void(ButtonFinderTest&)> arrange;
    // The two differ only in the greyed-out row: CheckPress gives Pressable, CheckEnabledPress
    // gives Disabled.
    PressCheck press, enabledPress;
  };
  const Case cases[] = {
      {"shown, its label on top", [](ButtonFinderTest&) {}, PressCheck::Pressable, PressCheck::Pressable},
      {"hidden", [](ButtonFinderTest& t) { t.button->SetActive(false); }, PressCheck::Inactive,
       PressCheck::Inactive},
      {"its canvas hidden", [](ButtonFinderTest& t) { t.canvas->gameObject().SetActive(false); },
       PressCheck::Inactive, PressCheck::Inactive},
      {"faded out", [](ButtonFinderTest& t) { t.button->AddComponent<ui::CanvasGroup>()->alpha = 0.3f; },
       PressCheck::FadedOut, PressCheck::FadedOut},
      {"covered by a panel drawn after it",
       [](ButtonFinderTest& t) {
         // Spans -130 to 170 across and -140 to 160 in height, so it lies over the button's centre
         // at 0, 0 although its own centre is elsewhere.
         Element("Panel", t.canvas->transform(), {20, 10}, {300, 300});
       },
       PressCheck::Covered, PressCheck::Covered},
      {"covered by another canvas above",
       [](ButtonFinderTest&) {
         auto* top = GameObject::Create("Top")->AddComponent<ui::Canvas>();
         top->sortingOrder = 5;
         // Smaller than the 200 by 100 button: covering the centre is enough, even with the edges
         // still showing.
         Element("Sheet", top->transform(), {0, 0}, {60, 60});
       },
       PressCheck::Covered, PressCheck::Covered},
      {"a panel beside it, not over its centre",
       [](ButtonFinderTest& t) {
         // Reaches from 250 to 350 in height, while the button ends at 50.
         Element("Panel", t.canvas->transform(), {0, 300}, {300, 100});
       },
       PressCheck::Pressable, PressCheck::Pressable},
      {"off the screen",
       [](ButtonFinderTest& t) {
         t.button->GetComponent<ui::RectTransform>()->anchoredPosition = {2000, 0};
       },
       PressCheck::OffScreen, PressCheck::OffScreen},
      {"greyed out", [](ButtonFinderTest& t) { t.button->GetComponent<ui::Button>()->interactable = false; },
       PressCheck::Pressable, PressCheck::Disabled},
      {"on a canvas in the world",
       [](ButtonFinderTest& t) { t.canvas->renderMode = ui::CanvasRenderMode::WorldSpace; },
       PressCheck::NotOnScreenCanvas, PressCheck::NotOnScreenCanvas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On the first row this clears what the framework's own SetUp call built.
    const std::vector<GameObject*> roots = engine.ActiveScene().GetRootGameObjects();
    for (GameObject* root : roots) engine.Destroy(root);
    engine.Step(kDt);
    SetUp();
    c.arrange(*this);
    engine.Step(kDt);
    // Starts at a point outside the screen, so the raycast below finds the label only if the
    // checks have filled in the real centre.
    Vec2 at{-1, -1};
    EXPECT_EQ(CheckPress(*button, at), c.press) << EnumName(CheckPress(*button, at));
    EXPECT_EQ(CheckEnabledPress(*button, at), c.enabledPress) << EnumName(CheckEnabledPress(*button, at));
    if (c.press == PressCheck::Pressable) {
      const ui::Graphic* top = ui::EventSystem::Current().Raycast(at);
      EXPECT_TRUE(top && &top->gameObject() == label) << "the centre is where the button is drawn";
    }
  }
}

}  // namespace
