// The script expectation {"expect": {"analytics": NAME}}: a screen view or an event of that
// name was recorded so far in the run.
#ifndef KARVOSSA_NO_SCENE

#include "engine/scene/script_ext.h"
#include "game/services/analytics.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {

engine::script::Outcome expectAnalytics(engine::script::Context& ctx, const engine::Value& e) {
    if (!e["analytics"].isString())
        return engine::script::Outcome::failure("expect analytics needs a name such as \"Main Menu\"");
    const std::string name = e["analytics"].asString();
    const Analytics& a = ctx.engine().subsystem<Analytics>();
    if (a.recorded(name))
        return engine::script::Outcome::success();
    std::string seen;
    for (const AnalyticsEntry& entry : a.entries())
        seen += (seen.empty() ? "\"" : ", \"") + entry.name + "\"";
    return engine::script::Outcome::failure("no analytics entry \"" + name + "\" was recorded (recorded: " +
                                            (seen.empty() ? std::string("none") : seen) + ")");
}

[[maybe_unused]] const bool kRegistered =
    (engine::script::registerExpectation("analytics", expectAnalytics), true);

} // namespace

} // namespace game

#endif
