// Object: the base of everything the engine hands out, reached through
// generation-checked handles (Ref) so a destroyed object reads as null everywhere.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

namespace detail {
struct ObjectSlot {
  Object* ptr = nullptr;
  uint32_t serial = 0;
};
// The process-wide table of live objects. Serials are never reused, so a stale
// handle can never see a newer object in its old slot, even across engine restarts.
struct ObjectTable {
  std::vector<ObjectSlot> slots{ObjectSlot{}};  // slot 0 is the null slot
  std::vector<uint32_t> freeSlots;
  uint32_t nextSerial = 1;
};
ObjectTable& Objects();
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t SlotIndex() const { return index_; }
  uint32_t Serial() const { return serial_; }
  // True from Destroy() until the object is really gone at the end of the frame.
  bool IsDestroying() const { return destroying_; }
  // Alive tweens whose target this is, kept by the tween manager as they start, retarget and end.
  uint32_t TweenCount() const { return tweenCount_; }

 private:
  friend class Engine;
  friend class TweenManager;
  uint32_t index_ = 0;
  uint32_t serial_ = 0;
  uint32_t tweenCount_ = 0;
  bool destroying_ = false;
};

// Untyped handle: slot index plus serial. Null when the object is gone.
class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const Object* o) { Set(o); }
  void Set(const Object* o) {
    index_ = o ? o->SlotIndex() : 0;
    serial_ = o ? o->Serial() : 0;
  }
  void Reset() { index_ = serial_ = 0; }
  Object* GetObject() const {
    if (serial_ == 0) return nullptr;
    const detail::ObjectSlot& s = detail::Objects().slots[index_];
    return s.serial == serial_ ? s.ptr : nullptr;
  }
  bool Alive() const { return GetObject() != nullptr; }
  // Identity, not liveness: true for a handle that was ever set.
  bool WasSet() const { return serial_ != 0; }
  uint32_t serial() const { return serial_; }

 protected:
  uint32_t index_ = 0;
  uint32_t serial_ = 0;
};

// Typed handle to an engine object. `Get()` is null once the object is destroyed.
template <class T>
class Ref : public RefBase {
 public:
  using Type = T;
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* p) : RefBase(p) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& o) {
    index_ = o.RawIndex();
    serial_ = o.serial();
  }

  T* Get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const {
    T* p = Get();
    assert(p && "dereferencing a dead Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) {
    if (a.serial_ == b.serial_) return true;
    return a.Get() == nullptr && b.Get() == nullptr;
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* p) { return a.Get() == p; }
  uint32_t RawIndex() const { return index_; }
};

// Checked downcast of a handle.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.Get()));
}

// Liveness test for raw pointers taken from handles during a frame.
inline bool IsAlive(const Object* o) { return o && !o->IsDestroying(); }

}  // namespace engine
