#include "engine/render/gl/GlShaders.h"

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

constexpr const char* kFog = R"(
vec3 applyFog(vec3 c, vec3 worldPos) {
  float f = 0.0;
  float d = distance(worldPos, u_cameraPos.xyz);
  int mode = int(u_fogParams.w + 0.5);
  if (mode == 1) {
    f = pow(clamp((d - u_fogParams.x) / max(u_fogParams.y, 1e-4), 0.0, 1.0), max(u_fogParams.z, 1e-3));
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
  return mix(c, u_fogColor.rgb, f);
}
)";

constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_smoothNormal;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_worldPos = world.xyz;
  v_normal = u_normalMatrix * a_normal;
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kToonFragment = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D _tex;
uniform vec4 _tint;
uniform float _exposure;
uniform float _alpha;
uniform vec4 _alphaOverride;
uniform float _pulse;
uniform vec4 _pulseColor;
uniform float _rampThreshold;
uniform float _rampSoftness;
uniform vec4 _rimColor;
uniform float _rimPower;
uniform vec4 _emission;
out vec4 o_color;
void main() {
  vec4 albedo = v_color * _tint * texture(_tex, v_uv);
  vec3 n = normalize(v_normal);
  float ndl = dot(n, u_sunDir.xyz) * 0.5 + 0.5;
  float soft = max(_rampSoftness, 1e-3);
  float band = smoothstep(_rampThreshold - soft, _rampThreshold + soft, ndl);
  vec3 light = mix(u_shadowColor.rgb, u_sunColor.rgb, band);
  vec3 viewDir = normalize(u_cameraPos.xyz - v_worldPos);
  float rim = pow(1.0 - clamp(dot(n, viewDir), 0.0, 1.0), max(_rimPower, 0.01)) * _rimColor.a * band;
  vec3 c = albedo.rgb * light + _rimColor.rgb * rim + _emission.rgb;
  c *= _exposure;
  c = mix(c, _alphaOverride.rgb, clamp(_alphaOverride.a, 0.0, 1.0));
  float flash = _pulse * _pulseColor.a * (0.5 + 0.5 * sin(u_cameraPos.w * 12.566371));
  c = mix(c, _pulseColor.rgb, clamp(flash, 0.0, 1.0));
  c = applyFog(c, v_worldPos);
#ifdef TRANSPARENT
  o_color = vec4(c, clamp(albedo.a * _alpha, 0.0, 1.0));
#else
  o_color = vec4(c, 1.0);
#endif
}
)";

// The inverted hull: the mesh pushed out along its welded normals, drawn with front faces culled.
constexpr const char* kOutlineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec3 a_smoothNormal;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform float _outlineThickness;
out vec3 v_worldPos;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 n = u_normalMatrix * a_smoothNormal;
  float len = length(n);
  world.xyz += (len > 1e-6 ? n / len : vec3(0.0)) * _outlineThickness;
  v_worldPos = world.xyz;
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kOutlineFragment = R"(
in vec3 v_worldPos;
uniform vec4 _outlineColor;
out vec4 o_color;
void main() {
  o_color = vec4(applyFog(_outlineColor.rgb, v_worldPos), 1.0);
}
)";

constexpr const char* kUnlitFragment = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform vec4 _tint;
out vec4 o_color;
void main() {
  vec4 c = v_color * _tint;
  o_color = vec4(applyFog(c.rgb, v_worldPos), c.a);
}
)";

constexpr const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 v_ndc;
out vec4 o_color;
void main() {
  vec4 p = u_invViewProj * vec4(v_ndc, 0.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w - u_cameraPos.xyz);
  float len = max(u_skyParams.x, 1e-3);
  float h = dir.y - u_skyParams.y;
  vec3 c;
  if (h >= 0.0) {
    float t = pow(clamp(h / len, 0.0, 1.0), max(u_skyParams.z, 1e-3));
    c = mix(u_horizonColor.rgb, u_skyColor.rgb, smoothstep(0.0, 1.0, t));
  } else {
    c = mix(u_horizonColor.rgb, u_groundColor.rgb, smoothstep(0.0, 1.0, clamp(-h / len, 0.0, 1.0)));
  }
  o_color = vec4(c, 1.0);
}
)";

// Two crossing sine swells on the plane's grid, phased by the world anchor so the sea streams past
// with the world.
constexpr const char* kWaterVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform float _waveAmplitude;
uniform float _waveLength;
uniform float _waveSpeed;
uniform vec4 _waveDirection;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_sea;
out float v_wave;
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
  v_worldPos = world.xyz;
  v_normal = normalize(vec3(-slope.x, 1.0, -slope.y));
  v_sea = q;
  v_wave = _waveAmplitude > 1e-6 ? h / _waveAmplitude : 0.0;
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kWaterFragment = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_sea;
in float v_wave;
uniform vec4 _tint;
uniform vec4 _shallowColor;
uniform vec4 _deepColor;
uniform vec4 _foamColor;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  vec3 viewDir = normalize(u_cameraPos.xyz - v_worldPos);
  float facing = clamp(dot(n, viewDir), 0.0, 1.0);
  vec4 base = mix(_deepColor, _shallowColor, facing) * _tint;
  float band = smoothstep(0.45, 0.55, dot(n, u_sunDir.xyz) * 0.5 + 0.5);
  vec3 c = base.rgb * mix(0.85, 1.05, band);
  float t = u_cameraPos.w;
  float ripple = sin(v_sea.x * 1.7 + t * 1.1) * sin(v_sea.y * 1.3 - t * 0.7);
  float foam = smoothstep(0.75, 0.95, v_wave * 0.5 + 0.5 + 0.12 * ripple) * _foamColor.a;
  c = mix(c, _foamColor.rgb, foam * 0.8);
  o_color = vec4(applyFog(c, v_worldPos), clamp(mix(base.a, 1.0, foam), 0.0, 1.0));
}
)";

// Camera-facing particle quads and line ribbons, built on the CPU in world space.
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv;
uniform mat4 u_model;
out vec3 v_worldPos;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_worldPos = world.xyz;
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_viewProj * world;
}
)";

constexpr const char* kParticleFragment = R"(
in vec3 v_worldPos;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D _mainTex;
uniform vec4 _tint;
out vec4 o_color;
void main() {
  vec4 c = v_color * _tint * texture(_mainTex, v_uv);
  o_color = vec4(applyFog(c.rgb, v_worldPos), c.a);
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
out vec4 o_color;
void main() {
  o_color = v_color * texture(u_texture, v_uv);
}
)";

GlProgramSource Make(const char* vertex, const char* fragment, const char* defines = "") {
  return {std::string(kHeader) + defines + vertex, std::string(kHeader) + defines + kFog + fragment};
}

}  // namespace

GlProgramSource ProgramSource(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Sky:
      return Make(kSkyVertex, kSkyFragment);
    case ProgramKind::Toon:
      return Make(kMeshVertex, kToonFragment);
    case ProgramKind::ToonTransparent:
      return Make(kMeshVertex, kToonFragment, "#define TRANSPARENT 1\n");
    case ProgramKind::Outline:
      return Make(kOutlineVertex, kOutlineFragment);
    case ProgramKind::Unlit:
      return Make(kMeshVertex, kUnlitFragment);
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
