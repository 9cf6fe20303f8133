// Field reflection: every component lists its editor-set fields once, in
// `Fields(FieldVisitor&)`, and that one list serves loading, cloning and the inspector.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class FieldVisitor;

// Names of an enumeration's values, in value order starting at 0. Stored keys and
// event names are built from them, so they are part of the save format.
template <class E>
struct EnumNames;  // specialise with ENGINE_ENUM_NAMES

#define ENGINE_ENUM_NAMES(E, ...)                                        \
  template <>                                                            \
  struct engine::EnumNames<E> {                                          \
    static constexpr const char* kNames[] = {__VA_ARGS__};               \
    static std::span<const char* const> Get() { return kNames; }         \
  }

template <class E>
const char* EnumName(E value) {
  auto names = EnumNames<E>::Get();
  auto i = static_cast<size_t>(value);
  return i < names.size() ? names[i] : "";
}

// What a reference field may point at: a type name for messages and a test.
struct RefType {
  const char* name;
  bool (*accepts)(const Object*);
};

template <class T>
RefType RefTypeOf() {
  return {T::kTypeName, [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }};
}

// A list field seen through a type-erased accessor.
class ListAccess {
 public:
  virtual ~ListAccess() = default;
  virtual size_t Size() const = 0;
  virtual void Resize(size_t n) = 0;
  virtual void VisitElement(size_t i, FieldVisitor& v) = 0;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(const char* name, bool& v) = 0;
  virtual void Visit(const char* name, int& v) = 0;
  virtual void Visit(const char* name, float& v) = 0;
  virtual void Visit(const char* name, std::string& v) = 0;
  virtual void Visit(const char* name, Vec2& v) = 0;
  virtual void Visit(const char* name, Vec3& v) = 0;
  virtual void Visit(const char* name, Vec4& v) = 0;
  virtual void Visit(const char* name, Quat& v) = 0;
  virtual void Visit(const char* name, Color& v) = 0;
  virtual void VisitEnum(const char* name, int& v, std::span<const char* const> names) = 0;
  virtual void VisitRef(const char* name, RefBase& ref, const RefType& type) = 0;
  virtual void VisitList(const char* name, ListAccess& list) = 0;
  // A nested plain struct with its own `Fields(FieldVisitor&)`.
  virtual void VisitStruct(const char* name, const std::function<void(FieldVisitor&)>& fields) = 0;

  template <class T>
  void operator()(const char* name, T& v);
};

namespace detail {
template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };
// A handle into a table a program fills at start-up (the shapes, the sprites): read and written by
// name like an enumeration's value, from the names the table holds when the field is visited.
template <class T>
concept NamedHandle = requires(T& t) {
  { T::Names() } -> std::same_as<std::span<const char* const>>;
  t.index;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
class VectorAccess final : public ListAccess {
 public:
  explicit VectorAccess(std::vector<T>& v) : v_(v) {}
  size_t Size() const override { return v_.size(); }
  void Resize(size_t n) override { v_.resize(n); }
  void VisitElement(size_t i, FieldVisitor& visitor) override { visitor("", v_[i]); }

 private:
  std::vector<T>& v_;
};
}  // namespace detail

template <class T>
void FieldVisitor::operator()(const char* name, T& v) {
  if constexpr (std::is_enum_v<T>) {
    int i = static_cast<int>(v);
    VisitEnum(name, i, EnumNames<T>::Get());
    v = static_cast<T>(i);
  } else if constexpr (detail::NamedHandle<T>) {
    const std::span<const char* const> names = T::Names();
    int i = static_cast<int>(v.index);
    VisitEnum(name, i, names);
    if (i >= 0 && static_cast<size_t>(i) < names.size()) v.index = static_cast<decltype(v.index)>(i);
  } else if constexpr (detail::IsRef<T>::value) {
    VisitRef(name, v, RefTypeOf<typename T::Type>());
  } else if constexpr (detail::IsVector<T>::value) {
    detail::VectorAccess<typename T::value_type> access(v);
    VisitList(name, access);
  } else if constexpr (detail::HasFields<T>) {
    VisitStruct(name, [&v](FieldVisitor& inner) { v.Fields(inner); });
  } else {
    Visit(name, v);
  }
}

}  // namespace engine
