// Event<Args...>: synchronous multicast in subscription order. A raise calls the
// listeners present when it began (later subscribers wait for the next raise) and
// skips any removed meanwhile; a listener bound to an owner is dropped with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  struct Id {
    uint32_t value = 0;
  };

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // A member function of an engine object: bound to the object's life, removable by the same pair.
  template <class T>
    requires std::is_base_of_v<Object, T>
  Id Add(T* owner, void (T::*method)(Args...)) {
    Entry e;
    e.owner.Set(owner);
    e.ownerPtr = owner;
    static_assert(sizeof(method) <= sizeof(e.methodKey));
    std::memcpy(e.methodKey, &method, sizeof(method));
    e.hasMethod = true;
    e.fn = [owner, method](Args... a) { (owner->*method)(std::forward<Args>(a)...); };
    return Push(std::move(e));
  }
  template <class T>
    requires std::is_base_of_v<Object, T>
  void Remove(T* owner, void (T::*method)(Args...)) {
    unsigned char key[sizeof(Entry::methodKey)] = {};
    std::memcpy(key, &method, sizeof(method));
    // Like multicast delegates: the most recent matching subscription goes.
    for (size_t i = entries_.size(); i-- > 0;) {
      Entry& e = *entries_[i];
      if (!e.removed && e.hasMethod && e.ownerPtr == owner && std::memcmp(e.methodKey, key, sizeof(key)) == 0) {
        MarkRemoved(i);
        return;
      }
    }
  }
  // Any callable, optionally bound to an owner object's life.
  template <class F>
  Id Add(const Object* owner, F&& fn) {
    Entry e;
    e.owner.Set(owner);
    e.ownerPtr = owner;
    e.fn = Fn(std::forward<F>(fn));
    return Push(std::move(e));
  }
  template <class F>
  Id Add(F&& fn) {
    return Add(static_cast<const Object*>(nullptr), std::forward<F>(fn));
  }
  void Remove(Id id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]->id == id.value && !entries_[i]->removed) {
        MarkRemoved(i);
        return;
      }
  }
  void RemoveAll(const Object* owner) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i]->removed && entries_[i]->ownerPtr == owner) MarkRemoved(i);
  }
  void Clear() {
    for (size_t i = 0; i < entries_.size(); ++i) MarkRemoved(i);
  }

  void Raise(Args... args) {
    const size_t n = entries_.size();
    ++depth_;
    for (size_t i = 0; i < n; ++i) {
      Entry* e = entries_[i].get();  // stable: entries are boxed, and none is freed during a raise
      if (e->removed) continue;
      if (e->owner.WasSet() && !e->owner.Alive()) {
        MarkRemoved(i);
        continue;
      }
      e->fn(args...);
    }
    if (--depth_ == 0 && holes_) Compact();
  }
  void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

  size_t Count() const {
    size_t c = 0;
    for (const auto& e : entries_)
      if (!e->removed && (!e->owner.WasSet() || e->owner.Alive())) ++c;
    return c;
  }
  bool Empty() const { return Count() == 0; }

 private:
  struct Entry {
    uint32_t id = 0;
    RefBase owner;
    const void* ownerPtr = nullptr;
    unsigned char methodKey[16] = {};
    bool hasMethod = false;
    bool removed = false;
    Fn fn;
  };
  Id Push(Entry&& e) {
    e.id = ++nextId_;
    entries_.push_back(std::make_unique<Entry>(std::move(e)));
    return Id{nextId_};
  }
  void MarkRemoved(size_t i) {
    entries_[i]->removed = true;
    holes_ = true;
    if (depth_ == 0) Compact();
  }
  void Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
    holes_ = false;
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  uint32_t nextId_ = 0;
  int depth_ = 0;
  bool holes_ = false;
};

}  // namespace engine
