/*
 * Fills the table of GL entry points from the current context, then reads its version string to
 * tell ES from desktop and to refuse a context that is too old. The es flag found there decides
 * what AdaptShaderSource does, so one ES shader text serves both kinds of context. Load has to
 * succeed before the table is used.
 */
#include "engine/render/gl/GlFunctions.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace engine {

bool GlFunctions::Load(std::string& error) {
#define ENGINE_GL_LOAD(type, name)                                  \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  if (!name) {                                                      \
    error = "missing GL entry point gl" #name;                      \
    return false;                                                   \
  }
  ENGINE_GL_FUNCTIONS(ENGINE_GL_LOAD)
#undef ENGINE_GL_LOAD

  const auto* version = reinterpret_cast<const char*>(GetString(GL_VERSION));
  if (!version) {
    error = "no current GL context";
    return false;
  }
  constexpr const char* kEsPrefix = "OpenGL ES ";
  es = std::strncmp(version, kEsPrefix, std::strlen(kEsPrefix)) == 0;
  const char* numbers = es ? version + std::strlen(kEsPrefix) : version;
  // Just the two leading numbers are read and the rest is ignored: "4.6.0 build" gives major 4 and
  // minor 6.
  if (std::sscanf(numbers, "%d.%d", &major, &minor) != 2) {
    error = std::string("unreadable GL version '") + version + "'";
    return false;
  }
  const int needMajor = 3, needMinor = es ? 0 : 3;
  if (major < needMajor || (major == needMajor && minor < needMinor)) {
    error = std::string("GL version '") + version + "' is older than " + (es ? "ES 3.0" : "3.3");
    return false;
  }
  return true;
}

std::string AdaptShaderSource(const std::string& esSource, bool es) {
  if (es) return esSource;
  std::string out;
  out.reserve(esSource.size());
  size_t pos = 0;
  while (pos < esSource.size()) {
    size_t end = esSource.find('\n', pos);
    if (end == std::string::npos) end = esSource.size();
    std::string_view line(esSource.data() + pos, end - pos);
    const size_t first = line.find_first_not_of(" \t");
    // A blank line has no first character and substr(npos) would throw, so it becomes an empty
    // view and is copied through.
    std::string_view trimmed = first == std::string_view::npos ? std::string_view() : line.substr(first);
    if (trimmed.starts_with("#version")) {
      out += "#version 330 core\n";
    } else if (!trimmed.starts_with("precision ")) {
      out.append(line);
      out += '\n';
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace engine
