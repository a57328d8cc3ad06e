// Screenshots: PNG files of the rendered frame. A request names a file; the front end that
// renders (the windowed run) takes the next frame it draws into that file. A run without a
// renderer (headless) has nobody to serve requests, and they fail at once with a reason.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// RGBA rows, top first; the alpha channel is written opaque. False with a reason on failure.
bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string& error);

class ScreenshotRequests final : public Subsystem {
public:
    explicit ScreenshotRequests(Engine&) {}

    enum class State { Pending, Written, Failed };
    struct Request {
        int id;
        std::string path;
        State state;
        std::string error;
    };

    // Whether a renderer takes requests; set by the front end that draws.
    void setServed(bool served) { served_ = served; }
    bool served() const { return served_; }

    // A new request; without a renderer it fails at once.
    int request(const std::string& path);
    const Request* find(int id) const;
    // The requests still waiting, oldest first; the renderer completes them.
    std::vector<Request*> pending();
    void complete(int id, bool ok, const std::string& error = {});

private:
    std::vector<Request> requests_;
    int nextId_ = 1;
    bool served_ = false;
};

} // namespace engine
