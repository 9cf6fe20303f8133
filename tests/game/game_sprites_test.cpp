// The game's painted icons: registered under the names content gives them, painted as the icons
// they are, and named by content and rich text so that every name resolves.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/draw/SpriteSheet.h"
#include "game/GameSetup.h"
#include "game/render/GameSprites.h"
#include "game/upgrades/RewardedButton.h"

using namespace engine;
using namespace engine::ui;
namespace fs = std::filesystem;

namespace {

// Registers the icons on the first call and returns the same set after that, so a test may call it
// just to be sure the names exist.
const game::GameSprites& G() {
  return game::RegisterSprites();
}

// Reads the pixel at a fraction of the sprite's own cell, as four bytes in red, green, blue, alpha
// order. A cell from u 0.25 to 0.5 in an image 256 wide, asked at 0.5, gives x = 0.375 * 256 = 96.
// Keep fx and fy below 1, as 1 is already past the cell.
std::array<int, 4> Texel(const UiImage& img, const Sprite& s, float fx, float fy) {
  const int x = static_cast<int>((s.uvMin.x + (s.uvMax.x - s.uvMin.x) * fx) * img.width);
  const int y = static_cast<int>((s.uvMin.y + (s.uvMax.y - s.uvMin.y) * fy) * img.height);
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(GameSprites, TheIconsAreRegisteredUnderTheirNamesAndPainted) {
  const game::GameSprites& g = G();
  const std::pair<const char*, SpriteId> named[] = {
      {"doubloon", g.doubloon}, {"goods", g.goods}, {"skull", g.skull}};
  for (const auto& [name, id] : named) {
    SpriteId found;
    ASSERT_TRUE(SpriteRegistry::Get().Find(name, &found)) << name;
    EXPECT_EQ(found, id) << name;
    // White is the plain square a sprite field holds when nothing is set, so an icon with that id
    // could not be told from a missing one.
    EXPECT_NE(id, SpriteId::White) << name;
  }
  LogCapture cap;
  EXPECT_EQ(&game::RegisterSprites(), &g);
  EXPECT_TRUE(cap.Lines().empty()) << "registering again is harmless";

  // Holding the shared pointer keeps the sheet alive while img refers into it.
  std::shared_ptr<const SpriteSheet> sheet = SpriteSheet::Builtin();
  const UiImage& img = sheet->image();
  EXPECT_EQ(sheet->Find("doubloon"), g.doubloon.index);
  // The coin: gold in its face, opaque, nothing in its corners.
  const auto face = Texel(img, sheet->Get(g.doubloon), 0.3f, 0.5f);
  EXPECT_EQ(face[3], 255);
  EXPECT_GT(face[0], face[1]);
  // Red above green and green well above blue is what makes it gold; the gap of 60 rules out a
  // grey that is merely warm.
  EXPECT_GT(face[1], face[2] + 60);
  EXPECT_EQ(Texel(img, sheet->Get(g.doubloon), 0.02f, 0.02f)[3], 0);
  // The crate is brown and fills its cell more than the coin does.
  const auto crate = Texel(img, sheet->Get(g.goods), 0.2f, 0.5f);
  EXPECT_EQ(crate[3], 255);
  EXPECT_GT(crate[0], crate[2]);
  EXPECT_EQ(Texel(img, sheet->Get(g.goods), 0.06f, 0.5f)[3], 255);
  // The skull is a white mask with holes for eyes.
  EXPECT_EQ(Texel(img, sheet->Get(g.skull), 0.36f, 0.56f)[3], 0);
  EXPECT_EQ(Texel(img, sheet->Get(g.skull), 0.5f, 0.85f), (std::array<int, 4>{255, 255, 255, 255}));
}

// Indices follow the order of registration, so content names its sprites: every sprite rich text
// names in the shipped content is a registered name, never a number.
TEST(GameSprites, EveryRichTextSpriteOfTheContentIsARegisteredName) {
  // Called for its effect: the lookups below need the icons registered, whichever test runs first.
  G();
  // Matches the plain, name and index forms of the tag. The files are read as raw text, where
  // quotes inside a JSON string carry a backslash, so one is allowed before each quote: both
  // <sprite=2> and <sprite name=\"skull\"> match, giving 2 and skull.
  const std::regex tag(R"re(<sprite(?: name| index)?=\\?"?([^>"\\]*)\\?"?>)re");
  int tags = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game::ContentDir(AppOptions{}))) {
    if (entry.path().extension() != ".json") continue;
    std::stringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    const std::string s = text.str();
    // A numbered tag picks from its label's own list of sprites, which must name registered ones.
    std::vector<std::string> numbered;
    const std::regex list(R"re("inlineSprites":\s*\[([^\]]*)\])re"), quoted(R"re("([^"]*)")re");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), list); it != std::sregex_iterator(); ++it) {
      // Kept in a variable because the iterators and matches below point into this string.
      const std::string entries = (*it)[1].str();
      for (auto q = std::sregex_iterator(entries.begin(), entries.end(), quoted); q != std::sregex_iterator();
           ++q)
        numbered.push_back((*q)[1].str());
    }
    for (const std::string& name : numbered) {
      SpriteId id;
      EXPECT_TRUE(SpriteRegistry::Get().Find(name, &id))
          << entry.path().filename() << ": inlineSprites " << name;
    }
    for (auto it = std::sregex_iterator(s.begin(), s.end(), tag); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1].str();
      SpriteId id;
      // A name made up of digits alone is a position in the list: with two names, 0 and 1 pass and
      // 2 fails. An empty name is not taken as a number and goes to the registry, so stoul never
      // sees one.
      if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
        EXPECT_LT(std::stoul(name), numbered.size())
            << entry.path().filename() << ": <sprite=" << name << ">";
      else
        EXPECT_TRUE(SpriteRegistry::Get().Find(name, &id))
            << entry.path().filename() << ": <sprite=" << name << ">";
      ++tags;
    }
  }
  // Keeps the test from passing on nothing, should the pattern stop matching or the content folder
  // be empty.
  EXPECT_GE(tags, 4);
}

// Loads a one-object panel from a temporary folder of its own. Members are built in the order they
// are declared, so root_ and components_ must stay above ctx_, which is constructed from both.
class GameSpriteContent : public ::testing::Test {
 protected:
  GameSpriteContent() : ctx_(root_, components_) {
    RegisterEngineComponents(components_);
    game::RegisterGameComponents(components_);
  }
  ~GameSpriteContent() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Static because it runs as a member initialiser, before the fixture is fully built. It returns
  // an empty string if the folder cannot be made.
  static std::string MakeRoot() {
    std::string dir = (fs::path(testing::TempDir()) / "game_sprites_XXXXXX").string();
    if (!mkdtemp(dir.data())) return {};
    return dir;
  }
  // Puts the given component after a RectTransform and an Image showing goods on one object named
  // Free. The file is overwritten on each call, and the stream closes at the end of its statement,
  // before the loader reads it.
  bool Load(const std::string& button) {
    std::ofstream(fs::path(root_) / "panel.json", std::ios::trunc)
        << R"({ "objects": [ { "name": "Free", "components": [ { "type": "RectTransform" },
             { "type": "Image", "sprite": "goods" }, )"
        << button << " ] } ] }";
    return LoadScene("panel.json", engine_.ActiveScene(), ctx_);
  }

  Engine engine_;
  std::string root_ = MakeRoot();
  ComponentRegistry components_;
  LoadContext ctx_;
};

TEST_F(GameSpriteContent, AButtonsSpritesLoadByNameAndTheLockShowsThem) {
  ASSERT_TRUE(Load(R"({ "type": "RewardedButton", "maxSprite": "doubloon", "deactiveSprite": "skull" })"));
  GameObject* root = engine_.ActiveScene().GetRootGameObjects().at(0);
  auto* button = root->GetComponent<game::RewardedButton>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(root->GetComponent<Image>()->sprite, G().goods);
  EXPECT_EQ(button->maxSprite, G().doubloon);
  EXPECT_EQ(button->activeSprite, SpriteId::White) << "what content leaves out is the plain square";
  // The lock writes deactiveSprite into the Image on the same object, so the icon changes from
  // goods to skull.
  button->Lock(game::RewardedButton::LockType::Unavailable);
  EXPECT_EQ(root->GetComponent<Image>()->sprite, G().skull);
}

TEST_F(GameSpriteContent, AnUnknownSpriteOfAGameComponentIsOneLineNamingFileObjectAndField) {
  EXPECT_FALSE(Load(R"({ "type": "RewardedButton", "maxSprite": "dubloon" })"));
  ASSERT_EQ(ctx_.errors.size(), 1u);
  const std::string expected = root_ +
                               "/panel.json: Free: RewardedButton.maxSprite: unknown enum name \"dubloon\" "
                               "(did you mean \"doubloon\"?)";
  // rfind from position 0 finds a match at the very start or not at all, so the line must begin
  // with this text but may go on after it.
  EXPECT_EQ(ctx_.errors[0].rfind(expected, 0), 0u) << ctx_.errors[0];
  // A load that fails must leave no half-built object in the scene.
  EXPECT_EQ(engine_.ActiveScene().rootCount(), 0);
}

}  // namespace
