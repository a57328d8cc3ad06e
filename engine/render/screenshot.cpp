/*
 * Encodes RGBA pixels as a PNG file and keeps the record of screenshot requests. A caller gets an
 * id from request() and polls find() with it, while the renderer collects pending(), draws, and
 * reports back through complete(). A request starts as Pending or Failed, and complete() moves a
 * pending one to its final state. Entries stay in the list afterwards, so an id can be looked up
 * long after its picture was taken.
 */
#include "engine/render/screenshot.h"

#include "engine/core/files.h"
#include "engine/core/log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace engine {

namespace {
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
} // namespace

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string& error) {
    // Four bytes per pixel: a 2 by 2 image must hold exactly 16. The casts come before the product
    // so that it is not computed in int.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "screenshot " + path + ": the image is empty or its size does not match";
        return false;
    }
    std::vector<std::uint8_t> opaque = rgba;
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    std::string bytes;
    if (!stbi_write_png_to_func(appendBytes, &bytes, width, height, 4, opaque.data(), width * 4)) {
        error = "screenshot " + path + ": the PNG could not be encoded";
        return false;
    }
    std::string why;
    if (!writeFileAtomic(path, bytes, &why)) {
        error = "screenshot " + path + " cannot be written: " + why;
        return false;
    }
    return true;
}

// A refused request is stored too, so the caller can read the reason through its id.
int ScreenshotRequests::request(const std::string& path) {
    const int id = nextId_++;
    if (path.empty()) {
        requests_.push_back({id, path, State::Failed, "screenshot: no file name given"});
    } else if (!served_) {
        requests_.push_back({id, path, State::Failed,
                             "screenshot " + path +
                                 ": this run draws nothing (headless); run it in a window, "
                                 "for example under xvfb-run"});
    } else {
        requests_.push_back({id, path, State::Pending, {}});
    }
    if (requests_.back().state == State::Failed)
        Log::error(requests_.back().error);
    return id;
}

const ScreenshotRequests::Request* ScreenshotRequests::find(int id) const {
    for (const Request& r : requests_)
        if (r.id == id)
            return &r;
    return nullptr;
}

// The pointers lead into requests_, so a later request() may invalidate them when the vector
// grows; complete() adds nothing and leaves them usable.
std::vector<ScreenshotRequests::Request*> ScreenshotRequests::pending() {
    std::vector<Request*> out;
    for (Request& r : requests_)
        if (r.state == State::Pending)
            out.push_back(&r);
    return out;
}

void ScreenshotRequests::complete(int id, bool ok, const std::string& error) {
    // Unknown ids and requests already finished fall through unchanged, so a second report cannot
    // overwrite the first result.
    for (Request& r : requests_)
        if (r.id == id && r.state == State::Pending) {
            r.state = ok ? State::Written : State::Failed;
            r.error = error;
            if (ok)
                Log::info("screenshot written to " + r.path);
            else
                Log::error(error);
        }
}

} // namespace engine
