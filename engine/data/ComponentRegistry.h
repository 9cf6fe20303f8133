// Registries of the classes a content file may name: components by their
// `kTypeName`, filled explicitly at start-up so no registration can be dropped by the linker.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

// Name → factory for one family of classes (components, data assets).
template <class Base>
class TypeRegistry {
 public:
  using Factory = std::unique_ptr<Base> (*)();

  template <class T>
  requires std::is_base_of_v<Base, T> && std::is_default_constructible_v<T>
  void Register() {
    Add(T::kTypeName, [] { return std::unique_ptr<Base>(new T()); });
  }
  // Two classes under one name would make content files ambiguous: the first stays.
  void Add(std::string_view name, Factory factory) {
    auto [it, inserted] = factories_.emplace(std::string(name), factory);
    if (!inserted && it->second != factory)
      LogError("type '" + std::string(name) +
               "' is registered twice by different classes; keeping the first");
  }
  // A new, unattached instance; null for an unknown name.
  std::unique_ptr<Base> Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
  }
  bool Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
  // Every registered name, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(factories_.size());
    for (const auto& [name, factory] : factories_) names.push_back(name);
    return names;
  }
  size_t size() const { return factories_.size(); }

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

class ComponentRegistry : public TypeRegistry<Component> {};

// The engine's own components. Transform is listed so every name resolves, but
// content sets it through an object's position/rotation/scale, never as a component.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
