// The script step {"screenshot": "file.png"}: the next frame drawn goes to that PNG (relative
// names are taken from the script's folder); the steps after it wait until it is written.
#include "engine/render/screenshot.h"

#ifndef KARVOSSA_NO_SCENE
#include "engine/scene/script_ext.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

const bool registered = [] {
    auto check = [](const Value& step) -> std::string {
        const Value& value = step["screenshot"];
        if (!value.isString() || value.asString().empty())
            return "screenshot needs a PNG file name, found " + value.dump();
        return {};
    };
    script::registerStep(
        "screenshot",
        [](script::Context& ctx, const Value& step) {
            const Value& value = step["screenshot"];
            if (!value.isString() || value.asString().empty())
                return script::Outcome::failure("screenshot needs a PNG file name, found " + value.dump());
            ScreenshotRequests& shots = ctx.engine().subsystem<ScreenshotRequests>();
            const int id = shots.request(ctx.resolveFile(value.asString()));
            const auto* r = shots.find(id);
            if (!r || r->state == ScreenshotRequests::State::Failed)
                return script::Outcome::failure(r ? r->error : "screenshot request lost");
            script::Outcome out;
            Engine* engine = &ctx.engine();
            out.done = [engine, id] {
                const auto* req = engine->subsystem<ScreenshotRequests>().find(id);
                return !req || req->state != ScreenshotRequests::State::Pending;
            };
            return out;
        },
        check);
    return true;
}();

} // namespace

// Referenced by the renderer so that linking it keeps this file.
bool screenshotStepRegistered() {
    return registered;
}

} // namespace engine
#else
namespace engine {
bool screenshotStepRegistered() {
    return false;
}
} // namespace engine
#endif
