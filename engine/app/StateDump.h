// The end state of a run as text: the frame count, the clocks, every object of the loaded scenes with
// its activation and world pose in hierarchy order, and every stored key. Two runs that played the same game write
// the same text, whatever drew their frames (a window, offscreen, nothing).
#pragma once

#include <string>

namespace engine {

class Engine;

std::string DescribeState(Engine& engine);
// Writes DescribeState to `path`; false (with one warning) when the file cannot be written.
bool WriteStateDump(Engine& engine, const std::string& path);

}  // namespace engine
