/*
 * Keeps object poses as local values and derives world values on demand. Setters write the local
 * values and mark the subtree dirty; localToWorldMatrix rebuilds a dirty transform after its
 * ancestors and caches the result, and world-space setters convert back through the parent.
 * Removed children leave blank slots, so code that walks the list starts at childFront_ and skips
 * nulls, or compacts first. SetParent ties this together: it detaches, relinks, moves the subtree
 * to the right scene and tells the engine last.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

Transform::Transform() = default;
Transform::~Transform() = default;

// A dirty transform always has dirty descendants, so the walk can stop early.
void Transform::MarkDirty() {
  if (dirty_) return;
  dirty_ = true;
  for (size_t i = childFront_; i < children_.size(); ++i)
    if (Transform* c = children_[i]) c->MarkDirty();
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

const Mat4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    // Scale applies first, then rotation, then translation, since the rightmost factor reaches a
    // point first. With scale 2, no rotation and position (5,0,0), the local point (1,0,0) lands
    // on (7,0,0).
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
      world_ = parent_->localToWorldMatrix() * local;
      // The line above has just refreshed the parent, so its worldRotation_ can be read directly;
      // in the other order it could be stale.
      worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
    }
    dirty_ = false;
  }
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::position() const {
  return Vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const Vec3& p) {
  if (parent_) {
    SetLocalPosition(Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f)));
  } else {
    SetLocalPosition(p);
  }
}

Quat Transform::rotation() const {
  localToWorldMatrix();
  return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
  if (parent_) {
    SetLocalRotation(glm::inverse(parent_->rotation()) * q);
  } else {
    SetLocalRotation(q);
  }
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
  return s;
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
  return Vec3(localToWorldMatrix() * Vec4(p, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f));
}
Vec3 Transform::TransformVector(const Vec3& v) const {
  // A w of 0 drops the translation, so vectors are rotated and scaled but not moved; the point
  // methods above use 1.
  return Vec3(localToWorldMatrix() * Vec4(v, 0.0f));
}
Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  return Vec3(worldToLocalMatrix() * Vec4(v, 0.0f));
}

void Transform::Translate(const Vec3& delta, Space space) {
  if (space == Space::World) {
    SetPosition(position() + delta);
  } else {
    SetPosition(position() + TransformDirection(delta));
  }
}

void Transform::Rotate(const Vec3& euler, Space space) {
  Quat q = Euler(euler);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the World branch multiplies on
    // the left to turn about the world's.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = AngleAxis(degrees, axis);
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  SetRotation(LookRotation(target - position(), up));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

// Any compaction comes before the new slot is numbered, since it shortens the list. With 10 slots,
// 6 blanks trigger it and 5 do not.
void Transform::AddChild(Transform* child) {
  if (childFront_ == children_.size()) {
    children_.clear();
    childFront_ = 0;
    childHoles_ = 0;
  } else if (childHoles_ + childFront_ > children_.size() / 2) {
    CompactChildren();
  }
  child->siblingSlot_ = children_.size();
  children_.push_back(child);
}

void Transform::RemoveChild(Transform* child) {
  const size_t i = child->siblingSlot_;
  // Keeps a child that is not listed here from blanking the slot of another.
  if (i >= children_.size() || children_[i] != child) return;
  children_[i] = nullptr;
  if (i + 1 == children_.size()) {
    children_.pop_back();
    // Blanks uncovered by the trim were counted in childHoles_, so each one dropped is uncounted.
    // Removing D from [A, _, _, D] leaves [A] and takes the count from 2 to 0.
    while (children_.size() > childFront_ && !children_.back()) {
      children_.pop_back();
      --childHoles_;
    }
  } else if (i == childFront_) {
    ++childFront_;
    while (childFront_ < children_.size() && !children_[childFront_]) {
      ++childFront_;
      --childHoles_;
    }
  } else {
    ++childHoles_;
  }
  if (childFront_ == children_.size()) {
    children_.clear();
    childFront_ = 0;
    childHoles_ = 0;
  }
}

void Transform::CompactChildren() const {
  size_t kept = 0;
  for (size_t i = childFront_; i < children_.size(); ++i) {
    Transform* c = children_[i];
    if (!c) continue;
    c->siblingSlot_ = kept;
    children_[kept++] = c;
  }
  children_.resize(kept);
  childFront_ = 0;
  childHoles_ = 0;
}

void Transform::Detach() {
  GameObject& g = gameObject();
  if (parent_) {
    parent_->RemoveChild(this);
    parent_ = nullptr;
  } else if (g.scene_) {
    g.scene_->RemoveRoot(&g);
  }
}

void Transform::SetSceneRecursive(Transform& t, Scene* scene) {
  t.gameObject().scene_ = scene;
  for (size_t i = t.childFront_; i < t.children_.size(); ++i)
    if (Transform* c = t.children_[i]) SetSceneRecursive(*c, scene);
}

namespace {
uint64_t g_hierarchyVersion = 0;
}  // namespace

uint64_t Transform::hierarchyVersion() {
  return g_hierarchyVersion;
}
void Transform::MarkHierarchyChanged() {
  ++g_hierarchyVersion;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  MarkHierarchyChanged();
  // IsChildOf is also true for the object itself, so this refuses self-parenting too. A loop in
  // the parent chain would make root() run forever.
  if (newParent && newParent->IsChildOf(this)) {
    LogError("SetParent: '" + gameObject().Path() + "' cannot become a child of its own descendant");
    return;
  }
  // World pose, active state and scene are read before Detach, while the old parent chain is still
  // in place. Moving to no parent keeps the current scene.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = gameObject().activeInHierarchy();
  Scene* scene = newParent ? newParent->gameObject().scene_ : gameObject().scene_;
  Detach();
  parent_ = newParent;
  if (newParent) {
    newParent->AddChild(this);
  } else if (scene) {
    scene->AddRoot(&gameObject());
  }
  SetSceneRecursive(*this, scene);
  // MarkDirty returns at once on a dirty transform; clearing the flag first makes the walk run.
  dirty_ = false;
  MarkDirty();
  if (worldPositionStays) {
    // Local values are solved against the new parent, which is already linked. A world scale of 6
    // under a parent scale of 2 becomes 3; under 0 the world value is kept, avoiding a division by
    // zero.
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3(1.0f);
    auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
    SetLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  Engine::Current().OnReparented(gameObject(), wasActive);
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    if (parent_->childHoles_ > 0) parent_->CompactChildren();
    return static_cast<int>(siblingSlot_ - parent_->childFront_);
  }
  const GameObject& g = gameObject();
  if (!g.scene_) return 0;
  g.scene_->Compact();
  const size_t n = g.scene_->roots_.size();
  return static_cast<int>(g.rootIndex_ < n ? g.rootIndex_ : n);
}

namespace {
// Moves v[from] to `to` keeping the order of the rest; returns the range of slots that moved.
template <class T>
std::pair<size_t, size_t> MoveTo(std::vector<T>& v, size_t from, int index) {
  // Needs a non-empty list, or the clamp bounds would cross. Moving 0 to 2 turns [A, B, C, D] into
  // [B, C, A, D] and returns {0, 2}, the slots the caller must renumber.
  const size_t to = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(v.size()) - 1));
  if (from < to) {
    std::rotate(v.begin() + static_cast<std::ptrdiff_t>(from),
                v.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                v.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  } else if (to < from) {
    std::rotate(v.begin() + static_cast<std::ptrdiff_t>(to), v.begin() + static_cast<std::ptrdiff_t>(from),
                v.begin() + static_cast<std::ptrdiff_t>(from) + 1);
  }
  return {std::min(from, to), std::max(from, to)};
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    parent_->CompactChildren();
    auto& sib = parent_->children_;
    const auto [lo, hi] = MoveTo(sib, siblingSlot_, index);
    for (size_t i = lo; i <= hi; ++i) sib[i]->siblingSlot_ = i;
  } else if (Scene* scene = gameObject().scene_) {
    scene->Compact();
    auto& roots = scene->roots_;
    if (gameObject().rootIndex_ >= roots.size()) return;
    const auto [lo, hi] = MoveTo(roots, gameObject().rootIndex_, index);
    for (size_t i = lo; i <= hi; ++i) roots[i]->rootIndex_ = i;
  }
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(1 << 30);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    // For "a/b", the first turn takes "a" and leaves "b"; the next finds no slash, takes the rest
    // and empties path, ending the loop. An empty path returns this transform.
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (size_t i = t->childFront_; i < t->children_.size(); ++i)
      if (Transform* c = t->children_[i]; c && c->gameObject().name == part) {
        // The first sibling with the name wins; a later one of the same name is not tried if the
        // rest of the path fails below this one.
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

void Transform::Fields(FieldVisitor& v) {
  Vec3 p = localPosition_, s = localScale_;
  Quat r = localRotation_;
  v("position", p);
  v("rotation", r);
  v("scale", s);
  // The visitor works on copies, so one that only reads leaves the cached world values valid.
  if (p != localPosition_ || r != localRotation_ || s != localScale_) {
    localPosition_ = p;
    localRotation_ = glm::normalize(r);
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
  }
}

}  // namespace engine
