/*
 * Copies a component's fields by running its `Fields` method twice: once on the source to append
 * the values to a flat list, once on the copy to take them back by position. Field names are
 * ignored, so both runs have to visit the same types in the same order. References are redirected
 * on the way in, using the table of originals and their copies.
 */
#include "engine/core/Clone.h"

#include <variant>
#include <vector>

namespace engine {
namespace {

// A type of its own, so a list length can't be taken for an int field. A bool followed by a list
// of two ints is stored as true, ListSize{2}, 5, 7.
struct ListSize {
  size_t n;
};
struct StructMark {};
using Value = std::variant<bool, int, float, std::string, Vec2, Vec3, Vec4, Quat, Color, RefBase, ListSize, StructMark>;

// Reads every field of the source in declaration order.
class Collector final : public FieldVisitor {
 public:
  explicit Collector(std::vector<Value>& out) : out_(out) {}
  void Visit(const char*, bool& v) override { out_.emplace_back(v); }
  void Visit(const char*, int& v) override { out_.emplace_back(v); }
  void Visit(const char*, float& v) override { out_.emplace_back(v); }
  void Visit(const char*, std::string& v) override { out_.emplace_back(v); }
  void Visit(const char*, Vec2& v) override { out_.emplace_back(v); }
  void Visit(const char*, Vec3& v) override { out_.emplace_back(v); }
  void Visit(const char*, Vec4& v) override { out_.emplace_back(v); }
  void Visit(const char*, Quat& v) override { out_.emplace_back(v); }
  void Visit(const char*, Color& v) override { out_.emplace_back(v); }
  void VisitEnum(const char*, int& v, std::span<const char* const>) override { out_.emplace_back(v); }
  void VisitRef(const char*, RefBase& ref, const RefType&) override { out_.emplace_back(ref); }
  void VisitList(const char*, ListAccess& list) override {
    // The length goes ahead of the elements because the copy must be resized before they can be
    // written.
    out_.emplace_back(ListSize{list.Size()});
    for (size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, *this);
  }
  void VisitStruct(const char*, const std::function<void(FieldVisitor&)>& fields) override {
    out_.emplace_back(StructMark{});
    fields(*this);
  }

 private:
  std::vector<Value>& out_;
};

// Writes the collected values into the copy in the same order.
class Applier final : public FieldVisitor {
 public:
  Applier(const std::vector<Value>& in, const RemapTable& remap) : in_(in), remap_(remap) {}
  template <class T>
  void Take(T& v) {
    // A missing value or one of another type leaves the field as it was. The position still
    // advances, so one mismatch doesn't shift the fields after it.
    if (pos_ < in_.size())
      if (const T* p = std::get_if<T>(&in_[pos_])) v = *p;
    ++pos_;
  }
  void Visit(const char*, bool& v) override { Take(v); }
  void Visit(const char*, int& v) override { Take(v); }
  void Visit(const char*, float& v) override { Take(v); }
  void Visit(const char*, std::string& v) override { Take(v); }
  void Visit(const char*, Vec2& v) override { Take(v); }
  void Visit(const char*, Vec3& v) override { Take(v); }
  void Visit(const char*, Vec4& v) override { Take(v); }
  void Visit(const char*, Quat& v) override { Take(v); }
  void Visit(const char*, Color& v) override { Take(v); }
  void VisitEnum(const char*, int& v, std::span<const char* const>) override { Take(v); }
  // A reference to something inside the copied tree is switched to its counterpart, if the field
  // accepts that type. A reference to anything outside the tree, or to nothing, is copied
  // unchanged.
  void VisitRef(const char*, RefBase& ref, const RefType& type) override {
    RefBase src;
    Take(src);
    Object* target = src.GetObject();
    auto it = target ? remap_.find(target) : remap_.end();
    if (it != remap_.end() && type.accepts(it->second)) {
      ref.Set(it->second);
    } else {
      ref = src;
    }
  }
  void VisitList(const char*, ListAccess& list) override {
    ListSize size{0};
    Take(size);
    list.Resize(size.n);
    for (size_t i = 0; i < size.n; ++i) list.VisitElement(i, *this);
  }
  void VisitStruct(const char*, const std::function<void(FieldVisitor&)>& fields) override {
    StructMark mark;
    Take(mark);
    fields(*this);
  }

 private:
  const std::vector<Value>& in_;
  const RemapTable& remap_;
  size_t pos_ = 0;
};

}  // namespace

// `remap` must already hold the whole tree, since a field may refer to an object that comes later
// in it.
void CopyFields(Component& from, Component& to, const RemapTable& remap) {
  std::vector<Value> values;
  Collector collect(values);
  from.Fields(collect);
  Applier apply(values, remap);
  to.Fields(apply);
}

}  // namespace engine
