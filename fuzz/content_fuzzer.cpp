// Feeds each input to the content loader the way the game uses it: as the scene of a scene list
// loaded with LoadSceneNow (so the loaded tree is awoken and runs one frame), then as a prefab and as
// a data asset, with the engine's and the game's registries. The file sits in a scratch content root
// whose other folders are the shipped ones, so the input may name real prefabs, materials and pools.
// A fresh engine per input drops every cached prefab and asset.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Asset.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/services/LocalServices.h"
#include "engine/services/Services.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStore.h"
#include "game/GameSetup.h"

namespace fs = std::filesystem;

namespace {

struct Content {
  engine::ComponentRegistry components;
  engine::AssetRegistry assets;
  std::string root;
};

Content& TheContent() {
  static Content content;
  return content;
}

void RemoveRoot() {
  std::error_code ec;
  fs::remove_all(TheContent().root, ec);
}

// A scratch root: fuzz/ for the input, every shipped folder linked beside it.
std::string MakeRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/broadside-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  fs::create_directory(fs::path(pattern) / "fuzz");
  const fs::path shipped = game::ContentDir(engine::AppOptions{});
  for (const auto& entry : fs::directory_iterator(shipped))
    if (entry.is_directory())
      fs::create_directory_symlink(entry.path(), fs::path(pattern) / entry.path().filename());
  return pattern;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Content& c = TheContent();
  engine::RegisterEngineComponents(c.components);
  game::RegisterGameComponents(c.components);
  engine::RegisterEngineAssets(c.assets);
  game::RegisterGameAssets(c.assets);
  c.root = MakeRoot();
  std::atexit(RemoveRoot);
  // Every refused file logs; a line per run to stderr would drown libFuzzer's own output.
  if (!std::getenv("FUZZ_VERBOSE")) engine::SetLogSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Content& c = TheContent();
  WriteFile(c.root + "/fuzz/input.json", data, size);

  engine::Engine engine;
  engine::MemoryStore store;
  engine::Prefs::Bind(&store);
  engine::Services::InstallLocal(engine::LocalServicesConfig{}, [&engine] { return engine.time().time; });
  {
    engine::LoadContext ctx(c.root, c.components, &c.assets);
    engine.SetSceneList({engine::SceneFromFile("Fuzz", "fuzz/input.json", ctx)});
    if (engine.LoadSceneNow(0)) engine.Step(1.0 / 64.0);
    engine::LoadPrefab("fuzz/input.json", ctx);
    engine::LoadAsset("fuzz/input.json", ctx);
  }
  engine::Services::Reset();
  engine::Prefs::Bind(nullptr);
  return 0;
}
