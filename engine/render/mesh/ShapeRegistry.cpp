/*
 * Keeps one process-wide table of shapes and one of their parameters. Names are found by a linear
 * search and become an index, and that index is the handle callers keep, so entries are added at
 * the end and stay where they are. A refused or conflicting registration logs an error and returns
 * the existing entry, Asset or -1. The MeshSource accessors at the end consult the same table for
 * a parameter's default, so a source stores just the values that differ.
 */
#include "engine/render/mesh/ShapeRegistry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/render/mesh/ShapeBuilders.h"

namespace engine {

namespace {

// An array, so that Palette can return a span over static storage; it also gives each primitive
// its one default colour.
const std::array<Color, 1> kWhite{Color(1, 1, 1)};

// This form of std::equal compares lengths too, so a palette that is a mere prefix of the other
// does not match.
bool SamePalette(std::span<const Color> a, std::span<const Color> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

ShapeRegistry& ShapeRegistry::Get() {
  static ShapeRegistry registry;
  return registry;
}

ShapeRegistry::ShapeRegistry() {
  // In the order of MeshShape's constants, which content files and code alike rely on.
  struct Primitive {
    const char* name;
    ShapeBuilder build;
    MeshShape handle;
  };
  const Primitive primitives[] = {
      {"Asset", nullptr, MeshShape::Asset},
      {"Cube", shapes::Cube, MeshShape::Cube},
      {"Sphere", shapes::Sphere, MeshShape::Sphere},
      {"Cylinder", shapes::Cylinder, MeshShape::Cylinder},
      {"Capsule", shapes::Capsule, MeshShape::Capsule},
      {"Cone", shapes::Cone, MeshShape::Cone},
      {"Plane", shapes::Plane, MeshShape::Plane},
      {"Quad", shapes::Quad, MeshShape::Quad},
  };
  for (const Primitive& p : primitives) {
    shapes_.push_back({p.name, p.build, {kWhite.begin(), kWhite.end()}});
    names_.push_back(shapes_.back().name.c_str());
    ENGINE_ASSERT(shapes_.size() - 1 == p.handle.index, "the primitives are registered in MeshShape's order");
  }
}

MeshShape ShapeRegistry::Register(std::string_view name, ShapeBuilder build, std::span<const Color> palette) {
  // A taken name returns the first handle whether or not builder and palette agree; a mismatch in
  // either just adds the error line.
  if (MeshShape taken; Find(name, &taken)) {
    const Entry& e = shapes_[taken.index];
    if (e.build != build || !SamePalette(e.palette, palette))
      LogError("Shape '" + std::string(name) +
               "' is registered twice by different builders; keeping the first");
    return taken;
  }
  // With 65535 entries the next index is 65535, the last that fits uint16_t, so that size still
  // passes and 65536 is refused. An empty palette is refused because SlotColor takes the last
  // colour of whatever palette it gets.
  if (name.empty() || !build || palette.empty() || shapes_.size() > std::numeric_limits<uint16_t>::max()) {
    LogError("Shape '" + std::string(name) + "' is refused: a shape needs a name, a builder and a colour");
    return MeshShape::Asset;
  }
  shapes_.push_back({std::string(name), build, {palette.begin(), palette.end()}});
  names_.push_back(shapes_.back().name.c_str());
  return MeshShape{static_cast<uint16_t>(shapes_.size() - 1)};
}

int ShapeRegistry::RegisterParameter(std::string_view name, float defaultValue, float min, float max) {
  if (int slot = FindParameter(name); slot >= 0) {
    const ShapeParameter& p = parameters_[static_cast<size_t>(slot)];
    if (p.defaultValue != defaultValue || p.min != min || p.max != max)
      LogError("Shape parameter '" + std::string(name) +
               "' is registered twice with different values; keeping the first");
    return slot;
  }
  // The comparisons are negated so that a NaN bound or default, for which <= and >= are false, is
  // refused as well.
  if (name.empty() || !(min <= max) || !(defaultValue >= min && defaultValue <= max)) {
    LogError("Shape parameter '" + std::string(name) + "' is refused: its default must lie in its range");
    return -1;
  }
  if (parameters_.size() >= static_cast<size_t>(kMaxShapeParameters)) {
    LogError("Shape parameter '" + std::string(name) + "' is refused: every source has room for " +
             std::to_string(kMaxShapeParameters) + " parameters");
    return -1;
  }
  parameters_.push_back({std::string(name), defaultValue, min, max});
  return parameterCount() - 1;
}

bool ShapeRegistry::Find(std::string_view name, MeshShape* out) const {
  for (size_t i = 0; i < shapes_.size(); ++i)
    if (shapes_[i].name == name) {
      *out = MeshShape{static_cast<uint16_t>(i)};
      return true;
    }
  return false;
}

const char* ShapeRegistry::Name(MeshShape shape) const {
  return shape.index < shapes_.size() ? shapes_[shape.index].name.c_str() : "";
}

ShapeBuilder ShapeRegistry::Builder(MeshShape shape) const {
  return shape.index < shapes_.size() ? shapes_[shape.index].build : nullptr;
}

std::span<const Color> ShapeRegistry::Palette(MeshShape shape) const {
  if (shape.index < shapes_.size()) return shapes_[shape.index].palette;
  return kWhite;
}

const ShapeParameter* ShapeRegistry::Parameter(int slot) const {
  if (slot < 0 || slot >= parameterCount()) return nullptr;
  return &parameters_[static_cast<size_t>(slot)];
}

int ShapeRegistry::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- what Renderer.h declares

std::span<const char* const> MeshShape::Names() {
  return ShapeRegistry::Get().Names();
}

const char* ShapeName(MeshShape shape) {
  return ShapeRegistry::Get().Name(shape);
}

float MeshSource::Parameter(int slot) const {
  if (slot < 0 || slot >= kMaxShapeParameters) return 0;
  // A clear bit means the source has no value of its own, so the registered default shows through.
  // A slot nothing was registered at reads 0 unless it was set.
  if (parametersSet_ & (1u << slot)) return parameters_[static_cast<size_t>(slot)];
  const ShapeParameter* p = ShapeRegistry::Get().Parameter(slot);
  return p ? p->defaultValue : 0;
}

void MeshSource::SetParameter(int slot, float value) {
  if (slot < 0 || slot >= kMaxShapeParameters) return;
  const ShapeParameter* p = ShapeRegistry::Get().Parameter(slot);
  const float fallback = p ? p->defaultValue : 0;
  const auto i = static_cast<size_t>(slot);
  // Setting the default clears the bit and zeroes the number, so the slot ends up as if never
  // touched. With a default of 2, setting 3 stores 3, and setting 2 again leaves the bit clear and
  // 0 stored.
  if (value == fallback) {
    parametersSet_ &= ~(1u << slot);
    parameters_[i] = 0;
  } else {
    parametersSet_ |= 1u << slot;
    parameters_[i] = value;
  }
}

}  // namespace engine
