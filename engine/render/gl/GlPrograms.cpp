// How the GL backend gets its programs: from the program cache in the save folder when the driver keeps
// program binaries and the cache was made by this driver for these sources, else compiled (each distinct
// source once) and linked, and the cache then written anew for the next launch.
#include <SDL.h>

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/render/gl/GlShaders.h"
#include "engine/render/gl/ProgramBinaryFile.h"

namespace engine {
namespace {

namespace pbf = program_binary_file;

// Gives the word used for a kind in log lines. Count is no real program and falls through to the
// question mark, and with no default label a compiler that checks enum switches can point out a
// kind added later.
const char* ProgramName(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Sky:
      return "sky";
    case ProgramKind::Toon:
      return "toon";
    case ProgramKind::ToonTransparent:
      return "toon transparent";
    case ProgramKind::Outline:
      return "outline";
    case ProgramKind::Unlit:
      return "unlit";
    case ProgramKind::Water:
      return "water";
    case ProgramKind::Particle:
      return "particle";
    case ProgramKind::Overlay:
      return "overlay";
    case ProgramKind::Count:
      break;
  }
  return "?";
}

// The binary entry points: core in ES 3.0 and GL 4.1, an extension before; a driver may offer them and
// still keep no binary format.
struct BinaryFunctions {
  PFNGLGETPROGRAMBINARYPROC getProgramBinary = nullptr;
  PFNGLPROGRAMBINARYPROC programBinary = nullptr;
  PFNGLPROGRAMPARAMETERIPROC programParameteri = nullptr;
  // True once both binary entry points were found and the driver reports at least one binary
  // format. The functions alone are not enough.
  bool usable = false;
};

// Needs a current GL context, since SDL looks the functions up for that context and the format
// count is asked of its driver.
BinaryFunctions LoadBinaryFunctions(const GlFunctions& gl) {
  BinaryFunctions f;
  f.getProgramBinary =
      reinterpret_cast<PFNGLGETPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glGetProgramBinary"));
  f.programBinary = reinterpret_cast<PFNGLPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glProgramBinary"));
  f.programParameteri =
      reinterpret_cast<PFNGLPROGRAMPARAMETERIPROC>(SDL_GL_GetProcAddress("glProgramParameteri"));
  // Starts at zero so that a skipped or rejected query reads as no formats, which leaves usable
  // false.
  GLint formats = 0;
  if (f.getProgramBinary && f.programBinary) gl.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  gl.GetError();  // a context without the query only flags it
  f.usable = formats > 0;
  return f;
}

// glGetString can return null, and building a std::string from null is undefined, so null becomes
// empty text here.
std::string GlString(const GlFunctions& gl, GLenum name) {
  const auto* s = reinterpret_cast<const char*>(gl.GetString(name));
  return s ? s : "";
}

// What a cache must have been made for: this driver, and these sources as this context compiles them.
std::string CacheKey(const GlFunctions& gl) {
  // The hash of nothing is the starting value; each call below takes the previous result as its
  // seed, so order counts as well as content.
  uint64_t hash = pbf::Fnv1a(std::string_view());
  for (size_t k = 0; k < size_t(ProgramKind::Count); ++k) {
    const GlProgramSource src = ProgramSource(ProgramKind(k));
    hash = pbf::Fnv1a(AdaptShaderSource(src.vertex, gl.es), hash);
    // The zero byte marks where one text ends. Without it, "ab" then "c" would hash the same as
    // "a" then "bc". The explicit length of 1 is needed because a view made from the bare literal
    // would stop at the zero and be empty.
    hash = pbf::Fnv1a(std::string_view("\0", 1), hash);
    hash = pbf::Fnv1a(AdaptShaderSource(src.fragment, gl.es), hash);
    hash = pbf::Fnv1a(std::string_view("\0", 1), hash);
  }
  char sources[32];
  // Sixteen hex digits and the terminator take 17 of the 32 bytes.
  std::snprintf(sources, sizeof sources, "%016llx", static_cast<unsigned long long>(hash));
  return GlString(gl, GL_VENDOR) + "\n" + GlString(gl, GL_RENDERER) + "\n" + GlString(gl, GL_VERSION) + "\n" +
         sources;
}

}  // namespace

// Goes through the kinds in order, taking each from the cache or else compiling it, and stops at
// the first that cannot be built. A false return means at least one kind has no program.
bool GlRenderBackend::BuildPrograms() {
  programsFromCache_ = programsLinked_ = 0;
  // An empty path turns caching off: usable stays false, so nothing is read, hinted or written,
  // and no message about it is logged.
  const BinaryFunctions binary = programCachePath_.empty() ? BinaryFunctions{} : LoadBinaryFunctions(gl_);
  const std::string key = binary.usable ? CacheKey(gl_) : std::string();
  std::vector<ProgramBinary> cached;
  if (!programCachePath_.empty() && !binary.usable) {
    LogInfo("GL renderer: the driver keeps no program binaries; the programs are compiled every launch");
  } else if (binary.usable) {
    std::vector<uint8_t> bytes;
    bool missing = false;
    std::string error;
    // Read has to run first because it sets missing. A file that is not there yet is normal, so it
    // skips both the decoding and the warning and leaves the list empty; a file that cannot be
    // read or decoded is reported.
    if ((!pbf::Read(programCachePath_, bytes, missing, error) && !missing) ||
        (!missing && !pbf::Decode(bytes, key, uint32_t(ProgramKind::Count), cached, error)))
      LogWarning("GL program cache '" + programCachePath_ + "': " + error + "; compiling the programs");
  }

  // Shared by every CompileAndLink call below, so two programs with the same shader text get one
  // shader object.
  std::vector<CompiledShader> compiled;
  bool built = true;
  for (size_t k = 0; k < size_t(ProgramKind::Count) && built; ++k) {
    const auto kind = ProgramKind(k);
    GLuint id = 0;
    for (const ProgramBinary& b : cached) {
      if (b.program != k) continue;
      id = gl_.CreateProgram();
      binary.programBinary(id, b.format, b.data.data(), GLsizei(b.data.size()));
      GLint ok = 0;
      gl_.GetProgramiv(id, GL_LINK_STATUS, &ok);
      gl_.GetError();  // a format the driver no longer takes is an error besides the failed link
      if (!ok) {
        LogWarning("GL program cache '" + programCachePath_ + "': the driver refused the " +
                   ProgramName(kind) + " program's binary; compiling the programs");
        gl_.DeleteProgram(id);
        id = 0;
        // This destroys the entry b refers to and ends the validity of the loop's iterator, so the
        // break below must follow without touching either. Kinds already loaded keep their
        // programs; this one and the later ones are compiled.
        cached.clear();  // one refusal says the rest will not do either
      }
      break;
    }
    if (id) {
      ++programsFromCache_;
    } else {
      // Reached when the cache had no entry for the kind or its binary was refused. The hint
      // function is passed on only if the binaries can be fetched afterwards.
      id = CompileAndLink(kind, compiled, binary.usable ? binary.programParameteri : nullptr);
      if (id) ++programsLinked_;
    }
    built = id != 0;
    if (built) SetUpProgram(kind, id);
  }
  // Also runs after a failure. A shader still attached to a program is only marked here, and GL
  // frees it when that program is deleted.
  for (const CompiledShader& c : compiled) gl_.DeleteShader(c.id);
  // With every program taken from the cache the file already serves, so it is not rewritten.
  if (!built || !binary.usable || programsLinked_ == 0) return built;

  // Something was compiled: the next launch takes every program from a cache written now.
  std::vector<ProgramBinary> out;
  // Programs that came from the cache are read back too, because the new file replaces the old one
  // whole.
  for (size_t k = 0; k < size_t(ProgramKind::Count); ++k) {
    GLint length = 0;
    gl_.GetProgramiv(programs_[k].id, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) continue;
    ProgramBinary b;
    b.program = uint32_t(k);
    b.data.resize(size_t(length));
    GLsizei written = 0;
    GLenum format = 0;
    binary.getProgramBinary(programs_[k].id, length, &written, &format, b.data.data());
    if (written <= 0) continue;
    // The driver may write fewer bytes than it announced; only those written belong in the file.
    b.data.resize(size_t(written));
    b.format = format;
    out.push_back(std::move(b));
  }
  // Takes off an error flag the retrieval may have raised, which the check at the end of Init
  // would otherwise read as failed set-up.
  gl_.GetError();
  std::string error;
  if (!out.empty() && !pbf::WriteAtomically(programCachePath_, pbf::Encode(key, out), error))
    LogWarning("GL program cache: " + error + "; the programs will be compiled again next launch");
  return true;
}

// Returns a shader owned by the compiled list, or 0 after logging the driver's message. Callers
// must not delete the result, as other programs may attach it and BuildPrograms deletes the whole
// list.
GLuint GlRenderBackend::CompileShader(ProgramKind kind, GLenum type, const std::string& esSource,
                                      std::vector<CompiledShader>& compiled) {
  std::string text = AdaptShaderSource(esSource, gl_.es);
  // Compares the adapted text in full, together with the stage, so a match is exact.
  for (const CompiledShader& c : compiled)
    if (c.type == type && c.source == text) return c.id;
  const char* p = text.c_str();
  GLuint s = gl_.CreateShader(type);
  gl_.ShaderSource(s, 1, &p, nullptr);
  gl_.CompileShader(s);
  ++shaderCompiles_;
  GLint ok = 0;
  gl_.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled so that it reads as empty text if the driver writes nothing; a longer message is
    // cut to fit.
    char log[2048] = {};
    gl_.GetShaderInfoLog(s, sizeof(log), nullptr, log);
    LogError(std::string("GL renderer: the ") + ProgramName(kind) +
             (type == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader does not compile: " + log);
    gl_.DeleteShader(s);
    return 0;
  }
  // GL copied the source in ShaderSource, so the text can be moved away now. A shader that failed
  // never gets into the list.
  compiled.push_back({type, std::move(text), s});
  return s;
}

GLuint GlRenderBackend::CompileAndLink(ProgramKind kind, std::vector<CompiledShader>& compiled,
                                       PFNGLPROGRAMPARAMETERIPROC retrievable) {
  const GlProgramSource src = ProgramSource(kind);
  const GLuint vs = CompileShader(kind, GL_VERTEX_SHADER, src.vertex, compiled);
  // A failed vertex shader makes fs zero as well, so the one test below covers both stages.
  const GLuint fs = vs ? CompileShader(kind, GL_FRAGMENT_SHADER, src.fragment, compiled) : 0;
  if (!fs) return 0;
  const GLuint id = gl_.CreateProgram();
  gl_.AttachShader(id, vs);
  gl_.AttachShader(id, fs);
  // The hint takes effect at the next link, so it has to come before LinkProgram.
  if (retrievable) retrievable(id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  gl_.LinkProgram(id);
  GLint ok = 0;
  gl_.GetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl_.GetProgramInfoLog(id, sizeof(log), nullptr, log);
    LogError(std::string("GL renderer: the ") + ProgramName(kind) + " program does not link: " + log);
    gl_.DeleteProgram(id);
    return 0;
  }
  return id;
}

// Fills in the kind's entry for both linked and cached programs. Uniforms are appended to the
// entry's list, so a kind is to be set up once.
void GlRenderBackend::SetUpProgram(ProgramKind kind, GLuint id) {
  Program& p = programs_[size_t(kind)];
  p.id = id;
  // A location is -1 when the program does not use the uniform, and the drawing code tests for
  // that before it uploads.
  p.model = gl_.GetUniformLocation(id, "u_model");
  p.normalMatrix = gl_.GetUniformLocation(id, "u_normalMatrix");
  p.textured = gl_.GetUniformLocation(id, "u_textured");
  // Linking and loading a binary both reset block bindings, so the binding is made here for either
  // route.
  if (GLuint block = gl_.GetUniformBlockIndex(id, "Frame"); block != GL_INVALID_INDEX)
    gl_.UniformBlockBinding(id, block, kFrameBinding);

  // Every "_name" uniform is the material property of that name.
  const char* defaultsName = ProgramShaderName(kind);
  const Shader* defaults = defaultsName ? Shader::Find(defaultsName) : nullptr;
  // Uniform1i writes to the program in use, so it must be this one before the samplers are set.
  gl_.UseProgram(id);
  GLint count = 0;
  gl_.GetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[128] = {};
    GLint size = 0;
    GLenum type = 0;
    gl_.GetActiveUniform(id, GLuint(i), sizeof(name), nullptr, &size, &type, name);
    const GLint location = gl_.GetUniformLocation(id, name);
    // Members of a uniform block are listed as active too but have no location; their values come
    // from the buffer.
    if (location < 0) continue;
    if (type == GL_SAMPLER_2D) {
      // Every 2D sampler reads texture unit 0, the unit DeviceBeginFrame makes active.
      gl_.Uniform1i(location, 0);
      continue;
    }
    if (name[0] != '_' || (type != GL_FLOAT && type != GL_FLOAT_VEC4)) continue;
    const int property = Shader::PropertyToID(name);
    const ShaderProperty* sp = defaults ? defaults->FindProperty(property) : nullptr;
    // The last field is the value used when neither material nor globals set the property: the
    // shader's declared default, or zeros if there is none.
    p.uniforms.push_back({property, location, type == GL_FLOAT, sp ? sp->defaultValue : Vec4(0)});
  }
  gl_.UseProgram(0);
}

}  // namespace engine
