/*
 * Writes finger events to a text file and reads them back, one line per event. Recording and
 * formatting share one routine, so a line from either parses the same way. A recorder is obtained
 * from Open, buffers lines through Write, pushes them out on Flush and closes its file when
 * destroyed. Reading goes line by line through the strict parser, which accepts a line whole or
 * not at all, while the reader skips bad lines and sums them up in one warning.
 */
#include "engine/input/FingerRecording.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/StopRequest.h"

namespace engine {
namespace {

// The leading '#' makes ReadFingerEvents pass over this line instead of counting it as malformed.
constexpr const char* kHeader =
    "# broadside finger events: frame id x y phase (x, y in screen widths from the bottom-left)\n";

// "%.9g" brings a float back bit for bit, so a replay rebuilds the very same positions.
int FormatInto(char* buf, size_t size, const FingerEvent& e) {
  // The result is the length the full text needs, without the terminator, so a value of size or
  // more means the text was cut.
  return std::snprintf(buf, size, "%llu %d %.9g %.9g %s", static_cast<unsigned long long>(e.frame), e.id,
                       static_cast<double>(e.position.x), static_cast<double>(e.position.y),
                       EnumName(e.phase));
}

// The number must fill the whole field: for "12x" from_chars stops at the 'x', p falls short of
// the end and the field is refused.
template <class T>
bool ParseField(std::string_view s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::unique_ptr<FingerRecorder> FingerRecorder::Open(const std::string& path) {
  // Mode "w" empties an existing file, so each recording starts afresh.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    LogWarning("Cannot write the finger recording '" + path + "': " + std::strerror(errno));
    return nullptr;
  }
  std::fputs(kHeader, f);
  return std::unique_ptr<FingerRecorder>(new FingerRecorder(f));
}

FingerRecorder::~FingerRecorder() {
  std::fclose(file_);
}

void FingerRecorder::Write(const FingerEvent& event) {
  char line[128];
  // One byte is held back for the newline. The longest accepted text is 126 characters, and the
  // newline then makes 127 of the 128 bytes. Longer text is dropped whole, never written cut.
  int n = FormatInto(line, sizeof line - 1, event);
  if (n <= 0 || n >= static_cast<int>(sizeof line - 1)) return;
  line[n++] = '\n';
  std::fwrite(line, 1, static_cast<size_t>(n), file_);
  dirty_ = true;
}

void FingerRecorder::Flush() {
  if (!dirty_) return;
  std::fflush(file_);
  dirty_ = false;
}

std::string FormatFingerEvent(const FingerEvent& event) {
  char line[128];
  int n = FormatInto(line, sizeof line, event);
  return std::string(line, n > 0 ? static_cast<size_t>(n) : 0);
}

// Splits on blanks, then converts field by field into a local event, so out is untouched when the
// line is refused.
bool ParseFingerEvent(std::string_view line, FingerEvent& out) {
  std::array<std::string_view, 5> fields;
  size_t count = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i == line.size()) break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // A sixth field refuses the line at once, before it could be stored past the array.
    if (count == fields.size()) return false;
    fields[count++] = line.substr(start, i - start);
  }
  if (count != fields.size()) return false;

  FingerEvent e;
  unsigned long long frame = 0;
  if (!ParseField(fields[0], frame) || !ParseField(fields[1], e.id) || e.id < 0) return false;
  if (!ParseField(fields[2], e.position.x) || !ParseField(fields[3], e.position.y)) return false;
  // from_chars accepts "inf" and "nan" as floats, so they have to be turned away here.
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return false;
  e.frame = frame;
  bool known = false;
  // Stationary is left out on purpose: a line with that phase is refused, as such events are never
  // queued.
  for (Finger::Phase p : {Finger::Began, Finger::Moved, Finger::Ended, Finger::Canceled})
    if (fields[4] == EnumName(p)) {
      e.phase = p;
      known = true;
    }
  if (!known) return false;
  out = e;
  return true;
}

// Events are appended to out without clearing it, and those read before a failure stay there even
// when the result is false.
bool ReadFingerEvents(const std::string& path, std::vector<FingerEvent>& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    LogWarning("Cannot read the finger recording '" + path +
               "': " + (std::filesystem::exists(path, ec) ? "not a file" : "no such file"));
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    LogWarning("Cannot read the finger recording '" + path + "': " + std::strerror(errno));
    return false;
  }
  std::string line, firstBad;
  int number = 0, bad = 0, firstBadNumber = 0;
  while (std::getline(in, line)) {
    // Checked for every line so a long file cannot hold up shutdown. number is raised only
    // afterwards, so the message gives the lines already handled.
    if (StopRequested()) {
      LogWarning("Reading the finger recording '" + path + "' stopped at line " + std::to_string(number) +
                 ": the program is ending.");
      return false;
    }
    // Counted before blanks and comments are skipped, so the warning's line number matches what an
    // editor shows.
    ++number;
    std::string_view s = line;
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || s[first] == '#') continue;
    FingerEvent e;
    if (!ParseFingerEvent(s, e)) {
      if (bad++ == 0) {
        firstBadNumber = number;
        firstBad = line.substr(0, 80);
      }
      continue;
    }
    out.push_back(e);
  }
  // getline ends the loop the same way at the end of the file and on a read error; bad() tells the
  // two apart.
  if (in.bad()) {
    LogWarning("Cannot read the finger recording '" + path + "' past line " + std::to_string(number) + ".");
    return false;
  }
  // One line for the lot: a damaged file of thousands of lines is one problem, not thousands.
  if (bad > 0)
    LogWarning("replay " + path + ": " + std::to_string(bad) + (bad == 1 ? " line" : " lines") +
               " could not be read, skipped (first at line " + std::to_string(firstBadNumber) +
               ": not a finger event (frame id x y phase): '" + firstBad + "')");
  return true;
}

}  // namespace engine
