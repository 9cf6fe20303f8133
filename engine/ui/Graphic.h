// Graphic: a visible UI element with a colour that can catch pointers; Image and
// Text are the two kinds the game uses. The backend reads these as plain data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/draw/SpriteRegistry.h"

namespace engine::ui {

class Graphic : public Component {
  ENGINE_COMPONENT(Graphic)

 public:
  ~Graphic() override;

  Color color = Color::White();
  bool raycastTarget = true;  // catches pointers; false lets them through

  RectTransform* rectTransform() const;
  // The colour with the alpha of the canvas groups above.
  Color effectiveColor() const;
  // Whether the screen pixel lies in this element's box (ignoring what covers it).
  bool ContainsScreenPoint(Vec2 screen) const;

  void Fields(FieldVisitor& v) override;
  // Subclasses that override these call the base: they keep the element listed for hits.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class EventSystem;
  size_t registryIndex_ = static_cast<size_t>(-1);
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  ENGINE_COMPONENT(Image)

 public:
  SpriteId sprite;  // content names it; White when none is given
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;    // the edge or angle the fill starts from, per method
  float fillAmount = 1;  // 0..1 of the image shown when Filled
  bool fillClockwise = true;
  bool preserveAspect = false;

  void Fields(FieldVisitor& v) override;
};

enum class FontStyle { Normal, Bold, Italic, BoldItalic };
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// Built and kept by the UI drawing (engine/ui/draw); the label only owns it.
class TextLayout;
struct TextLayoutDeleter {
  void operator()(TextLayout* layout) const;
};

// A label. With richText the string may carry markup tags, kept here as written.
class Text : public Graphic {
  ENGINE_COMPONENT(Text)

 public:
  std::string text;
  std::string font;  // empty for the default font
  int fontSize = 36;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float lineSpacing = 1;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;  // Wrap breaks lines at the box's width
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;    // Truncate drops lines below the box
  // Best fit: a text too big for the box is drawn at the largest whole size (from fontSize down to
  // minFontSize) at which every line fits the box's width and all the lines its height.
  bool bestFit = false;
  int minFontSize = 10;
  // A rim of this colour around each glyph, drawn under the glyphs, this far out (canvas units);
  // it keeps a label readable over a background of its own colour. 0 draws none.
  Color outlineColor = Color(0, 0, 0, 1);
  float outlineWidth = 0;
  // The label's own numbered sprites: <sprite=N> draws entry N of this list when it has one, so
  // content may number a few icons per label; otherwise N is the sprite sheet's own index.
  std::vector<SpriteId> inlineSprites;

  // The glyphs as last laid out, rebuilt when the string, its settings or the box change.
  std::unique_ptr<TextLayout, TextLayoutDeleter> layout;

  void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui

ENGINE_ENUM_NAMES(engine::ui::ImageType, "Simple", "Sliced", "Filled");
ENGINE_ENUM_NAMES(engine::ui::FillMethod, "Horizontal", "Vertical", "Radial360");
ENGINE_ENUM_NAMES(engine::ui::FontStyle, "Normal", "Bold", "Italic", "BoldItalic");
ENGINE_ENUM_NAMES(engine::ui::HorizontalWrapMode, "Wrap", "Overflow");
ENGINE_ENUM_NAMES(engine::ui::VerticalWrapMode, "Truncate", "Overflow");
ENGINE_ENUM_NAMES(engine::ui::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft",
                  "MiddleCenter", "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
