/*
 * Builds the debug window from live engine state each time it is drawn, so it keeps little of its
 * own: a ring of frame times, the visible flag and the selected object. Draw shows timings and
 * counters, then walks both scenes through DrawTree, where a click sets selected_. It then passes
 * that selection to DrawInspector, which runs a FieldEditor over the fields of each component
 * except the transform. Edits reach the running objects at once, either through their setters or
 * by writing the visited field. RecordFrame is separate from drawing and fills the ring whether or
 * not the window is shown.
 */
#include "engine/app/DebugOverlay.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/render/RenderBackend.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

// Shows each visited field as an ImGui control; numbers, bools, colours and enums edit the component in
// place, the rest is shown read-only.
class FieldEditor final : public FieldVisitor {
 public:
  void Visit(const char* name, bool& v) override { ImGui::Checkbox(Label(name), &v); }
  void Visit(const char* name, int& v) override { ImGui::DragInt(Label(name), &v); }
  void Visit(const char* name, float& v) override {
    ImGui::DragFloat(Label(name), &v, Speed(v), 0, 0, "%.3f");
  }
  void Visit(const char* name, std::string& v) override { ImGui::LabelText(Label(name), "%s", v.c_str()); }
  // ImGui reads and writes consecutive floats from the address it gets, so the vector types must
  // keep their members adjacent, starting at x (for Color, at r).
  void Visit(const char* name, Vec2& v) override { ImGui::DragFloat2(Label(name), &v.x, 0.01f); }
  void Visit(const char* name, Vec3& v) override { ImGui::DragFloat3(Label(name), &v.x, 0.01f); }
  void Visit(const char* name, Vec4& v) override { ImGui::DragFloat4(Label(name), &v.x, 0.01f); }
  // The rotation is edited as Euler angles and written back only on a change; otherwise just
  // showing it would pass the quaternion through the conversion every frame and let rounding creep
  // in.
  void Visit(const char* name, Quat& v) override {
    Vec3 e = EulerAngles(v);
    if (ImGui::DragFloat3(Label(name), &e.x, 0.5f, 0, 0, "%.1f deg")) v = Euler(e);
  }
  void Visit(const char* name, Color& v) override { ImGui::ColorEdit4(Label(name), &v.r); }
  void VisitEnum(const char* name, int& v, std::span<const char* const> names) override {
    // A value outside the names shows as "?" and stays as it is until an entry is picked.
    const char* shown = v >= 0 && static_cast<size_t>(v) < names.size() ? names[static_cast<size_t>(v)] : "?";
    if (!ImGui::BeginCombo(Label(name), shown)) return;
    for (size_t i = 0; i < names.size(); ++i)
      if (ImGui::Selectable(names[i], static_cast<int>(i) == v)) v = static_cast<int>(i);
    ImGui::EndCombo();
  }
  // A reference to a component is shown by the path of the object that owns it. A null reference
  // fails both casts and reads "None (type)"; an object of another kind shows just its type.
  void VisitRef(const char* name, RefBase& ref, const RefType& type) override {
    const Object* o = ref.GetObject();
    const GameObject* g = dynamic_cast<const GameObject*>(o);
    if (const auto* c = dynamic_cast<const Component*>(o)) g = &c->gameObject();
    if (g)
      ImGui::LabelText(Label(name), "%s (%s)", g->Path().c_str(), type.name);
    else
      ImGui::LabelText(Label(name), o ? "(%s)" : "None (%s)", type.name);
  }
  void VisitList(const char* name, ListAccess& list) override {
    // All lists share the "##list" label, so the pushed name is what keeps their open states
    // apart; the index pushed below does the same for the elements.
    ImGui::PushID(Label(name));
    if (ImGui::TreeNode("##list", "%s [%zu]", Label(name), list.Size())) {
      for (size_t i = 0; i < list.Size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        char element[24];
        std::snprintf(element, sizeof element, "%zu", i);
        // The name points into the local buffer, so it is cleared again before the buffer goes out
        // of scope.
        elementName_ = element;
        list.VisitElement(i, *this);
        elementName_ = nullptr;
        ImGui::PopID();
      }
      ImGui::TreePop();
    }
    ImGui::PopID();
  }
  void VisitStruct(const char* name, const std::function<void(FieldVisitor&)>& fields) override {
    // A closed node returns false and must not be popped; its fields are then not visited at all.
    if (!ImGui::TreeNode(Label(name))) return;
    fields(*this);
    ImGui::TreePop();
  }

 private:
  // List elements come without a name; they are labelled with their index.
  const char* Label(const char* name) const {
    return name && *name ? name : elementName_ ? elementName_ : "?";
  }
  // The drag step is 1% of the value with a floor of 0.001: 50 moves by 0.5 per step, while 0 can
  // still be dragged away from zero.
  static float Speed(float v) { return std::max(0.001f, std::abs(v) * 0.01f); }
  const char* elementName_ = nullptr;
};

}  // namespace

bool DebugOverlay::HandleEvent(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.keysym.sym != SDLK_F1) return false;
  // Key repeats are taken but do not toggle, so holding F1 down does not make the overlay flicker.
  if (!e.key.repeat) visible_ = !visible_;
  return true;
}

// next_ is the slot to write and, once the ring is full, also the oldest sample. count_ stops at
// kHistory, and until then the used slots are 0 to count_ - 1.
void DebugOverlay::RecordFrame(double seconds) {
  frameMs_[next_] = static_cast<float>(seconds * 1000.0);
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);
}

void DebugOverlay::Draw(Engine& engine, const RenderBackend& backend) {
  if (!visible_) return;
  ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({360, 520}, ImGuiCond_FirstUseEver);
  // ImGui needs End even when Begin returns false for a collapsed window. The close button clears
  // visible_, the same flag F1 toggles.
  if (!ImGui::Begin("Debug (F1)", &visible_)) {
    ImGui::End();
    return;
  }
  if (count_ > 0) {
    // Adding kHistory - 1 steps back one slot without the unsigned index going below zero: next_ 0
    // gives slot 119.
    const float last = frameMs_[(next_ + kHistory - 1) % kHistory];
    // The worst time also sets the top of the plot, which never drops below 1000 / 30 = 33.3 ms,
    // so short frames stay low in the graph.
    float sum = 0, worst = 0;
    for (size_t i = 0; i < count_; ++i) {
      sum += frameMs_[i];
      worst = std::max(worst, frameMs_[i]);
    }
    // The rate comes from the mean: 120 frames in 2000 ms give 16.67 ms and 60 fps. The floor on
    // the sum prevents a division by zero.
    ImGui::Text("frame %.2f ms, mean %.2f ms (%.0f fps), worst %.2f ms", last, sum / count_,
                1000.0f * count_ / std::max(sum, 1e-3f), worst);
    // Oldest first: the ring's offset starts the plot at the oldest sample once the ring is full.
    ImGui::PlotLines("##frames", frameMs_.data(), static_cast<int>(count_),
                     count_ == kHistory ? static_cast<int>(next_) : 0, nullptr, 0.0f,
                     std::max(worst, 1000.0f / 30.0f), {-1, 48});
  }
  ImGui::Text("frame %llu, time %.2f s, time scale %.2f",
              static_cast<unsigned long long>(engine.time().frameCount), engine.time().time,
              engine.time().timeScale);
  // Counts that should hold steady over a session: a steady rise is work started and never ended.
  const TweenManager* tweens = engine.FindModule<TweenManager>();
  ImGui::Text("%zu routines, %d tweens, %zu delayed calls", engine.routines().RunningCount(),
              tweens ? tweens->ActiveCount() : 0, engine.routines().PendingInvokeCount());
  const RenderStats& stats = backend.stats();
  // The renderer's name is printed by its length, so it need not end in a null character.
  ImGui::Text("%.*s renderer: %d draw calls, %d triangles, %d state changes",
              static_cast<int>(backend.name().size()), backend.name().data(), stats.drawCalls,
              stats.triangles, stats.stateChanges);

  if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::BeginChild("##tree", {0, 200}, true);
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()}) {
      const char* label = scene == &engine.PersistentScene() ? "DontDestroyOnLoad" : scene->name().c_str();
      // The scene's address is the node's ID, so two scenes with the same name still open and
      // close separately.
      if (!ImGui::TreeNodeEx(scene, ImGuiTreeNodeFlags_DefaultOpen, "%s", label)) continue;
      for (GameObject* root : scene->GetRootGameObjects()) DrawTree(*root);
      ImGui::TreePop();
    }
    ImGui::EndChild();
  }
  // This runs after the tree, so an object clicked in this frame is inspected in the same frame.
  if (GameObject* g = selected_.Get();
      g && ImGui::CollapsingHeader("Inspector", ImGuiTreeNodeFlags_DefaultOpen))
    DrawInspector(*g);
  ImGui::End();
}

void DebugOverlay::DrawTree(GameObject& object) {
  const auto& children = object.transform().children();
  // Only the arrow opens a node, which leaves a click on the rest of the row free to select the
  // object.
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.Get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name.c_str());
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // This asks about the last item drawn, so it must come before the children are drawn. Clicks
  // that opened or closed the node do not select.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
  if (!open) return;
  for (Transform* child : children) DrawTree(child->gameObject());
  ImGui::TreePop();
}

void DebugOverlay::DrawInspector(GameObject& object) {
  // The object's address scopes the IDs below, so widget state does not carry over when another
  // object is selected.
  ImGui::PushID(&object);
  bool active = object.activeSelf();
  if (ImGui::Checkbox("##active", &active)) object.SetActive(active);
  ImGui::SameLine();
  ImGui::TextUnformatted(object.Path().c_str());
  ImGui::Text("layer %d, tag '%s'", object.layer, object.tag.c_str());

  Transform& t = object.transform();
  // These are copies; a change goes through the setters, and only when a control reports an edit.
  Vec3 position = t.localPosition(), euler = t.localEulerAngles(), scale = t.localScale();
  if (ImGui::DragFloat3("position", &position.x, 0.05f)) t.SetLocalPosition(position);
  if (ImGui::DragFloat3("rotation", &euler.x, 0.5f, 0, 0, "%.1f deg")) t.SetLocalEulerAngles(euler);
  if (ImGui::DragFloat3("scale", &scale.x, 0.01f)) t.SetLocalScale(scale);

  FieldEditor editor;
  for (const auto& c : object.components()) {
    // The transform already has its own controls above.
    if (c.get() == &t) continue;
    // Each component uses the same "##enabled" and "##component" labels, so its address tells them
    // apart. The counts in the header text can change without closing the node, since they are not
    // part of its ID.
    ImGui::PushID(c.get());
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->SetEnabled(enabled);
    ImGui::SameLine();
    if (ImGui::TreeNodeEx("##component", ImGuiTreeNodeFlags_DefaultOpen,
                          "%s (%u routines, %u delayed calls, %u tweens)", c->TypeName(),
                          c->RunningRoutineCount(), c->PendingInvokeCount(), c->TweenCount())) {
      c->Fields(editor);
      ImGui::TreePop();
    }
    ImGui::PopID();
  }
  ImGui::PopID();
}

}  // namespace engine
