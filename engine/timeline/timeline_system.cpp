/*
 * Keeps the list of enabled players and ticks the playing ones once per frame, with the delta time
 * their update mode asks for. Players add and remove themselves as they are enabled and disabled.
 * Animation tracks reach their driver through this system.
 */
#include "engine/timeline/timeline_system.h"

#include "engine/timeline/timeline_player.h"

#include <algorithm>

namespace engine {

namespace {
std::function<std::shared_ptr<TimelineAnimationDriver>()>& defaultDriver() {
    // Built on first use, so registration during static initialisation finds it ready.
    static std::function<std::shared_ptr<TimelineAnimationDriver>()> make;
    return make;
}
} // namespace

void TimelineSystem::setDefaultAnimationDriver(std::function<std::shared_ptr<TimelineAnimationDriver>()> make) {
    defaultDriver() = std::move(make);
}

TimelineSystem::TimelineSystem(Engine& engine) : engine_(engine) {
    // The factory runs once per system; replacing it later does not affect existing systems.
    if (defaultDriver())
        driver_ = defaultDriver()();
}

void TimelineSystem::add(TimelinePlayer& p) {
    for (const auto& r : players_)
        if (r.get() == &p)
            return;
    players_.push_back(&p);
}

void TimelineSystem::remove(TimelinePlayer& p) {
    // Also sweeps out references whose player is gone.
    players_.erase(
        std::remove_if(players_.begin(), players_.end(),
                       [&](const Ref<TimelinePlayer>& r) { return r.get() == &p || r.get() == nullptr; }),
        players_.end());
}

void TimelineSystem::afterRoutines() {
    const TimeState& t = engine_.time();
    // Tracks switch objects on and off, which may add or remove players while this runs.
    const auto players = playerCopies_.copyOf(players_);
    for (const auto& r : players) {
        TimelinePlayer* p = r.get();
        // Checked per player, since an earlier one in this loop may have disabled or stopped it.
        if (!p || !p->isActiveAndEnabled() || !p->isPlaying())
            continue;
        switch (p->updateMode) {
        case TimelineUpdateMode::GameTime:
            p->tick(t.deltaTime);
            break;
        case TimelineUpdateMode::UnscaledGameTime:
            p->tick(t.unscaledDeltaTime);
            break;
        case TimelineUpdateMode::Manual:
            break;
        }
    }
}

} // namespace engine
