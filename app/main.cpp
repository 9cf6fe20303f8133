// broadside: the game, in a window; offscreen for a screenshot; headless for tests, bots and benchmarks.
#include <cstdio>
#include <string>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "game/GameSetup.h"
#include "game/bot/PlayerBot.h"
#include "game/render/GameShapes.h"
#include "game/render/GameSprites.h"

int main(int argc, char** argv) {
  engine::AppOptions options;
  std::string error;
  if (!engine::ParseOptions(argc, argv, options, error)) {
    engine::LogError("Command line: " + error + " (broadside --help lists the options)");
    return engine::kExitBadCommandLine;
  }
  if (options.help) {
    std::fputs(engine::UsageText().c_str(), stdout);
    return 0;
  }
  // Before the window's UI paints its sprite sheet, and before any content names a shape.
  game::RegisterShapes();
  game::RegisterSprites();
  game::bot::BotOutcome outcome;
  const engine::GameSetup setup = [&outcome](engine::Engine& engine, const engine::AppOptions& o) {
    if (!game::InstallGame(engine, o)) return false;
    return !o.bot || game::bot::InstallBot(engine, {o.seed, o.days, o.report, 45, &outcome});
  };
  const int code =
      options.headless ? engine::RunHeadless(options, setup) : engine::RunWindowed(options, setup);
  return code == 0 && outcome.stuck ? game::bot::kExitBotStuck : code;
}
