/*
 * Gives each object a table slot and a new serial; destruction clears the slot and queues it for
 * reuse, and handles to the old object then fail their serial match.
 */
#include "engine/core/Object.h"

namespace engine {
namespace detail {
ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}
}  // namespace detail

Object::Object() {
  auto& t = detail::Objects();
  if (!t.freeSlots.empty()) {
    index_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    index_ = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  serial_ = t.nextSerial++;
  t.slots[index_] = {this, serial_};
}

Object::~Object() {
  auto& t = detail::Objects();
  t.slots[index_] = {};
  t.freeSlots.push_back(index_);
}

}  // namespace engine
