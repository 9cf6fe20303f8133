// Logger: the one seam through which the game's own code writes diagnostic text.
// Compiled out in release builds; nothing may depend on its effect.
#pragma once

#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace game {

class Logger {
 public:
  enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

#ifdef BROADSIDE_SILENT_LOGGER
  static void Log(std::string_view) {}
  static void Log(std::string_view, LogLevel) {}
  static void Log(std::string_view, LogLevel, const engine::Object*) {}
#else
  static void Log(std::string_view msg) { engine::Log(engine::LogLevel::Info, msg); }
  static void Log(std::string_view msg, LogLevel level) { engine::Log(static_cast<engine::LogLevel>(level), msg); }
  // `ctx` is the object the message is about; the line itself stays as given.
  static void Log(std::string_view msg, LogLevel level, const engine::Object*) { Log(msg, level); }
#endif
};

}  // namespace game
