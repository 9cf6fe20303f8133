// UiRenderer: builds, once a frame, the 2D list of everything the screen canvases show — images, fills,
// text with its markup and inline sprites — in draw order, for the render backend to draw over the scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/WorldDrawList.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/draw/Font.h"
#include "engine/ui/draw/SpriteSheet.h"

namespace engine::ui {

class Canvas;
class Graphic;
struct ScreenMap;
class TextLayout;
class Image;
class Text;

// Canvases are drawn by sorting order (ties in hierarchy order), each element after its parent and
// before its children; inactive objects and disabled graphics are skipped, and a canvas group's alpha
// fades everything below it. World-space canvases are built the same way in canvas units and handed, in
// world units, to the render world (RenderWorld::worldUi), which the backend draws in the 3D scene.
class UiRenderer final : public EngineModule {
 public:
  static UiRenderer& Current() { return Engine::Current().Module<UiRenderer>(); }

  // Makes a backend texture from RGBA8 texels, first row first (v = 0).
  using TextureCreator = std::function<TextureHandle(int width, int height, const uint8_t* rgba)>;
  // Creates the UI's textures (sprite sheet, fonts) through `create` now, and fonts loaded later as they
  // load. Call again after the backend is replaced or its context lost. Until then every texture is
  // kNoTexture, which draws white.
  void SetTextureCreator(TextureCreator create);

  static constexpr const char* kDefaultFontFile = "DejaVuSans-Bold.ttf";
  // The system's usual font folders.
  static std::vector<std::string> DefaultFontFolders();
  // Where fonts not yet loaded are looked for. A Text names a font by file name, with or without ".ttf";
  // an empty name is the default font.
  void SetFontFolders(std::vector<std::string> folders);

  // Rebuilds the list from the canvases as they are now. Runs in the Render phase; call it directly
  // when drawing outside the frame loop.
  void Build();
  const DrawList2D& drawList() const { return list_; }

  const SpriteSheet& sprites() const { return *sheet_; }
  TextureHandle spriteTexture() const { return sheetTexture_; }
  // The font a Text with this font name is drawn with (loaded on first use), and its atlas texture.
  const Font& FontNamed(const std::string& name) { return *FontSlotFor(name).font; }
  TextureHandle FontTexture(const std::string& name) { return FontSlotFor(name).texture; }

  struct Stats {
    int canvases = 0;     // drawn in the last build
    int graphics = 0;     // images and texts that added triangles
    int textLayouts = 0;  // texts laid out again in the last build
  };
  const Stats& stats() const { return stats_; }

  UiRenderer();
  void OnPhase(FramePhase phase) override;

 private:
  struct FontSlot {
    std::string name;
    std::shared_ptr<const Font> font;
    TextureHandle texture = kNoTexture;
  };
  struct Tint {
    const Graphic* target;
    Color multiply;
  };
  struct Drawable {
    Component* graphic;
    bool text;
  };
  // What the walk does with a component of one dynamic type, found once per type.
  enum class UiRole : uint8_t { None, Rect, Selectable, InputField, Group, Image, Text };
  struct RoleOfType {
    const std::type_info* type;
    UiRole role;
  };
  UiRole RoleOf(const Component& c);

  FontSlot& FontSlotFor(const std::string& name);
  TextureHandle Upload(const UiImage& image) const;
  void AppendWorld(WorldDrawList& world, const Canvas& canvas, Vec2 canvasMin);
  void Walk(GameObject& object, const RectLayout& parentLayout, float parentAlpha, bool isCanvasRoot);
  void DrawImage(const Image& image, const RectLayout& layout, float alpha);
  void DrawText(Text& text, const RectLayout& layout, float alpha);
  // After the last character `laidOut` placed, or where typing starts when it is null.
  void DrawCaret(const Text& text, const TextLayout* laidOut, const Rect& box, const ScreenMap& map, Color color);
  void DrawOutline(const Text& text, const ScreenMap& map, TextureHandle fontTexture, float alpha);
  Color Tinted(const Graphic& g, Color c) const;
  // Paints the sheet again when sprites were registered after it was painted.
  void RefreshSheet();

  DrawList2D list_;
  DrawList2D worldScratch_;     // one world canvas at a time, in canvas units
  DrawList2D* out_ = &list_;  // where the walk draws
  Stats stats_;
  std::shared_ptr<const SpriteSheet> sheet_;
  TextureHandle sheetTexture_ = kNoTexture;
  TextureCreator create_;
  std::vector<std::string> fontFolders_;
  std::vector<FontSlot> fonts_;

  // Per build, reused.
  std::vector<Canvas*> canvases_, worldCanvases_;
  std::vector<Tint> tints_;
  std::vector<const Text*> carets_;  // the labels of focused text fields whose caret is on now
  std::vector<Drawable> drawables_;
  // Grows by one entry per component class ever met; a few dozen at most.
  std::vector<RoleOfType> roles_;
  float scale_ = 1;
};

}  // namespace engine::ui
