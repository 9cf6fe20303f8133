/*
 * Pairs each of the game's shapes with a name, a builder function and default colours, and enters
 * them in the engine's ShapeRegistry. Register makes those calls and gathers the returned handles
 * and parameter slots in a GameShapes. RegisterShapes keeps that result in a function-local
 * static, so the calls run once however often it is asked. Some builders, such as Sail and Sea,
 * call RegisterShapes themselves to find their parameter slots while making a mesh.
 */
#include "game/render/GameShapes.h"

#include <array>

#include "engine/render/mesh/ShapeRegistry.h"
#include "game/render/GameShapeBuilders.h"

namespace game {

namespace {

using engine::Color;

// Default colours by slot: a palette that reads as a finished ship at sea.
const std::array<Color, 3> kHull{Color(0.36f, 0.21f, 0.12f), Color(0.80f, 0.62f, 0.40f),
                                 Color(0.90f, 0.74f, 0.30f)};
const std::array<Color, 2> kMast{Color(0.55f, 0.37f, 0.20f), Color(0.47f, 0.31f, 0.17f)};
const std::array<Color, 1> kSail{Color(0.96f, 0.93f, 0.84f)};
const std::array<Color, 3> kCannon{Color(0.20f, 0.20f, 0.22f), Color(0.50f, 0.32f, 0.18f),
                                   Color(0.38f, 0.24f, 0.14f)};
const std::array<Color, 2> kCrate{Color(0.74f, 0.55f, 0.32f), Color(0.50f, 0.35f, 0.20f)};
const std::array<Color, 2> kBarrel{Color(0.62f, 0.42f, 0.23f), Color(0.30f, 0.30f, 0.32f)};
const std::array<Color, 2> kCoin{Color(1.00f, 0.80f, 0.20f), Color(0.85f, 0.62f, 0.12f)};
const std::array<Color, 3> kIsland{Color(0.95f, 0.86f, 0.60f), Color(0.42f, 0.72f, 0.30f),
                                   Color(0.55f, 0.52f, 0.48f)};
const std::array<Color, 1> kRock{Color(0.56f, 0.55f, 0.53f)};
// Humanoid picks these by index, so the order is a contract: 0 skin, 1 shirt, 2 pants, 3 hat, 4
// boots.
const std::array<Color, 5> kHumanoid{Color(0.93f, 0.75f, 0.60f), Color(0.85f, 0.20f, 0.20f),
                                     Color(0.25f, 0.30f, 0.50f), Color(0.12f, 0.12f, 0.14f),
                                     Color(0.20f, 0.13f, 0.08f)};
const std::array<Color, 1> kFlag{Color(0.08f, 0.08f, 0.08f)};
const std::array<Color, 1> kSea{Color::White()};

GameShapes Register() {
  engine::ShapeRegistry& r = engine::ShapeRegistry::Get();
  GameShapes g;
  // After the name come the default, the lowest and the highest value.
  g.sheer = r.RegisterParameter("sheer", 0.25f, 0.0f, 2.0f);
  g.bow = r.RegisterParameter("bow", 0.35f, 0.0f, 1.0f);
  g.stern = r.RegisterParameter("stern", 0.6f, 0.2f, 1.0f);
  g.billow = r.RegisterParameter("billow", 0.12f, 0.0f, 1.0f);
  g.reach = r.RegisterParameter("reach", kSeaAll, 0.0f, kSeaAll);
  g.hull = r.Register("Hull", shapes::Hull, kHull);
  g.mast = r.Register("Mast", shapes::Mast, kMast);
  g.sail = r.Register("Sail", shapes::Sail, kSail);
  g.cannon = r.Register("Cannon", shapes::Cannon, kCannon);
  g.crate = r.Register("Crate", shapes::Crate, kCrate);
  g.barrel = r.Register("Barrel", shapes::Barrel, kBarrel);
  g.coin = r.Register("Coin", shapes::Coin, kCoin);
  g.island = r.Register("Island", shapes::Island, kIsland);
  g.rock = r.Register("Rock", shapes::Rock, kRock);
  g.humanoid = r.Register("Humanoid", shapes::Humanoid, kHumanoid);
  g.flag = r.Register("Flag", shapes::Flag, kFlag);
  g.sea = r.Register("Sea", shapes::Sea, kSea);
  return g;
}

}  // namespace

const GameShapes& RegisterShapes() {
  // Nothing run by Register may call RegisterShapes again: entering a static's initialisation from
  // within itself is undefined behaviour.
  static const GameShapes shapes = Register();
  return shapes;
}

}  // namespace game
