// Finger event files for --record and --replay: one text line per event, "frame id x y phase", with
// x and y in screen widths from the bottom-left, so a session replays on the same frames.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

// Appends events to a file; lines reach the disk at least once a frame, so a crash keeps them.
class FingerRecorder {
 public:
  // Null, with one warning, when the file cannot be written.
  static std::unique_ptr<FingerRecorder> Open(const std::string& path);
  ~FingerRecorder();
  FingerRecorder(const FingerRecorder&) = delete;
  FingerRecorder& operator=(const FingerRecorder&) = delete;

  void Write(const FingerEvent& event);
  void Flush();

 private:
  explicit FingerRecorder(std::FILE* file) : file_(file) {}
  std::FILE* file_;
  bool dirty_ = false;
};

// "12 0 0.5 0.25 began"; no newline.
std::string FormatFingerEvent(const FingerEvent& event);
// False for anything but exactly the five fields of a recorded event.
bool ParseFingerEvent(std::string_view line, FingerEvent& out);

// Every event of a recording, in file order. Blank lines and lines starting with '#' are skipped;
// malformed lines are skipped with one warning for them all: their count and the first one. False (with
// a warning) when the path is not a file or cannot be read.
bool ReadFingerEvents(const std::string& path, std::vector<FingerEvent>& out);

}  // namespace engine
