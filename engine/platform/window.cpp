/*
 * Starts SDL's video subsystem, creates the window and its OpenGL 3.3 core context, and takes them
 * down again in reverse order. Window::open goes through the steps in turn and returns a Window
 * only when the context exists; otherwise it sets a status and a message for the caller to show.
 * The short methods after it use the window_ made there without checking it for null.
 */
#include "engine/platform/window.h"

#include "engine/core/log.h"
#include "engine/render/gpu_device.h"

#include <SDL.h>

namespace engine {

namespace {

void setCoreAttributes() {
    // SDL reads these attributes while creating the window and the context, so they must be set
    // before SDL_CreateWindow. The reset drops values left by earlier calls.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Drawing goes to an off-screen target with its own depth; the window needs colour only.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// What the display offers when it refuses a 3.3 core context: a default context's version.
std::string foundOpenGl(SDL_Window* window) {
    // With the 3.3 core request still in place this would fail again, so the attributes return to
    // SDL's defaults. SDL makes a new context current, which describeCurrentContext needs.
    SDL_GL_ResetAttributes();
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (!ctx)
        return std::string("no OpenGL context at all (") + SDL_GetError() + ")";
    const std::string found = describeCurrentContext(&Window::glProcAddress);
    SDL_GL_DeleteContext(ctx);
    return found;
}

} // namespace

std::unique_ptr<Window> Window::open(const WindowConfig& config, WindowStatus& status, std::string& message) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        status = WindowStatus::NoDisplay;
        message =
            std::string("no display found: run with --headless, or under xvfb-run (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Without a display SDL may fall back to a driver that draws nowhere: the game would run
    // unseen at full speed. Only a driver that shows a window will do.
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL may return a null name, which becomes an empty string here and is reported as "none".
    const std::string chosen = driver ? driver : "";
    if (chosen.empty() || chosen == "offscreen" || chosen == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        status = WindowStatus::NoDisplay;
        message = "no display found: run with --headless, or under xvfb-run (the video driver \"" +
                  (chosen.empty() ? std::string("none") : chosen) + "\" shows no window)";
        return nullptr;
    }
    setCoreAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden)
        flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  config.width, config.height, flags);
    if (!w->window_) {
        // The error text is copied before SDL is called again, and it picks the status: a text
        // mentioning OpenGL gives NoOpenGl, any other gives Failed.
        const std::string why = SDL_GetError();
        status = why.find("OpenGL") != std::string::npos ? WindowStatus::NoOpenGl : WindowStatus::Failed;
        message = status == WindowStatus::NoOpenGl ? "OpenGL is not available on this display: " + why
                                                   : "the window cannot be opened: " + why;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        // Saved first because foundOpenGl makes SDL calls that can replace the error text. On
        // return w is destroyed, and its destructor removes the window and quits the video
        // subsystem.
        const std::string why = SDL_GetError();
        status = WindowStatus::NoOpenGl;
        message = "OpenGL 3.3 core is not available (" + why + "): found " + foundOpenGl(w->window_);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    // True only when vsync was asked for and the driver accepted it. A refusal is no error: the
    // window opens and vsync() reports false.
    w->vsync_ = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!config.vsync)
        SDL_GL_SetSwapInterval(0);
    w->fullscreen_ = config.fullscreen;
    status = WindowStatus::Ok;
    return w;
}

Window::~Window() {
    // The context goes before its window, and is null when open gave up on creating it.
    if (context_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* Window::glProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void Window::setFullscreen(bool on) {
    // Platform::apply calls this on every settings change, so a volume change must not touch the
    // window.
    if (on == fullscreen_)
        return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning(std::string("fullscreen cannot be ") + (on ? "entered" : "left") + ": " +
                     SDL_GetError());
        return;
    }
    // Reached only on success; after a failure the old mode stays recorded and a later call tries
    // again.
    fullscreen_ = on;
}

void Window::size(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}
void Window::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}
std::uint32_t Window::id() const {
    return SDL_GetWindowID(window_);
}
void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

} // namespace engine
