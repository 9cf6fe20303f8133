#include "engine/render/gl/GlShaders.h"

#include <string>

namespace engine {
namespace {

// Shared by every program: the frame's camera, light, fog and sky, one uniform block laid out like
// FrameConstants (std140).
constexpr const char* kHeader = R"(#version 300 es
precision highp float;
precision highp int;
layout(std140) uniform Frame {
  mat4 u_viewProj;
  mat4 u_invViewProj;
  vec4 u_cameraPos;
  vec4 u_sunDir;
  vec4 u_sunColor;
  vec4 u_shadowColor;
  vec4 u_fogColor;
  vec4 u_fogParams;
  vec4 u_verticalFog;
  vec4 u_skyColor;
  vec4 u_horizonColor;
  vec4 u_groundColor;
  vec4 u_skyParams;
  vec4 u_worldAnchor;
  vec4 u_screen;
};
)";

// Fog as a factor, worked out per vertex: the distance and height change slowly across a triangle.
constexpr const char* kFog = R"(
float fogFactor(vec3 worldPos) {
  float f = 0.0;
  float d = distance(worldPos, u_cameraPos.xyz);
  int mode = int(u_fogParams.w + 0.5);
  if (mode == 1) {
    f = clamp((d - u_fogParams.x) / max(u_fogParams.y, 1e-4), 0.0, 1.0);
    if (u_fogParams.z != 1.0) f = pow(f, max(u_fogParams.z, 1e-3));
  } else if (mode == 2) {
    f = 1.0 - exp(-u_fogParams.x * d);
  } else if (mode == 3) {
    float e = u_fogParams.x * d;
    f = 1.0 - exp(-e * e);
  }
  if (u_verticalFog.w > 0.5) {
    float v = clamp((u_verticalFog.x - worldPos.y) / max(u_verticalFog.y, 1e-4), 0.0, 1.0) * u_verticalFog.z;
    f = 1.0 - (1.0 - f) * (1.0 - v);
  }
  return f;
}
)";

// Toon lighting per vertex: the meshes are flat-shaded, so a face's three vertices agree and the
// two bands stay crisp along the faces' edges. Everything after the texture (light, exposure, the
// overlay colour, the pulse, fog) is affine in the texel, so the vertex hands the pixel just a scale
// and an offset: few interpolants keep llvmpipe's triangle set-up cheap, and the pixel does one
// multiply-add.
constexpr const char* kToonVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform vec4 _tint;
uniform float _exposure;
uniform float _alpha;
uniform vec4 _alphaOverride;
uniform float _rampThreshold;
uniform float _rampSoftness;
uniform vec4 _rimColor;
uniform float _rimPower;
uniform vec4 _emission;
uniform float _pulse;
uniform vec4 _pulseColor;
out vec4 v_scale;
out vec3 v_offset;
out vec2 v_uv;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 n = normalize(u_normalMatrix * a_normal);
  float ndl = dot(n, u_sunDir.xyz) * 0.5 + 0.5;
  float soft = max(_rampSoftness, 1e-3);
  float band = smoothstep(_rampThreshold - soft, _rampThreshold + soft, ndl);
  vec4 albedo = a_color * _tint;
  vec3 m = albedo.rgb * mix(u_shadowColor.rgb, u_sunColor.rgb, band) * _exposure;
  vec3 add = _emission.rgb;
  if (_rimColor.a > 0.0) {
    vec3 viewDir = normalize(u_cameraPos.xyz - world.xyz);
    add += _rimColor.rgb * (pow(1.0 - clamp(dot(n, viewDir), 0.0, 1.0), max(_rimPower, 0.01)) * _rimColor.a * band);
  }
  vec3 o = add * _exposure;
  float k = clamp(_alphaOverride.a, 0.0, 1.0);
  m *= 1.0 - k;
  o = mix(o, _alphaOverride.rgb, k);
  if (_pulse > 0.0) {
    float f = clamp(_pulse * _pulseColor.a * (0.5 + 0.5 * sin(u_cameraPos.w * 12.566371)), 0.0, 1.0);
    m *= 1.0 - f;
    o = mix(o, _pulseColor.rgb, f);
  }
  float g = fogFactor(world.xyz);
  v_scale = vec4(m * (1.0 - g), clamp(albedo.a * _alpha, 0.0, 1.0));
  v_offset = mix(o, u_fogColor.rgb, g);
  v_uv = a_uv;
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kToonFragment = R"(
in vec4 v_scale;
in vec3 v_offset;
in vec2 v_uv;
uniform sampler2D _tex;
uniform float u_textured;
out vec4 o_color;
void main() {
  vec4 t = u_textured > 0.5 ? texture(_tex, v_uv) : vec4(1.0);
#ifdef TRANSPARENT
  o_color = vec4(t.rgb * v_scale.rgb + v_offset, v_scale.a * t.a);
#else
  o_color = vec4(t.rgb * v_scale.rgb + v_offset, 1.0);
#endif
}
)";

// The outline shell: the mesh pushed out along its welded normals, drawn with front faces culled.
constexpr const char* kOutlineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec3 a_smoothNormal;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform float _outlineThickness;
uniform vec4 _outlineColor;
out vec3 v_color;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 n = u_normalMatrix * a_smoothNormal;
  float len = length(n);
  world.xyz += (len > 1e-6 ? n / len : vec3(0.0)) * _outlineThickness;
  v_color = mix(_outlineColor.rgb, u_fogColor.rgb, fogFactor(world.xyz));
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kOutlineFragment = R"(
in vec3 v_color;
out vec4 o_color;
void main() {
  o_color = vec4(v_color, 1.0);
}
)";

constexpr const char* kUnlitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform vec4 _tint;
out vec4 v_color;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec4 c = a_color * _tint;
  v_color = vec4(mix(c.rgb, u_fogColor.rgb, fogFactor(world.xyz)), c.a);
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kUnlitFragment = R"(
in vec4 v_color;
out vec4 o_color;
void main() {
  o_color = v_color;
}
)";

// Painted over the whole screen before anything else, in place of a colour clear. A grid of
// kSkyColumns x kSkyRows cells, made from gl_VertexID: each vertex works out its ray's colour and the
// pixels only blend between them.
constexpr const char* kSkyVertex = R"(
out vec3 v_color;
void main() {
  int cell = gl_VertexID / 6;
  int corner = gl_VertexID - cell * 6;
  int dx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  int dy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
  vec2 p = vec2(float(cell % kColumns + dx) / float(kColumns), float(cell / kColumns + dy) / float(kRows)) * 2.0 - 1.0;
  vec4 q = u_invViewProj * vec4(p, 0.0, 1.0);
  vec3 dir = normalize(q.xyz / q.w - u_cameraPos.xyz);
  float h = dir.y - u_skyParams.y;
  float t = clamp(abs(h) / max(u_skyParams.x, 1e-3), 0.0, 1.0);
  if (h >= 0.0 && u_skyParams.z != 1.0) t = pow(t, max(u_skyParams.z, 1e-3));
  t = t * t * (3.0 - 2.0 * t);
  v_color = mix(u_horizonColor.rgb, h >= 0.0 ? u_skyColor.rgb : u_groundColor.rgb, t);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec3 v_color;
out vec4 o_color;
void main() {
  o_color = vec4(v_color, 1.0);
}
)";

// Two crossing sine swells on the plane's grid, phased by the world anchor so the sea streams past
// with the world. Everything but the ripple is worked out here: the pixel only adds its share of
// foam to the fogged sea colour, so the screen's biggest surface stays cheap to fill.
constexpr const char* kWaterVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform float _waveAmplitude;
uniform float _waveLength;
uniform float _waveSpeed;
uniform vec4 _waveDirection;
uniform vec4 _tint;
uniform vec4 _shallowColor;
uniform vec4 _deepColor;
uniform vec4 _foamColor;
out vec4 v_base;
out vec4 v_foam;
out vec3 v_sea;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec2 q = world.xz - u_worldAnchor.xz;
  vec2 d1 = _waveDirection.xz;
  d1 = dot(d1, d1) > 1e-8 ? normalize(d1) : vec2(1.0, 0.0);
  vec2 d2 = normalize(vec2(-d1.y, d1.x) * 0.6 + d1 * 0.8);
  float k = 6.2831853 / max(_waveLength, 0.01);
  float t = u_cameraPos.w * _waveSpeed;
  float p1 = k * (dot(q, d1) - t);
  float p2 = 1.9 * k * (dot(q, d2) - 0.8 * t);
  float h = _waveAmplitude * (0.6 * sin(p1) + 0.4 * sin(p2));
  vec2 slope = _waveAmplitude * (0.6 * k * cos(p1) * d1 + 0.4 * 1.9 * k * cos(p2) * d2);
  world.y += h;
  vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
  // Looking down into the sea shows the shallow colour, a grazing look the deep one.
  float facing = clamp(dot(n, normalize(u_cameraPos.xyz - world.xyz)), 0.0, 1.0);
  vec4 base = mix(_deepColor, _shallowColor, facing) * _tint;
  float band = smoothstep(0.45, 0.55, dot(n, u_sunDir.xyz) * 0.5 + 0.5);
  vec3 lit = base.rgb * mix(0.85, 1.05, band);
  float fog = fogFactor(world.xyz);
  // Foam fades out with distance, before its crests get thinner than the pixels.
  float reach = _foamColor.a * clamp(1.5 - distance(world.xyz, u_cameraPos.xyz) / 40.0, 0.0, 1.0);
  v_base = vec4(mix(lit, u_fogColor.rgb, fog), base.a);
  // Full foam: most of the way to the foam colour (fogged like the sea), and opaque.
  v_foam = reach * vec4(0.8 * (1.0 - fog) * (_foamColor.rgb - lit), 1.0 - base.a);
  // xy: the ripple's drift; z: how far the crest rises into foam, before the ripple.
  float crest = _waveAmplitude > 1e-6 ? h / _waveAmplitude : 0.0;
  v_sea = vec3(q * vec2(0.27, 0.21) + vec2(0.17, -0.11) * u_cameraPos.w, 2.5 * crest - 1.6);
  gl_Position = u_viewProj * world;
}
)";

// Foam on the crests, broken up by a cheap criss-cross ripple that drifts with the sea.
constexpr const char* kWaterFragment = R"(
in vec4 v_base;
in vec4 v_foam;
in vec3 v_sea;
out vec4 o_color;
void main() {
  vec2 r = abs(fract(v_sea.xy) - 0.5);
  float foam = clamp(v_sea.z + 1.2 * (r.x + r.y), 0.0, 1.0);
  o_color = v_base + foam * v_foam;
}
)";

// Camera-facing particle quads and line ribbons, built on the CPU in world space.
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv;
uniform mat4 u_model;
out vec4 v_color;
out vec2 v_uv;
out float v_fog;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_color = a_color;
  v_uv = a_uv;
  v_fog = fogFactor(world.xyz);
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kParticleFragment = R"(
in vec4 v_color;
in vec2 v_uv;
in float v_fog;
uniform sampler2D _mainTex;
uniform float u_textured;
uniform vec4 _tint;
out vec4 o_color;
void main() {
  vec4 c = v_color * _tint;
  if (u_textured > 0.5) c *= texture(_mainTex, v_uv);
  o_color = vec4(mix(c.rgb, u_fogColor.rgb, v_fog), c.a);
}
)";

constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position * u_screen.zw * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kOverlayFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform float u_textured;
out vec4 o_color;
void main() {
  o_color = u_textured > 0.5 ? v_color * texture(u_texture, v_uv) : v_color;
}
)";

const std::string& SkyGrid() {
  static const std::string grid = "const int kColumns = " + std::to_string(kSkyColumns) +
                                  ";\nconst int kRows = " + std::to_string(kSkyRows) + ";\n";
  return grid;
}

// `defines` reach both stages, `fragmentDefines` the fragment stage alone, so programs that differ only
// there share their vertex stage's source and compile it once.
GlProgramSource Make(const char* vertex, const char* fragment, const char* defines = "",
                     const char* fragmentDefines = "") {
  return {std::string(kHeader) + defines + kFog + vertex,
          std::string(kHeader) + defines + fragmentDefines + fragment};
}

}  // namespace

GlProgramSource ProgramSource(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Sky:
      return Make(kSkyVertex, kSkyFragment, SkyGrid().c_str());
    case ProgramKind::Toon:
      return Make(kToonVertex, kToonFragment);
    case ProgramKind::ToonTransparent:
      return Make(kToonVertex, kToonFragment, "", "#define TRANSPARENT 1\n");
    case ProgramKind::Outline:
      return Make(kOutlineVertex, kOutlineFragment);
    case ProgramKind::Unlit:
      return Make(kUnlitVertex, kUnlitFragment);
    case ProgramKind::Water:
      return Make(kWaterVertex, kWaterFragment);
    case ProgramKind::Particle:
      return Make(kParticleVertex, kParticleFragment);
    case ProgramKind::Overlay:
      return Make(kOverlayVertex, kOverlayFragment);
    case ProgramKind::Count:
      break;
  }
  return {};
}

}  // namespace engine
