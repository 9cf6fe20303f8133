// How the content loader reports problems: one line per problem, naming file, object and field.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/data/LoadValues.h"
#include "engine/data/SceneLoader.h"

namespace engine::load_detail {

// The problems of one file, each logged as one line "file: object: Type.field: what".
class FileReport {
 public:
  FileReport(LoadContext& ctx, std::string file) : ctx_(ctx), file_(std::move(file)) {}
  FileReport(const FileReport&) = delete;
  FileReport& operator=(const FileReport&) = delete;
  ~FileReport() {
    if (count_ > ctx_.maxErrorsPerFile)
      Emit(file_ + ": " + std::to_string(count_ - ctx_.maxErrorsPerFile) + " more errors not shown");
  }

  // An object path or field past kMaxShownPlace characters is cut, so every line stays readable.
  void Error(std::string_view object, std::string_view field, std::string_view what) {
    if (++count_ > ctx_.maxErrorsPerFile) return;
    std::string line = file_;
    if (!object.empty()) line.append(": ").append(Shown(object, kMaxShownPlace));
    if (!field.empty()) line.append(": ").append(Shown(field, kMaxShownPlace));
    line.append(": ").append(what);
    Emit(std::move(line));
  }
  bool failed() const { return count_ > 0; }
  // No further line would be shown: callers skip the costly parts of a message (suggestions).
  bool full() const { return count_ >= ctx_.maxErrorsPerFile; }
  // Suggest(), unless no further line would be shown.
  template <class Range>
  std::string Hint(std::string_view word, const Range& options) const {
    return full() ? std::string() : Suggest(word, options);
  }
  static constexpr size_t kMaxShownPlace = 400;
  const std::string& file() const { return file_; }

 private:
  void Emit(std::string line) {
    LogError(line);
    ctx_.errors.push_back(std::move(line));
  }
  LoadContext& ctx_;
  std::string file_;
  size_t count_ = 0;
};

// Thrown between two objects when the program is asked to end (StopRequested): the load gives up as a
// failed one does, leaving nothing half-built in the scene.
struct LoadStopped {};
inline constexpr const char* kLoadStoppedWhy = "load stopped: the program is ending";

// A failure of the loader itself (an exception while loading), logged like a file's problem.
void ReportInternal(LoadContext& ctx, std::string_view path, const char* what);

}  // namespace engine::load_detail
