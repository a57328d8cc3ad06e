/*
 * Runs a timeline's clock, play state and signals; what the tracks do to the scene happens in
 * apply() and is undone in release(), both defined with the tracks. Enabling registers the player
 * with the timeline system, whose tick() calls move time_, send the signals passed and then apply
 * the tracks. Signals and tracks can call back into the player, so busy_ is raised around them: a
 * stop() in that span only sets stopPending_, and finishStop() runs once the outer call is
 * through.
 */
#include "engine/timeline/timeline_player.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/timeline/signal_receiver.h"
#include "engine/timeline/timeline_system.h"
#include "engine/timeline/timeline_tracks.h"

#include <algorithm>
#include <cmath>

namespace engine {

TimelinePlayer::TimelinePlayer() = default;
TimelinePlayer::~TimelinePlayer() = default;

// Copies the authored settings, bindings and events only. State, time and captured track values
// stay this player's own, since they describe what it has changed in the scene.
TimelinePlayer& TimelinePlayer::operator=(const TimelinePlayer& other) {
    Behaviour::operator=(other);
    asset = other.asset;
    playOnAwake = other.playOnAwake;
    wrapMode = other.wrapMode;
    updateMode = other.updateMode;
    bindings = other.bindings;
    played = other.played;
    paused = other.paused;
    stopped = other.stopped;
    signalFired = other.signalFired;
    return *this;
}

// Never negative, and 0 without an asset, so setTime() has a valid range to clamp to.
double TimelinePlayer::duration() const {
    return asset.ptr ? std::max(asset.ptr->duration, 0.0) : 0.0;
}

void TimelinePlayer::setAsset(std::shared_ptr<TimelineAsset> timeline) {
    // If this stop is deferred, the old tracks are still undone correctly, because release() works
    // from tracksFor_ and not from asset.
    stop();
    asset.ptr = std::move(timeline);
    asset.path = asset.ptr ? asset.ptr->name : std::string();
    time_ = 0;
}

std::vector<TimelineOutput> TimelinePlayer::outputs() const {
    std::vector<TimelineOutput> out;
    if (!asset.ptr)
        return out;
    for (std::size_t i = 0; i < asset.ptr->tracks.size(); ++i)
        out.push_back({asset.ptr->tracks[i].name, asset.ptr->tracks[i].kind, static_cast<int>(i)});
    return out;
}

void TimelinePlayer::setGenericBinding(const std::string& streamName, GameObject* target) {
    for (TimelineBinding& b : bindings)
        if (b.streamName == streamName) {
            // A null target keeps the entry. During playback the next apply() sees the new target
            // and gives the old object its values back.
            b.target = target;
            return;
        }
    bindings.push_back(TimelineBinding{streamName, target});
}

void TimelinePlayer::setGenericBinding(const std::string& streamName, Component* target) {
    setGenericBinding(streamName, target && target->attached() ? &target->gameObject() : nullptr);
}

void TimelinePlayer::clearGenericBinding(const std::string& streamName) {
    // Removes every entry of that name; otherwise a duplicate further down the list would take
    // over in getGenericBinding().
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [&](const TimelineBinding& b) { return b.streamName == streamName; }),
                   bindings.end());
}

GameObject* TimelinePlayer::getGenericBinding(const std::string& streamName) const {
    for (const TimelineBinding& b : bindings)
        if (b.streamName == streamName)
            return b.target.get();
    return nullptr;
}

// Starts at time_, which setTime() may have moved while stopped. A paused player resumes without a
// played event, and one already playing is left alone.
void TimelinePlayer::play() {
    if (!attached())
        return;
    if (!isActiveAndEnabled()) {
        Log::warning("TimelinePlayer on " + gameObject().path() + ": cannot play while it is disabled");
        return;
    }
    if (!asset.ptr) {
        Log::warning("TimelinePlayer on " + gameObject().path() + ": no timeline to play");
        return;
    }
    if (state_ == TimelineState::Paused) {
        resume();
        return;
    }
    if (state_ == TimelineState::Playing)
        return;
    // Whatever an evaluate() while stopped changed is put back before playback starts.
    ++busy_;
    release();
    --busy_;
    // A stop asked for while the old changes were being undone is dropped, as playback has not
    // begun yet.
    stopPending_ = false;
    state_ = TimelineState::Playing;
    // Makes the first tick() include a signal lying exactly at the start time; play() itself sends
    // none.
    freshStart_ = true;
    jumped_ = false;
    ++busy_;
    // Shows the starting pose at once instead of waiting for the next tick.
    apply(time_, false);
    --busy_;
    // Stopped by its own first apply: listeners get stopped but not played.
    if (stopPending_) {
        finishStop();
        return;
    }
    played.invoke();
}

// Tracks keep what they have applied; nothing is put back until the player stops.
void TimelinePlayer::pause() {
    if (state_ != TimelineState::Playing)
        return;
    state_ = TimelineState::Paused;
    paused.invoke();
}

void TimelinePlayer::resume() {
    if (state_ == TimelineState::Paused)
        state_ = TimelineState::Playing;
}

void TimelinePlayer::stop() {
    if (busy_ > 0) {
        stopPending_ = true;
        return;
    }
    finishStop();
}

void TimelinePlayer::finishStop() {
    stopPending_ = false;
    const bool wasRunning = state_ != TimelineState::Stopped;
    // Stopped with tracks_ set is what evaluate() leaves behind. That is undone too, but without a
    // stopped event.
    if (!wasRunning && !tracks_)
        return;
    state_ = TimelineState::Stopped;
    ++busy_;
    release();
    --busy_;
    stopPending_ = false;
    time_ = 0;
    jumped_ = false;
    // Sent last, when the scene is restored and time is 0, so a listener sees the finished state.
    if (wasRunning)
        stopped.invoke();
}

void TimelinePlayer::setTime(double seconds) {
    // NaN would pass through the clamp and stay in time_.
    if (!std::isfinite(seconds))
        return;
    const double old = time_;
    time_ = std::clamp(seconds, 0.0, duration());
    if (state_ != TimelineState::Stopped) {
        // Several jumps before one tick count as a single jump from the first position: at 2,
        // setTime(5) then setTime(8) leaves jumpedFrom_ at 2.
        if (!jumped_)
            jumpedFrom_ = old;
        jumped_ = true;
    }
}

void TimelinePlayer::evaluate() {
    if (!asset.ptr)
        return;
    ++busy_;
    // At the end this counts as the final frame, so clips that end there still apply.
    apply(time_, time_ >= duration());
    --busy_;
    if (stopPending_)
        finishStop();
}

void TimelinePlayer::tick(double deltaTime) {
    if (state_ != TimelineState::Playing || !asset.ptr)
        return;
    // A negative or non-finite step counts as 0; playback never runs backwards by itself.
    const double dt = std::isfinite(deltaTime) && deltaTime > 0 ? deltaTime : 0.0;
    const double end = duration();
    ++busy_;
    // Normally the start is excluded because the previous tick already included it as its end, so
    // a signal on the boundary is sent once.
    bool includeFrom = freshStart_;
    freshStart_ = false;
    if (jumped_) {
        jumped_ = false;
        // Only a forward jump sends retroactive signals. Both ends are left out: the landing time
        // belongs to the ordinary stretch below, which includes its start for that reason.
        if (time_ > jumpedFrom_)
            sendSignals(jumpedFrom_, time_, false, false, true);
        includeFrom = true;
    }
    const double from = time_;
    double to = from + dt;
    bool finalFrame = false;
    bool stopAtEnd = false;
    if (to >= end) {
        switch (wrapMode) {
        case TimelineWrapMode::None:
            to = end;
            finalFrame = true;
            stopAtEnd = true;
            sendSignals(from, end, includeFrom, true, false);
            break;
        case TimelineWrapMode::Hold:
            to = end;
            finalFrame = true;
            // While holding, the state stays Playing and the last frame is applied on each tick,
            // but the signals at the end are not sent again.
            if (from < end || includeFrom)
                sendSignals(from, end, includeFrom, true, false);
            break;
        case TimelineWrapMode::Loop:
            sendSignals(from, end, includeFrom, true, false);
            // With end 4, from 3.9 and a step of 0.3, this sends (3.9, 4], then [0, 0.2], and
            // continues at 0.2. A zero duration is kept out of fmod, which would return NaN.
            to = end > 0 ? std::fmod(to - end, end) : 0.0;
            if (end > 0)
                sendSignals(0.0, to, true, true, false);
            break;
        }
    } else {
        sendSignals(from, to, includeFrom, true, false);
    }
    // A signal's reaction may have moved the time (a skip); that time wins.
    if (!jumped_) {
        time_ = to;
        apply(to, finalFrame);
    }
    --busy_;
    if (stopAtEnd || stopPending_)
        finishStop();
}

void TimelinePlayer::sendSignals(double from, double to, bool includeFrom, bool includeTo,
                                 bool retroactiveOnly) {
    const TimelineAsset& a = *asset.ptr;
    struct Due {
        double time;
        std::size_t track;
        const TimelineSignal* signal;
    };
    // Due signals are gathered before any is sent, so reactions cannot disturb the walk over the
    // tracks.
    std::vector<Due> due;
    for (std::size_t i = 0; i < a.tracks.size(); ++i) {
        const TimelineTrack& track = a.tracks[i];
        if (track.kind != TimelineTrackKind::Signal || track.muted)
            continue;
        for (const TimelineSignal& s : track.signals) {
            if (retroactiveOnly && !s.retroactive)
                continue;
            const bool afterFrom = includeFrom ? s.time >= from : s.time > from;
            const bool beforeTo = includeTo ? s.time <= to : s.time < to;
            if (afterFrom && beforeTo)
                due.push_back({s.time, i, &s});
        }
    }
    // Orders signals across tracks by time; equal times keep track order, then order within the
    // track.
    std::stable_sort(due.begin(), due.end(), [](const Due& x, const Due& y) { return x.time < y.time; });
    // The asset is kept alive by this copy should a reaction swap it.
    const std::shared_ptr<TimelineAsset> keep = asset.ptr;
    for (const Due& d : due) {
        const std::string name = d.signal->name;
        // The binding is looked up for each signal, so a rebinding done by an earlier reaction
        // already counts.
        if (GameObject* target = getGenericBinding(keep->tracks[d.track].name))
            for (SignalReceiver* r : target->getComponents<SignalReceiver>())
                r->receive(name);
        signalFired.invoke(name);
    }
}

void TimelinePlayer::onEnable() {
    gameObject().engine().subsystem<TimelineSystem>().add(*this);
    if (playOnAwake)
        play();
}

void TimelinePlayer::onDisable() {
    // When a track being applied switches this player off, the stop is deferred and the running
    // tick() or evaluate() completes it.
    stop();
    if (auto* s = gameObject().engine().findSubsystem<TimelineSystem>())
        s->remove(*this);
}

KARVOSSA_REFLECT(TimelinePlayer) {
    // The numbers here and below must match the enumerators' values in the header.
    reflect::Enum<TimelineState>("TimelineState", {{"Stopped", 0}, {"Playing", 1}, {"Paused", 2}});
    reflect::Enum<TimelineWrapMode>("TimelineWrapMode", {{"None", 0}, {"Hold", 1}, {"Loop", 2}});
    reflect::Enum<TimelineUpdateMode>("TimelineUpdateMode",
                                      {{"GameTime", 0}, {"UnscaledGameTime", 1}, {"Manual", 2}});
    reflect::Record<TimelineBinding>("TimelineBinding")
        .field("streamName", &TimelineBinding::streamName)
        .field("target", &TimelineBinding::target);
    reflect::Class<TimelinePlayer>("TimelinePlayer")
        .base<Behaviour>()
        .field("asset", &TimelinePlayer::asset)
        .field("playOnAwake", &TimelinePlayer::playOnAwake)
        .field("wrapMode", &TimelinePlayer::wrapMode)
        .field("updateMode", &TimelinePlayer::updateMode)
        .field("bindings", &TimelinePlayer::bindings)
        .field("played", &TimelinePlayer::played)
        .field("paused", &TimelinePlayer::paused)
        .field("stopped", &TimelinePlayer::stopped)
        .field("signalFired", &TimelinePlayer::signalFired)
        .property("time", &TimelinePlayer::timeSeconds, &TimelinePlayer::setTimeSeconds)
        .property("duration", &TimelinePlayer::durationSeconds)
        .property("state", &TimelinePlayer::state)
        .op("play", &TimelinePlayer::play)
        .op("pause", &TimelinePlayer::pause)
        .op("resume", &TimelinePlayer::resume)
        .op("stop", &TimelinePlayer::stop)
        .op("evaluate", &TimelinePlayer::evaluate);
}

} // namespace engine
