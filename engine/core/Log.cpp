/*
 * Sends each message to every live LogCapture or, when there are none, to the current sink.
 * Captures enrol in their constructor and leave in their destructor, so their scope decides where
 * lines go. The capture list and the sink are process-wide statics, built on first use.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

std::function<void(LogLevel, std::string_view)>& Sink() {
  static std::function<void(LogLevel, std::string_view)> sink = [](LogLevel level, std::string_view msg) {
    // Indexed by the LogLevel value, so the order must match the enum.
    static const char* kPrefix[] = {"[info] ", "[warning] ", "[error] "};
    std::fprintf(stderr, "%s%.*s\n", kPrefix[static_cast<int>(level)], static_cast<int>(msg.size()), msg.data());
  };
  return sink;
}

}  // namespace

void Log(LogLevel level, std::string_view msg) {
  auto& captures = Captures();
  if (!captures.empty()) {
    for (LogCapture* c : captures) {
      c->lines.emplace_back(msg);
      c->levels.push_back(level);
    }
    return;  // captured lines stay out of the test output
  }
  // An empty function set through SetLogSink drops the line.
  if (Sink()) Sink()(level, msg);
}

void SetLogSink(std::function<void(LogLevel, std::string_view)> sink) { Sink() = std::move(sink); }

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
  auto& captures = Captures();
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

int LogCapture::Count(std::string_view needle) const {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

}  // namespace engine
