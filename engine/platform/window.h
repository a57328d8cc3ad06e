// The game's window on SDL2 with an OpenGL 3.3 core context (vsync when the display offers
// it). Opening it tells apart the two faults a player can fix: no display at all, and a
// display whose OpenGL is too old (the message names what was found). A video driver that
// shows no window (SDL's offscreen and dummy drivers) counts as no display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

enum class WindowStatus { Ok, NoDisplay, NoOpenGl, Failed };

struct WindowConfig {
    std::string title = "Karvossa";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;
};

class Window {
public:
    // Null with a status and a one-line message when the window cannot be made.
    static std::unique_ptr<Window> open(const WindowConfig& config, WindowStatus& status,
                                        std::string& message);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The OpenGL entry point loader of the window's context.
    static void* glProcAddress(const char* name);

    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // Size in window coordinates (what mouse positions use) and in drawable pixels.
    void size(int& width, int& height) const;
    void drawableSize(int& width, int& height) const;
    std::uint32_t id() const;
    bool vsync() const { return vsync_; }
    void swap();

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool vsync_ = false;
};

} // namespace engine
