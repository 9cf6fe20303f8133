/*
 * Builds the frame's UI draw lists from the hierarchy. In the render phase Build picks the active
 * root canvases and runs Walk over them, which carries layout and alpha from parent to child and
 * calls DrawImage and DrawText; these append quads through out_ at scale_. Overlay canvases go
 * straight into list_, the others through a scratch list that AppendWorld moves into the render
 * world. The sprite sheet and the fonts are kept between frames, and their textures exist once a
 * texture creator is set.
 */
#include "engine/ui/draw/UiRenderer.h"

#include <algorithm>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/draw/ImageMesh.h"
#include "engine/ui/draw/TextLayout.h"

namespace engine::ui {
namespace {

// The colour states a button's graphic takes while pressed or not interactable.
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

int Depth(const Transform* t) {
  int d = 0;
  for (; t->parent(); t = t->parent()) ++d;
  return d;
}

// Whether `a` comes before `b` in a depth-first walk of the hierarchy.
bool EarlierInHierarchy(const Transform& a, const Transform& b) {
  if (&a == &b) return false;
  const int depthA = Depth(&a), depthB = Depth(&b);
  const Transform* x = &a;
  const Transform* y = &b;
  // Brings both to the same depth. If they then meet, one is the other's ancestor and the
  // shallower comes first. Otherwise both climb until they are siblings; two separate roots end
  // there too, since both parents are null.
  for (int d = depthA; d > depthB; --d) x = x->parent();
  for (int d = depthB; d > depthA; --d) y = y->parent();
  if (x == y) return depthA < depthB;
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  return x->GetSiblingIndex() < y->GetSiblingIndex();
}

bool FileExists(const std::string& path) {
  return std::ifstream(path, std::ios::binary).good();
}

}  // namespace

UiRenderer::UiRenderer() : sheet_(SpriteSheet::Builtin()), fontFolders_(DefaultFontFolders()) {}

std::vector<std::string> UiRenderer::DefaultFontFolders() {
  return {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
          "/usr/share/fonts/dejavu-sans-fonts", "/usr/local/share/fonts"};
}

// Affects names not looked up yet: FontSlotFor keeps the slot it made for a name, even a fallback.
void UiRenderer::SetFontFolders(std::vector<std::string> folders) {
  fontFolders_ = std::move(folders);
}

// Gives kNoTexture while no creator is set, so fonts and sheet can be prepared before the backend
// is there.
TextureHandle UiRenderer::Upload(const UiImage& image) const {
  if (!create_ || image.width <= 0 || image.height <= 0) return kNoTexture;
  return create_(image.width, image.height, image.rgba.data());
}

// Uploads again everything already loaded, because a sheet or font prepared before this call may
// hold no texture.
void UiRenderer::SetTextureCreator(TextureCreator create) {
  create_ = std::move(create);
  sheetTexture_ = Upload(sheet_->image());
  for (FontSlot& slot : fonts_) slot.texture = Upload(slot.font->atlas());
}

// Returns the slot for a font name, loading it on first use. The result is kept under the
// requested name even when a fallback was taken, so the file search and the warning happen once
// per name. DrawText makes no second lookup while it holds the reference, so adding a slot cannot
// move it in use.
UiRenderer::FontSlot& UiRenderer::FontSlotFor(const std::string& name) {
  for (FontSlot& slot : fonts_)
    if (slot.name == name) return slot;

  // First use of this name: find the file, bake it, and fall back with one line if that fails.
  const std::string file = name.empty() ? kDefaultFontFile
                           : name.size() > 4 && name.compare(name.size() - 4, 4, ".ttf") == 0 ? name
                                                                                              : name + ".ttf";
  std::shared_ptr<const Font> font;
  for (const std::string& folder : fontFolders_) {
    const std::string path = folder.empty() ? file : folder + "/" + file;
    if (FileExists(path) && (font = Font::Load(path))) break;
  }
  if (!font) {
    if (name.empty()) {
      LogWarning("UI font " + file + " was not found in the font folders; text is drawn as boxes");
      font = Font::Builtin();
    } else {
      LogWarning("UI font '" + name + "' was not found in the font folders; the default font is used");
      // Goes through the empty name, whose own failure ends in Builtin, so the recursion is one
      // level deep.
      font = FontSlotFor("").font;
    }
  }
  FontSlot slot;
  slot.name = name;
  slot.font = std::move(font);
  slot.texture = Upload(slot.font->atlas());
  fonts_.push_back(std::move(slot));
  return fonts_.back();
}

void UiRenderer::RefreshSheet() {
  sheet_ = SpriteSheet::Builtin();
  // The texture of the sheet painted before stays with the backend; this happens only when sprites
  // are registered after the first frame, which start-up avoids.
  if (create_) sheetTexture_ = Upload(sheet_->image());
}

// Multiplies every matching tint, as several controls may share a target. tints_ holds entries
// from the object being drawn and its ancestors, so a control reaches targets on itself or below
// it.
Color UiRenderer::Tinted(const Graphic& g, Color c) const {
  for (const Tint& t : tints_)
    if (t.target == &g) c = Multiply(c, t.multiply);
  return c;
}

void UiRenderer::OnPhase(FramePhase phase) {
  if (phase == FramePhase::Render) Build();
}

void UiRenderer::Build() {
  if (sheet_->count() != SpriteRegistry::Get().count()) RefreshSheet();
  // Cleared before the early return, so a frame without an event system leaves empty lists rather
  // than the last frame's.
  list_.Clear();
  stats_ = {};
  RenderWorld* render = Engine::Current().FindModule<RenderWorld>();
  if (render) render->worldUi().Clear();
  EventSystem* events = Engine::Current().FindModule<EventSystem>();
  if (!events) return;

  canvases_.clear();
  worldCanvases_.clear();
  for (Canvas* c : events->canvases()) {
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    (c->renderMode == CanvasRenderMode::ScreenSpaceOverlay ? canvases_ : worldCanvases_).push_back(c);
  }
  // Ascending, so a canvas with a higher sortingOrder is appended later; equal orders follow the
  // hierarchy.
  std::stable_sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return EarlierInHierarchy(a->transform(), b->transform());
  });

  out_ = &list_;
  for (Canvas* canvas : canvases_) {
    scale_ = canvas->scaleFactor();
    const RectTransform* rt = canvas->GetComponent<RectTransform>();
    if (scale_ <= 0 || !rt) continue;
    ++stats_.canvases;
    tints_.clear();
    drawables_.clear();
    carets_.clear();
    // Resolve already accounts for the root's own groups, hence the true that keeps Walk from
    // applying them again.
    Walk(canvas->gameObject(), rt->ComputeLayout(), CanvasGroup::Resolve(canvas->gameObject()).alpha, true);
  }

  // World canvases: drawn in canvas units into a scratch list, then carried into the world by the
  // canvas's transform; the backend sorts them among the scene's see-through things.
  if (worldCanvases_.empty()) return;
  WorldDrawList& world = RenderWorld::Current().worldUi();
  // The same drawing code now fills the scratch list; scale 1 keeps its points in canvas units.
  out_ = &worldScratch_;
  scale_ = 1;
  for (Canvas* canvas : worldCanvases_) {
    const RectTransform* rt = canvas->GetComponent<RectTransform>();
    if (!rt) continue;
    worldScratch_.Clear();
    tints_.clear();
    drawables_.clear();
    carets_.clear();
    const RectLayout layout = rt->ComputeLayout();
    Walk(canvas->gameObject(), layout, CanvasGroup::Resolve(canvas->gameObject()).alpha, true);
    if (worldScratch_.Empty()) continue;
    ++stats_.canvases;
    AppendWorld(world, *canvas, layout.canvasRect.min());
  }
  out_ = &list_;
}

// Appends one canvas's scratch geometry to the shared world list as a panel. Scratch points start
// at the box's corner, so canvasMin is added back first: with a box from -50 to 50, a scratch x of
// 0 is local -50.
void UiRenderer::AppendWorld(WorldDrawList& world, const Canvas& canvas, Vec2 canvasMin) {
  // The scratch list's points are canvas units from the canvas box's corner (ScreenMap at scale 1).
  const Mat4 m = canvas.transform().localToWorldMatrix() * glm::translate(Mat4(1.0f), Vec3(canvasMin, 0));
  const auto base = uint32_t(world.vertices.size());
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vertex2D& v : worldScratch_.vertices) {
    const Vec3 p(m * Vec4(v.pos, 0, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    world.vertices.push_back({p, v.color, v.uv});
  }
  // Indices in the scratch list count from its own first vertex: after 40 world vertices, 3
  // becomes 43.
  for (uint32_t i : worldScratch_.indices) world.indices.push_back(base + i);
  WorldPanel& panel = world.panels.emplace_back();
  panel.center = (lo + hi) * 0.5f;
  panel.extents = (hi - lo) * 0.5f;
  panel.sortingOrder = canvas.sortingOrder;
  panel.firstBatch = uint32_t(world.batches.size());
  // The scratch indices are already appended, so subtracting their count gives where they begin:
  // 660 - 60 = 600, and a batch at 12 starts at 612.
  const auto firstIndex = uint32_t(world.indices.size() - worldScratch_.indices.size());
  for (const Batch2D& b : worldScratch_.batches)
    world.batches.push_back({b.texture, firstIndex + b.firstIndex, b.indexCount});
  panel.batchCount = uint32_t(worldScratch_.batches.size());
}

// Draws an object and then its children in sibling order, so children are appended after their
// parent. Components are gathered first and drawn afterwards, because a group, a control or the
// RectTransform may stand after the image it affects. tints_, drawables_ and carets_ act as
// stacks: descendants see the entries, and the marks drop them at the end.
void UiRenderer::Walk(GameObject& object, const RectLayout& parentLayout, float parentAlpha,
                      bool isCanvasRoot) {
  if (!object.activeSelf()) return;

  // Components are told apart by the address of their exact type's type_info first: a dynamic_cast per
  // component per frame costs more than the drawing. Anything else (buttons, game scripts, subclasses)
  // is told apart by its class's role, worked out once.
  const RectTransform* rt = nullptr;
  float own = 1;
  bool ignoreParents = false;
  const size_t tintMark = tints_.size(), drawMark = drawables_.size(), caretMark = carets_.size();
  auto group = [&](const CanvasGroup& g) {
    if (!g.enabled()) return;
    own *= g.alpha;
    ignoreParents = ignoreParents || g.ignoreParentGroups;
  };
  for (const auto& owned : object.components()) {
    Component* c = owned.get();
    const std::type_info* type = &typeid(*c);
    if (type == &typeid(Transform)) {
      continue;
    } else if (type == &typeid(RectTransform)) {
      if (!rt) rt = static_cast<const RectTransform*>(c);
    } else if (type == &typeid(Image)) {
      drawables_.push_back({c, false});
    } else if (type == &typeid(Text)) {
      drawables_.push_back({c, true});
    } else if (type == &typeid(CanvasGroup)) {
      group(*static_cast<const CanvasGroup*>(c));
    } else if (type != &typeid(Canvas)) {
      switch (RoleOf(*c)) {
        case UiRole::Rect:
          if (!rt) rt = static_cast<const RectTransform*>(c);
          break;
        case UiRole::InputField:
          // The text must be on this object or below it, as the entry is gone once this walk
          // returns.
          if (const auto* f = static_cast<const InputField*>(c); f->textComponent && f->caretVisible())
            carets_.push_back(f->textComponent.Get());
          [[fallthrough]];
        case UiRole::Selectable:
          if (const auto* s = static_cast<const Selectable*>(c); s->enabled() && s->targetGraphic) {
            if (!s->IsInteractable())
              tints_.push_back({s->targetGraphic.Get(), kDisabledTint});
            else if (s->isPressed())
              tints_.push_back({s->targetGraphic.Get(), kPressedTint});
          }
          break;
        case UiRole::Group:
          group(*static_cast<const CanvasGroup*>(c));
          break;
        case UiRole::Image:
          drawables_.push_back({c, false});
          break;
        case UiRole::Text:
          drawables_.push_back({c, true});
          break;
        case UiRole::None:
          break;
      }
    }
  }

  // The same rule as CanvasGroup::Resolve, carried down the walk; the root's groups came from Resolve.
  const float alpha = isCanvasRoot ? parentAlpha : (ignoreParents ? 1 : parentAlpha) * own;
  // For example, parent 0.5 and own 0.8 give 0.4, or 0.8 when a group here ignores its parents. At
  // 0 neither the object nor its children are laid out or drawn.
  if (alpha > 0) {
    // An object without a RectTransform passes its parent's layout on to its children.
    const RectLayout layout = isCanvasRoot || !rt ? parentLayout : ChildLayout(parentLayout, *rt);
    for (size_t i = drawMark; i < drawables_.size(); ++i) {
      Component* c = drawables_[i].graphic;
      if (!c->enabled()) continue;
      if (drawables_[i].text)
        DrawText(*static_cast<Text*>(c), layout, alpha);
      else
        DrawImage(*static_cast<const Image*>(c), layout, alpha);
    }
    for (Transform* child : object.transform().children()) Walk(child->gameObject(), layout, alpha, false);
  }
  tints_.resize(tintMark);
  drawables_.resize(drawMark);
  carets_.resize(caretMark);
}

UiRenderer::UiRole UiRenderer::RoleOf(const Component& c) {
  // A dynamic_cast per component per frame costs more than the drawing (type names are compared as
  // strings); the answer depends on the class alone, so it is worked out once per class.
  const std::type_info* type = &typeid(c);
  for (const RoleOfType& known : roles_)
    if (known.type == type) return known.role;
  UiRole role = UiRole::None;
  // InputField is tested before Selectable, since Walk's input field case falls through into the
  // selectable one and must be chosen first. None is remembered too, so a script that draws
  // nothing goes through the casts once per class.
  if (dynamic_cast<const RectTransform*>(&c))
    role = UiRole::Rect;
  else if (dynamic_cast<const InputField*>(&c))
    role = UiRole::InputField;
  else if (dynamic_cast<const Selectable*>(&c))
    role = UiRole::Selectable;
  else if (dynamic_cast<const CanvasGroup*>(&c))
    role = UiRole::Group;
  else if (dynamic_cast<const Image*>(&c))
    role = UiRole::Image;
  else if (dynamic_cast<const Text*>(&c))
    role = UiRole::Text;
  roles_.push_back({type, role});
  return role;
}

void UiRenderer::DrawImage(const Image& image, const RectLayout& layout, float alpha) {
  Color c = Tinted(image, image.color);
  c.a *= alpha;
  if (c.a <= 0) return;

  const ScreenMap map = ScreenMap::For(layout, scale_);
  const Sprite& sprite = sheet_->Get(image.sprite);
  const uint32_t color = PackRGBA8(c);
  const size_t before = out_->indices.size();
  // A sliced image is left to fill the whole box, since its border is kept unstretched and its
  // middle is meant to stretch.
  Rect rect = layout.rect;
  if (image.preserveAspect && image.type != ImageType::Sliced) rect = FitAspect(rect, sprite.size);

  switch (image.type) {
    case ImageType::Simple:
      AddImageQuad(*out_, sheetTexture_, map, rect, sprite.uvMin, sprite.uvMax, color);
      break;
    case ImageType::Sliced:
      AddSlicedImage(*out_, sheetTexture_, map, rect, sprite, color);
      break;
    case ImageType::Filled: {
      const FillSettings fill{image.fillMethod, image.fillOrigin, image.fillAmount, image.fillClockwise};
      if (sprite.border != Vec4(0))
        AddFilledSlicedImage(*out_, sheetTexture_, map, rect, sprite, fill, color);
      else
        AddFilledImage(*out_, sheetTexture_, map, rect, sprite.uvMin, sprite.uvMax, fill, color);
      break;
    }
  }
  if (out_->indices.size() != before) ++stats_.graphics;
}

// Lays the text out if needed and appends outline, glyphs and caret in that order, so each later
// part covers the earlier. Colour and alpha are not part of TextSettings, so fading or tinting a
// text does not lay it out again.
void UiRenderer::DrawText(Text& text, const RectLayout& layout, float alpha) {
  Color base = Tinted(text, text.color);
  base.a *= alpha;
  if (base.a <= 0) return;
  const bool caret = std::find(carets_.begin(), carets_.end(), &text) != carets_.end();
  if (text.text.empty()) {
    if (caret) DrawCaret(text, nullptr, layout.rect, ScreenMap::For(layout, scale_), base);
    return;
  }

  const FontSlot& font = FontSlotFor(text.font);
  if (!text.layout) text.layout.reset(new TextLayout());

  TextSettings settings;
  settings.fontSize = static_cast<float>(text.fontSize);
  settings.style = text.fontStyle;
  settings.alignment = text.alignment;
  settings.richText = text.richText;
  settings.lineSpacing = text.lineSpacing;
  settings.wrap = text.horizontalOverflow == HorizontalWrapMode::Wrap;
  settings.truncate = text.verticalOverflow == VerticalWrapMode::Truncate;
  settings.bestFit = text.bestFit;
  settings.minFontSize = static_cast<float>(text.minFontSize);
  settings.rect = layout.rect;
  // Scale 2 with an axis of length 1.5 gives 3 pixels per unit, so a size of 20 asks for a bake of
  // 60.
  settings.pixelsPerUnit = scale_ * glm::length(layout.axisY);
  if (text.layout->Update(text.text, settings, *font.font, *sheet_, text.inlineSprites)) ++stats_.textLayouts;

  const ScreenMap map = ScreenMap::For(layout, scale_);
  if (text.outlineWidth > 0 && text.outlineColor.a > 0) DrawOutline(text, map, font.texture, base.a);
  const uint32_t plain = PackRGBA8(base);
  const uint32_t spriteWhite = PackRGBA8(Color(1, 1, 1, base.a));
  for (const TextQuad& q : text.layout->quads()) {
    uint32_t color = q.sprite ? spriteWhite : plain;
    // A tag's colour replaces the text's colour, including any tint in it, but still takes the
    // combined alpha.
    if (q.tinted) color = PackRGBA8(Color(q.color.r, q.color.g, q.color.b, q.color.a * base.a));
    const Vec2 corners[4] = {map({q.min.x + q.slantBottom, q.min.y}), map({q.max.x + q.slantBottom, q.min.y}),
                             map({q.max.x + q.slantTop, q.max.y}), map({q.min.x + q.slantTop, q.max.y})};
    const Vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
    out_->AddQuad(q.sprite ? sheetTexture_ : font.texture, corners, uvs, color);
  }
  if (caret) DrawCaret(text, text.layout.get(), layout.rect, map, base);
  if (!text.layout->quads().empty()) ++stats_.graphics;
}

void UiRenderer::DrawCaret(const Text& text, const TextLayout* laidOut, const Rect& box, const ScreenMap& map,
                           Color color) {
  // After the last character of the last line, as tall as that line; in an empty field, where the
  // alignment starts the first line.
  const float size = static_cast<float>(text.fontSize);
  // At least 2 units: size 20 would give 1.6 and takes 2, size 50 gives 4.
  const float width = std::max(2.0f, size * 0.08f);
  float x, bottom, top;
  // Lines can be empty even for a text with characters, when truncation dropped them all; the
  // caret then goes where the alignment would start.
  if (laidOut && !laidOut->lines().empty()) {
    const TextLine& line = laidOut->lines().back();
    x = line.left + line.width;
    bottom = line.baseline - line.descent;
    top = line.baseline + line.ascent;
  } else {
    const int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
    x = column == 0 ? box.x : column == 1 ? box.center().x : box.max().x;
    // In the middle row the caret is centred: size 20 about y 100 runs from 90 to 110.
    top = row == 0 ? box.max().y : row == 1 ? box.center().y + size * 0.5f : box.y + size;
    bottom = top - size;
  }
  const Vec2 corners[4] = {map({x, bottom}), map({x + width, bottom}), map({x + width, top}), map({x, top})};
  const Sprite& white = sheet_->Get(SpriteId::White);
  // One point in the middle of the white square serves all four corners, so the quad is one flat
  // colour.
  const Vec2 uv = (white.uvMin + white.uvMax) * 0.5f;
  const Vec2 uvs[4] = {uv, uv, uv, uv};
  out_->AddQuad(sheetTexture_, corners, uvs, PackRGBA8(color));
}

void UiRenderer::DrawOutline(const Text& text, const ScreenMap& map, TextureHandle fontTexture, float alpha) {
  // Every glyph drawn again in the outline colour at eight points around it, all before the glyphs
  // themselves, so a rim never covers a neighbouring letter. Inline sprites keep their own look.
  constexpr float kDiagonal = 0.70710678f;
  // Unit vectors, so a width of 2 puts the diagonal copies at 1.41 by 1.41, as far out as the
  // straight ones.
  constexpr Vec2 kAround[8] = {{1, 0},  {kDiagonal, kDiagonal},   {0, 1},  {-kDiagonal, kDiagonal},
                               {-1, 0}, {-kDiagonal, -kDiagonal}, {0, -1}, {kDiagonal, -kDiagonal}};
  Color rim = text.outlineColor;
  rim.a *= alpha;
  const uint32_t color = PackRGBA8(rim);
  for (const Vec2& direction : kAround) {
    const Vec2 d = direction * text.outlineWidth;
    // Eight copies per glyph quad, and a bold glyph already has two quads, so a bold letter costs
    // sixteen here.
    for (const TextQuad& q : text.layout->quads()) {
      if (q.sprite) continue;
      const Vec2 corners[4] = {map({q.min.x + q.slantBottom + d.x, q.min.y + d.y}),
                               map({q.max.x + q.slantBottom + d.x, q.min.y + d.y}),
                               map({q.max.x + q.slantTop + d.x, q.max.y + d.y}),
                               map({q.min.x + q.slantTop + d.x, q.max.y + d.y})};
      const Vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
      out_->AddQuad(fontTexture, corners, uvs, color);
    }
  }
}

}  // namespace engine::ui
