// Field-by-field copy between two components of the same class, used by
// Instantiate: references into the copied tree are remapped to the copy.
#pragma once

#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {

using RemapTable = std::unordered_map<const Object*, Object*>;

void CopyFields(Component& from, Component& to, const RemapTable& remap);

}  // namespace engine
