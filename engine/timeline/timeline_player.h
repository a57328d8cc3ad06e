// The cut-scene player: plays a timeline asset on its scene object, binding each track by its
// stream name to a scene object (authored bindings, or set from code before or during play).
//
// play() starts from the beginning (or resumes after pause()); the time advances on game time
// after routines and every track is applied at it. Setting the time moves the play position:
// the tracks take the new time on the next update, and signals jumped over are not sent
// (retroactive ones excepted). At the end the wrap mode stops the player (None), holds the
// last frame (Hold) or starts over (Loop). stop() ends playback at time 0 and puts back what
// the tracks changed (per activation track's post-playback; lights, texts, faders, emission
// and time scale to their values from before; the camera brain to its priorities). A player
// that is disabled or switched off stops.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/reflect/asset_ref.h"
#include "engine/timeline/timeline_asset.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

enum class TimelineState { Stopped, Playing, Paused };
enum class TimelineWrapMode { None, Hold, Loop };
enum class TimelineUpdateMode { GameTime, UnscaledGameTime, Manual };

struct TimelineBinding {
    std::string streamName;
    Ref<GameObject> target;
};

// A track as a binding target: its stream name and kind, in asset order.
struct TimelineOutput {
    std::string streamName;
    TimelineTrackKind kind;
    int track; // index in the asset's tracks
};

class TimelinePlayer : public Behaviour {
public:
    AssetRef<TimelineAsset> asset;
    bool playOnAwake = false; // play whenever the player is enabled
    TimelineWrapMode wrapMode = TimelineWrapMode::None;
    TimelineUpdateMode updateMode = TimelineUpdateMode::GameTime;
    std::vector<TimelineBinding> bindings;
    Event played;
    Event paused;
    Event stopped;
    // Every signal sent, with its name (after the bound receivers got it).
    EventT<std::string> signalFired;

    void play();
    void pause();
    void resume();
    void stop();
    // Applies the tracks at the current time now (no signals).
    void evaluate();

    double time() const { return time_; }
    void setTime(double seconds); // clamped to 0..duration
    double duration() const;
    // The same in float seconds, for scene files and scripts.
    float timeSeconds() const { return static_cast<float>(time_); }
    void setTimeSeconds(float s) { setTime(s); }
    float durationSeconds() const { return static_cast<float>(duration()); }
    TimelineState state() const { return state_; }
    bool isPlaying() const { return state_ == TimelineState::Playing; }

    void setAsset(std::shared_ptr<TimelineAsset> timeline);
    std::vector<TimelineOutput> outputs() const;
    // Binds every track of this stream name (a component binds its object).
    void setGenericBinding(const std::string& streamName, GameObject* target);
    void setGenericBinding(const std::string& streamName, Component* target);
    void clearGenericBinding(const std::string& streamName);
    GameObject* getGenericBinding(const std::string& streamName) const;

    // Advances playback by deltaTime seconds; the timeline system calls it once per frame.
    void tick(double deltaTime);

    void onEnable() override;
    void onDisable() override;

    TimelinePlayer();
    ~TimelinePlayer() override;
    TimelinePlayer& operator=(const TimelinePlayer& other);

    // Runtime of the tracks (what they changed, to put it back); defined with the tracks.
    struct Tracks;

private:
    void apply(double t, bool finalFrame);
    void sendSignals(double from, double to, bool includeFrom, bool includeTo, bool retroactiveOnly);
    void release();
    void finishStop();

    TimelineState state_ = TimelineState::Stopped;
    double time_ = 0;
    bool jumped_ = false;
    double jumpedFrom_ = 0;
    bool freshStart_ = false;
    int busy_ = 0; // inside apply(): stops asked for by the tracks wait until it returns
    bool stopPending_ = false;
    // Shared so that a track's callbacks that stop or restart the player never pull the
    // state from under the track being applied.
    std::shared_ptr<Tracks> tracks_;
    std::shared_ptr<TimelineAsset> tracksFor_;
};

} // namespace engine
