// MaterialAsset: a material written as a content file, so scenes and prefabs can
// name what their renderers draw with. The Material is made once per engine.
//
//   { "@type": "MaterialAsset", "shader": "Shader Graphs/Toon-v4", "tint": "#FFFFFF",
//     "floats": [ {"name": "_exposure", "value": 1.1} ], "colors": [ {"name": "_outlineColor", "value": "#201810"} ] }
#pragma once

#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/render/Material.h"

namespace engine {

class MaterialAsset : public Asset {
  ENGINE_ASSET(MaterialAsset)

 public:
  struct FloatProperty {
    std::string name;
    float value = 0;
    void Fields(FieldVisitor& v) {
      v("name", name);
      v("value", value);
    }
  };
  struct ColorProperty {
    std::string name;
    Color value;
    void Fields(FieldVisitor& v) {
      v("name", name);
      v("value", value);
    }
  };

  std::string shader = "Shader Graphs/Toon-v4";
  Color tint = Color::White();
  std::string texture;  // "_tex"; empty: plain white
  int renderQueue = -1;  // -1: the shader's
  std::vector<FloatProperty> floats;
  std::vector<ColorProperty> colors;

  void Fields(FieldVisitor& v) override;
  // The material for the current engine, made on first use; null when the shader is unknown.
  Material* Get();

 private:
  Ref<Material> material_;
};

}  // namespace engine
