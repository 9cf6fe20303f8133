/*
 * Create tries an ES 3.0 context, then a desktop 3.3 core one, each with its own hidden window,
 * and returns the first that works. The object owns the window, the context and one reference to
 * SDL's video subsystem. Its destructor releases all three.
 */
#include "engine/render/gl/OffscreenGlContext.h"

#include <SDL.h>

#include <cstdlib>

namespace engine {

std::unique_ptr<OffscreenGlContext> OffscreenGlContext::Create(std::string& error, bool useOffscreenDriver) {
  // This must come before the video start-up, which is when SDL picks its driver.
  if (useOffscreenDriver) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // Made only after start-up succeeded, because the destructor always quits the subsystem; from
  // here on each return is balanced.
  std::unique_ptr<OffscreenGlContext> c(new OffscreenGlContext());
  struct Attempt {
    int profile, major, minor;
  };
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
  for (const Attempt& a : attempts) {
    // SDL applies these attributes when it creates the window, so each attempt clears the last
    // one's and sets its own first.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    c->window_ = SDL_CreateWindow("offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!c->window_) {
      error = std::string("SDL window: ") + SDL_GetError();
      continue;
    }
    c->context_ = SDL_GL_CreateContext(c->window_);
    if (c->context_) {
      c->gles_ = a.profile == SDL_GL_CONTEXT_PROFILE_ES;
      return c;
    }
    // This text remains if the next attempt succeeds, so callers should test the returned pointer,
    // not the error.
    error = std::string("GL context: ") + SDL_GetError();
    SDL_DestroyWindow(c->window_);
    c->window_ = nullptr;
  }
  return nullptr;  // the destructor gives the video subsystem back
}

OffscreenGlContext::~OffscreenGlContext() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OffscreenGlContext::MakeCurrent() {
  SDL_GL_MakeCurrent(window_, context_);
}

}  // namespace engine
