// ShapeRegistry: the built shapes a MeshSource may name, and the parameters they read. The engine
// registers its primitives (Cube .. Quad); a game registers its own models at start-up, before any
// content loads. One registry serves the process, so a shape's index means the same to every engine.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class MeshBuilder;

// Builds `source` into `b`; its sizes, counts and parameters are already in range (see BuildMesh).
using ShapeBuilder = void (*)(const MeshSource& source, MeshBuilder& b);

// A number shapes read beyond size and counts, set in content by its name.
struct ShapeParameter {
  std::string name;
  float defaultValue = 0;
  float min = 0, max = 0;  // builders see the value clamped into [min, max]; one not finite reads min
};

class ShapeRegistry {
 public:
  // The process's registry, holding the engine's primitives from the start.
  static ShapeRegistry& Get();

  // Adds a shape under `name` with its default colours by slot (at least one) and returns its
  // handle. The same name with the same builder again returns the handle it has; a taken name
  // with another builder is refused with one error line and keeps the first shape.
  MeshShape Register(std::string_view name, ShapeBuilder build, std::span<const Color> palette);
  // Adds a parameter every source carries and returns its slot. The same name with the same
  // default and range again returns its slot; a taken name with other values is refused with one
  // error line (the first stays and its slot is returned); -1 with an error when the slots are full.
  int RegisterParameter(std::string_view name, float defaultValue, float min, float max);

  // False when no shape has that name.
  bool Find(std::string_view name, MeshShape* out) const;
  // "" for an index nothing was registered at.
  const char* Name(MeshShape shape) const;
  // Null for Asset and for indices nothing was registered at.
  ShapeBuilder Builder(MeshShape shape) const;
  // White for Asset and unknown indices.
  std::span<const Color> Palette(MeshShape shape) const;
  // Every shape's name by index, Asset first: the names content may give a source's "shape".
  std::span<const char* const> Names() const { return names_; }

  int parameterCount() const { return static_cast<int>(parameters_.size()); }
  // Null for a slot nothing was registered at.
  const ShapeParameter* Parameter(int slot) const;
  // The slot of the parameter called `name`; -1 when there is none.
  int FindParameter(std::string_view name) const;

 private:
  ShapeRegistry();
  struct Entry {
    std::string name;
    ShapeBuilder build = nullptr;
    std::vector<Color> palette;
  };
  // Deques keep every name's characters in place as entries are added, for names_.
  std::deque<Entry> shapes_;
  std::vector<const char*> names_;
  std::deque<ShapeParameter> parameters_;
};

}  // namespace engine
