// The engine's log: one sink for every diagnostic line, captured by tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

void Log(LogLevel level, std::string_view msg);
inline void LogInfo(std::string_view msg) { Log(LogLevel::Info, msg); }
inline void LogWarning(std::string_view msg) { Log(LogLevel::Warning, msg); }
inline void LogError(std::string_view msg) { Log(LogLevel::Error, msg); }

// Where lines go besides captures: stderr by default; the app may add a file.
void SetLogSink(std::function<void(LogLevel, std::string_view)> sink);

// Collects every line logged while it is alive (nested captures each see all lines).
struct LogCapture {
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& Lines() const { return lines; }
  // Number of captured lines that contain `needle`.
  int Count(std::string_view needle) const;
  std::vector<std::string> lines;
  std::vector<LogLevel> levels;
};

}  // namespace engine
