/*
 * Holds the one screen size in a function-local static, built with the default size on first use
 * and clamped on each change.
 */
#include "engine/core/Screen.h"

#include <algorithm>

namespace engine {
namespace {
struct Size {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
};
Size& TheSize() {
  static Size s;
  return s;
}
}  // namespace

int Screen::width() { return TheSize().width; }
int Screen::height() { return TheSize().height; }

void Screen::SetSize(int width, int height) {
  TheSize().width = std::max(1, width);
  TheSize().height = std::max(1, height);
}

}  // namespace engine
