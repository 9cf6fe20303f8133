// The game's side of start-up: the classes content files may name, the scene list
// (entry, unused, stage) and the first scene.
#pragma once

#include <string>

#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry);
void RegisterGameAssets(engine::AssetRegistry& registry);

// The content folder: the option's, else the one the build points at.
std::string ContentDir(const engine::AppOptions& options);

// Registers everything, sets the scene list from the content folder and loads scene 0.
bool InstallGame(engine::Engine& engine, const engine::AppOptions& options);

}  // namespace game
