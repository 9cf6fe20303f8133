// The command line: its options, their bounds and the checks that refuse what a run cannot use.
#include "engine/app/App.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

namespace engine {
namespace {

// A value as the one error line shows it: control characters written as \xNN, so a newline in an
// argument cannot split the line, and at most 200 characters of it.
std::string Quoted(std::string_view s) {
  // The limit counts characters of the input, not of the result: 200 newlines come out as 800
  // characters between the quotes, because each becomes \x0a.
  constexpr size_t kShown = 200;
  std::string out = "'";
  for (const char c : s.substr(0, kShown)) {
    // Where plain char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test;
    // the cast lets the bytes of UTF-8 text through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  // The dots stand after the closing quote, so they read as a mark of the cut and not as part of
  // the value.
  return out + (s.size() > kShown ? "'..." : "'");
}

// The whole of `s` as a finite number: no spaces, no '+', no units, nothing after it.
bool ParseFinite(std::string_view s, double& out) {
  // from_chars also accepts "inf" and "nan", hence the isfinite test, and stops quietly at the
  // first character it cannot use: for "5s" p is left on the 's', which the end test catches. A
  // minus sign or an exponent does parse ("-1", "1e3"), so callers check the range themselves.
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// For an unsigned type from_chars takes no minus sign, so "-1" fails here instead of wrapping to a
// huge number. "1.5" fails because parsing stops at the point, and a number beyond 64 bits fails
// through ec.
bool ParseWhole(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// At most six significant digits, the same "%g" that RunScreenshot puts in its file names.
// ParseTimes relies on that match to find two times that would share a name, so the two formats
// have to change together.
std::string Number(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", d);
  return text;
}

// --at S or S1,S2,...: each a time within the run's bounds, no two naming the same picture ("%g").
bool ParseTimes(std::string_view v, std::vector<double>& out, std::string& error) {
  // Each time keeps the text it was given as, so an error can quote the user's spelling. The views
  // point into `v`.
  std::vector<std::pair<double, std::string_view>> times;
  // The <= gives an empty item its own turn: "1," has size 2, the first item leaves start at 2,
  // and the second is then reported as "time 2 is empty". After a last item that has text, comma
  // is v.size(), so start moves one past it and the loop ends.
  for (size_t start = 0, item = 1; start <= v.size(); ++item) {
    const size_t comma = std::min(v.find(',', start), v.size());
    const std::string_view s = v.substr(start, comma - start);
    double d = 0;
    if (s.empty()) {
      error = "--at " + Quoted(v) + ": time " + std::to_string(item) + " is empty";
      return false;
    }
    if (!ParseFinite(s, d) || d < 0 || d > kMaxRunSeconds) {
      error = "--at " + Quoted(v) + ": " + Quoted(s) + " is not a time from 0 to " + Number(kMaxRunSeconds) +
              " s";
      return false;
    }
    // Tested before adding, so exactly kMaxScreenshots times pass and the next one is refused.
    if (times.size() == kMaxScreenshots) {
      error = "--at takes at most " + std::to_string(kMaxScreenshots) + " times";
      return false;
    }
    times.emplace_back(d, s);
    start = comma + 1;
  }
  // Any order will do (the pictures are named by their times), but one name twice would overwrite.
  std::stable_sort(times.begin(), times.end());
  // Comparing neighbours is enough, since times that round to the same text stand side by side
  // once sorted. "1.0000001,1" sorts to 1 and 1.0000001, both print as "1", and the list is
  // refused.
  for (size_t i = 1; i < times.size(); ++i)
    if (Number(times[i].first) == Number(times[i - 1].first)) {
      error = "--at " + Quoted(v) + ": " + Quoted(times[i - 1].second) + " and " + Quoted(times[i].second) +
              " are the same picture (" + Number(times[i].first) + " s)";
      return false;
    }
  // `out` is touched only once the whole list has passed. It then holds at least one time, in
  // ascending order, which lets RunScreenshot step forward from one picture to the next.
  out.clear();
  for (const auto& t : times) out.push_back(t.first);
  return true;
}

// A file the run writes: its folder must be there, and the name must not be a folder.
bool CheckOutputFile(std::string_view option, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  // The error_code overloads do not throw; a path that cannot be examined simply counts as not
  // being a folder.
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = std::string(option) + " " + Quoted(path) + " is a folder, not a file";
    return false;
  }
  // A bare name such as "shot.png" has an empty parent, meaning the current folder, and needs no
  // check; "out/shot.png" gives "out".
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    error = std::string(option) + " " + Quoted(path) + ": there is no folder " + Quoted(folder.string());
    return false;
  }
  return true;
}

// equivalent compares the files themselves, so it sees through links and different spellings. When
// it reports an error, as it does if neither file exists, the normalised paths are compared
// instead; if that fails too, the paths count as different.
bool SamePath(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  if (!ec) return same;
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// What no option can check alone: options that do not go together, and the files and folders named.
bool CheckTogether(const AppOptions& out, bool atGiven, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // `atGiven` is needed because "--at 0" leaves the options just as they are by default:
  // screenshotAt 0 and an empty series.
  if (atGiven && out.screenshot.empty()) {
    error = "--at needs --screenshot FILE (the times are when to take the pictures)";
    return false;
  }
  if (out.headless && !out.screenshot.empty()) {
    error = "--screenshot renders offscreen by itself; leave out --headless";
    return false;
  }
  // The content folder must already exist, while a missing save folder passes the next check
  // because SaveFolder creates it.
  if (!out.contentDir.empty() && !fs::is_directory(out.contentDir, ec)) {
    error = "--content " + Quoted(out.contentDir) + " is not a folder";
    return false;
  }
  if (!out.saveDir.empty() && fs::exists(out.saveDir, ec) && !fs::is_directory(out.saveDir, ec)) {
    error = "--save-dir " + Quoted(out.saveDir) + " is a file, not a folder";
    return false;
  }
  // ParseOptions accepts no value below 1, so anything but the default -1 means --days was given.
  if (!out.bot && out.days >= 0) {
    error = "--days needs --bot (the days are the bot's to play)";
    return false;
  }
  if (!out.bot && !out.report.empty()) {
    error = "--report needs --bot (it is the bot's day book)";
    return false;
  }
  if (out.bot && !out.replay.empty()) {
    error = "--bot and --replay would both drive the finger; give one";
    return false;
  }
  // exists only picks the wording here: a folder is "not a file", a missing path is "no such
  // file".
  if (!out.replay.empty() && !fs::is_regular_file(out.replay, ec)) {
    error =
        "--replay " + Quoted(out.replay) + (fs::exists(out.replay, ec) ? " is not a file" : ": no such file");
    return false;
  }
  const std::pair<const char*, const std::string*> outputs[] = {{"--screenshot", &out.screenshot},
                                                                {"--record", &out.record},
                                                                {"--state-out", &out.stateOut},
                                                                {"--report", &out.report}};
  for (const auto& [option, path] : outputs)
    if (!path->empty() && !CheckOutputFile(option, *path, error)) return false;
  // SetUpFingerScript reads the replay and then opens the recorder, which empties its file; with
  // one file for both, the run would play but the recording would be lost.
  if (!out.record.empty() && !out.replay.empty() && SamePath(out.record, out.replay)) {
    error = "--record " + Quoted(out.record) + " would overwrite the --replay it plays";
    return false;
  }
  return true;
}

}  // namespace

// The limits and the default frame time are typed out in this text, so a change to the constants
// or to AppOptions in App.h has to be repeated here.
std::string UsageText() {
  return "usage: broadside [options]\n"
         "  --headless            run without a window (null renderer), as fast as possible\n"
         "  --seconds S           end the run after S seconds of game clock (0 to 604800, a week)\n"
         "  --frames N            end the run after N frames (0 to 1000000000)\n"
         "  --frame-time DT       the fixed frame time of headless runs (0.001 to 1 s; default 1/64 s)\n"
         "  --save-dir DIR        where progress and service logs live\n"
         "  --content DIR         the content folder (scenes, prefabs)\n"
         "  --screenshot FILE     render one frame offscreen and write it as PNG (not with --headless)\n"
         "  --at SECONDS          when to take the screenshot (fixed clock); S1,S2,... (up to 1000\n"
         "                        times, any order) takes one at each, named FILE's stem-S.png\n"
         "  --record FILE         write every finger event to FILE\n"
         "  --replay FILE         feed the finger events of FILE back\n"
         "  --state-out FILE      at the end, write the frame count, the clocks and every object's pose\n"
         "  --seed N              seed of the random generator (0 to 4294967295)\n"
         "  --bot                 the player bot plays by touch (headless, or in the window to watch)\n"
         "  --days N              with --bot: end the run after N days of play (1 to 10000)\n"
         "  --report FILE         with --bot: write its day book there, one CSV line a day\n"
         "  --help                this text\n"
         "Without --headless or --screenshot the game opens a window; F1 there shows the debug overlay.\n"
         "Each option is given once. SIGTERM or SIGINT ends a run at the next frame (or between two objects\n"
         "of a load) with its progress saved, exit code 128 + the signal; a second one ends it at once (4).\n"
         "Exit codes: 0 done, 1 the game could not start or a file could not be written, 2 a bad command\n"
         "line, 3 no display, 5 the bot got stuck.\n";
}

// Values go into `out` as they are read, so after a false return it may be partly filled and
// should not be used.
bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
  // An option listed here also needs a branch below. Without one it would fall to the final else,
  // be checked as a path and have its value dropped.
  static constexpr std::string_view kValued[] = {
      "--seconds",    "--frames", "--frame-time", "--at",        "--seed", "--save-dir", "--content",
      "--screenshot", "--record", "--replay",     "--state-out", "--days", "--report"};
  std::vector<std::string_view> seen;
  bool atGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const std::string name(a);
    if (a == "--headless") {
      out.headless = true;
      continue;
    }
    if (a == "--bot") {
      out.bot = true;
      continue;
    }
    // Parsing goes on after --help, so a bad option later on the line still makes the call fail.
    if (a == "--help" || a == "-h") {
      out.help = true;
      continue;
    }
    if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued)) {
      error = a.rfind('-', 0) == 0 ? "unknown option " + Quoted(a) : Quoted(a) + " is not an option";
      return false;
    }
    // A value given twice would silently lose the first.
    if (std::find(seen.begin(), seen.end(), a) != seen.end()) {
      error = name + " is given twice";
      return false;
    }
    seen.push_back(a);
    // Only a leading "--" marks a forgotten value: "--seconds --bot" stops here, while "--seconds
    // -5" goes on and gets the more exact range error.
    if (i + 1 >= argc || std::string_view(argv[i + 1]).rfind("--", 0) == 0) {
      error = name + " needs a value" + (i + 1 < argc ? ", got the option " + Quoted(argv[i + 1]) : "");
      return false;
    }
    const std::string_view v = argv[++i];
    double d = 0;
    uint64_t n = 0;
    if (a == "--seconds") {
      if (!ParseFinite(v, d) || d < 0 || d > kMaxRunSeconds) {
        error = "--seconds takes seconds of game clock from 0 to " + Number(kMaxRunSeconds) +
                " (a week), got " + Quoted(v);
        return false;
      }
      out.seconds = d;
    } else if (a == "--frame-time") {
      if (!ParseFinite(v, d) || d < kMinFrameTime || d > kMaxFrameTime) {
        error = "--frame-time takes seconds from " + Number(kMinFrameTime) + " to " + Number(kMaxFrameTime) +
                ", got " + Quoted(v);
        return false;
      }
      out.frameTime = d;
    } else if (a == "--at") {
      atGiven = true;
      if (!ParseTimes(v, out.screenshotSeries, error)) return false;
      out.screenshotAt = out.screenshotSeries.back();
      // An empty series makes RunScreenshot write to the --screenshot name exactly as given; only
      // two or more times add "-S" to the stem.
      if (out.screenshotSeries.size() == 1) out.screenshotSeries.clear();
    } else if (a == "--frames") {
      // The bound is compared as unsigned before the cast, so a value too large for int64_t cannot
      // turn negative and pass for "no limit".
      if (!ParseWhole(v, n) || n > static_cast<uint64_t>(kMaxRunFrames)) {
        error =
            "--frames takes a whole number from 0 to " + std::to_string(kMaxRunFrames) + ", got " + Quoted(v);
        return false;
      }
      out.frames = static_cast<int64_t>(n);
    } else if (a == "--seed") {
      // Without the bound, 4294967296 would be cut to seed 0.
      if (!ParseWhole(v, n) || n > UINT32_MAX) {
        error = "--seed takes a whole number from 0 to " + std::to_string(UINT32_MAX) + ", got " + Quoted(v);
        return false;
      }
      out.seed = static_cast<uint32_t>(n);
    } else if (a == "--days") {
      if (!ParseWhole(v, n) || n < 1 || n > static_cast<uint64_t>(kMaxBotDays)) {
        error = "--days takes a whole number of days from 1 to " + std::to_string(kMaxBotDays) + ", got " +
                Quoted(v);
        return false;
      }
      out.days = static_cast<int>(n);
    } else {
      // An empty string in AppOptions means "not given", so an empty path would otherwise switch
      // the option off without a word.
      if (v.empty()) {
        error = name + " takes a " + (a == "--save-dir" || a == "--content" ? "folder" : "file") +
                ", got an empty value";
        return false;
      }
      const std::string s(v);
      if (a == "--save-dir") out.saveDir = s;
      if (a == "--content") out.contentDir = s;
      if (a == "--screenshot") out.screenshot = s;
      if (a == "--record") out.record = s;
      if (a == "--replay") out.replay = s;
      if (a == "--state-out") out.stateOut = s;
      if (a == "--report") out.report = s;
    }
  }
  // Run after the loop, so the result does not depend on the order in which the options were
  // given.
  return CheckTogether(out, atGiven, error);
}

}  // namespace engine
