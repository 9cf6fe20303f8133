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

// A class that declares `static constexpr bool kOnePerFile = true` (a manager the game needs one
// of) may appear at most once in a content file; the loader refuses a second.
template <class T>
constexpr bool IsOnePerFile() {
  if constexpr (requires { T::kOnePerFile; })
    return T::kOnePerFile;
  else
    return false;
}

// Name → factory for one family of classes (components, data assets).
template <class Base>
class TypeRegistry {
 public:
  using Factory = std::unique_ptr<Base> (*)();

  template <class T>
  requires std::is_base_of_v<Base, T> && std::is_default_constructible_v<T>
  void Register() {
    Factory make = [] { return std::unique_ptr<Base>(new T()); };
    Add(T::kTypeName, make, IsOnePerFile<T>());
  }
  // Two classes under one name would make content files ambiguous: the first stays.
  void Add(std::string_view name, Factory factory, bool onePerFile = false) {
    auto [it, inserted] = factories_.emplace(std::string(name), Entry{factory, onePerFile});
    if (!inserted && it->second.factory != factory)
      LogError("type '" + std::string(name) +
               "' is registered twice by different classes; keeping the first");
  }
  // A new, unattached instance; null for an unknown name.
  std::unique_ptr<Base> Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second.factory();
  }
  bool Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
  // Whether a file may hold at most one of the class (see IsOnePerFile).
  bool OnePerFile(std::string_view name) const {
    auto it = factories_.find(name);
    return it != factories_.end() && it->second.onePerFile;
  }
  bool AnyOnePerFile() const {
    for (const auto& [name, entry] : factories_)
      if (entry.onePerFile) return true;
    return false;
  }
  // Every registered name, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(factories_.size());
    for (const auto& [name, entry] : factories_) names.push_back(name);
    return names;
  }
  size_t size() const { return factories_.size(); }

 private:
  struct Entry {
    Factory factory;
    bool onePerFile;
  };
  std::map<std::string, Entry, std::less<>> factories_;
};

class ComponentRegistry : public TypeRegistry<Component> {};

// The engine's own components. Transform is listed so every name resolves, but
// content sets it through an object's position/rotation/scale, never as a component.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
