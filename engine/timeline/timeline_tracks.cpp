// Applying a timeline's tracks at a time, and putting back what they changed.
#include "engine/timeline/timeline_tracks.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/reflect/registry.h"
#include "engine/timeline/timeline_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using reflect::Kind;

using DrivenField = TimelinePlayer::Tracks::Field;

// The first component of obj whose class has every one of these fields, of these kinds.
Component* componentWith(GameObject& obj, std::initializer_list<std::pair<const char*, Kind>> fields) {
    // Matching by reflected fields lets tracks drive components whose types this module does not
    // know. A field must be readable and writable, and the first match in component order wins.
    for (const auto& c : obj.components()) {
        const reflect::ClassInfo* ci = reflect::Registry::instance().classOf(*c);
        if (!ci)
            continue;
        const bool all = std::all_of(fields.begin(), fields.end(), [&](const auto& f) {
            const reflect::FieldInfo* fi = ci->findField(f.first);
            return fi && fi->get && fi->set && fi->type()->kind == f.second;
        });
        if (all)
            return c.get();
    }
    return nullptr;
}

// Builds a handle to one field and stores its present value as the original to mix with and
// restore. Returns an empty handle when the component is null or the field is missing, of another
// kind or not both readable and writable.
DrivenField drive(Component* c, const char* name, Kind kind) {
    DrivenField d;
    if (!c)
        return d;
    const reflect::ClassInfo* ci = reflect::Registry::instance().classOf(*c);
    const reflect::FieldInfo* fi = ci ? ci->findField(name) : nullptr;
    if (!fi || !fi->get || !fi->set || fi->type()->kind != kind)
        return d;
    // Filled in only after all checks have passed, so a failed lookup leaves no half-built handle.
    d.component = c;
    d.info = fi;
    d.owner = ci->ownerOf(c);
    // Each kind has its own slot for the original; restore() reads the same slot back.
    switch (kind) {
    case Kind::Color:
        fi->get(d.owner, &d.color);
        break;
    case Kind::Float:
        fi->get(d.owner, &d.number);
        break;
    case Kind::Int:
        fi->get(d.owner, &d.integer);
        break;
    case Kind::String:
        fi->get(d.owner, &d.text);
        break;
    default:
        break;
    }
    return d;
}

// The reflected setter receives just an address, so the handle must have been made with the
// matching kind. The same holds for the three setters below. live() is asked before each write
// because the handle is kept across frames.
void setColor(const DrivenField& d, Color v) {
    if (d.live())
        d.info->set(d.owner, &v);
}
void setNumber(const DrivenField& d, float v) {
    if (d.live())
        d.info->set(d.owner, &v);
}
void setInteger(const DrivenField& d, int v) {
    if (d.live())
        d.info->set(d.owner, &v);
}
void setText(const DrivenField& d, const std::string& v) {
    if (d.live())
        d.info->set(d.owner, &v);
}

// Writes back the value that drive() stored, not the last value the track wrote.
void restore(const DrivenField& d) {
    if (!d.live())
        return;
    switch (d.info->type()->kind) {
    case Kind::Color:
        setColor(d, d.color);
        break;
    case Kind::Float:
        setNumber(d, d.number);
        break;
    case Kind::Int:
        setInteger(d, d.integer);
        break;
    case Kind::String:
        setText(d, d.text);
        break;
    default:
        break;
    }
}

// Weighted sums of clip values over the original: where the clips' weights add up to less
// than 1 the original shows through; above 1 the sum is normalised.
struct Mix {
    float weight = 0.0f;
    float number = 0.0f;
    Vec4 color{0.0f};

    void add(float w, float n) {
        weight += w;
        number += w * n;
    }
    void add(float w, const Color& c) {
        weight += w;
        color += w * Vec4(c.r, c.g, c.b, c.a);
    }
    // With original 2 and one clip of value 10 at weight 0.25 the result is 2.5 + 0.75 * 2 = 4.
    // Values 10 and 5 at weight 0.8 each give 12 / 1.6 = 7.5. With no clip added, the original
    // comes back unchanged.
    float over(float original) const {
        if (weight >= 1.0f)
            return number / weight;
        return number + (1.0f - weight) * original;
    }
    Color over(const Color& original) const {
        // Alpha is mixed like the other channels.
        Vec4 v = weight >= 1.0f
                     ? color / weight
                     : color + (1.0f - weight) * Vec4(original.r, original.g, original.b, original.a);
        return {v.x, v.y, v.z, v.w};
    }
};

GameObject* resolvePath(const GameObject& from, const std::string& path) {
    if (path.empty())
        return nullptr;
    // Children of the player's object take precedence over a scene path of the same name.
    if (GameObject* child = from.findChild(path))
        return child;
    return from.engine().findByPath(path);
}

bool clipActive(const TimelineClip& c, double t, bool finalFrame) {
    // The end is exclusive, so of clips 0..4 and 4..6 only the second is active at 4. On the final
    // frame the end counts, or a clip reaching the timeline's end would drop out just as the last
    // frame is shown.
    return c.start <= t && (t < c.end() || (finalFrame && t <= c.end()));
}

} // namespace

namespace {

// Undoes one track. It touches only what the state says the track has changed, so a track that
// never applied anything leaves its target alone. The engine may be null, which skips the
// animation driver and the time scale.
void releaseTrack(const TimelineTrack& track, TimelinePlayer::Tracks::Track& st, Engine* engine) {
    GameObject* target = st.target.get();
    switch (track.kind) {
    case TimelineTrackKind::Animation:
        if (st.animating && target && engine)
            if (auto* system = engine->findSubsystem<TimelineSystem>(); system && system->animationDriver())
                system->animationDriver()->release(*target);
        st.animating = false;
        break;
    case TimelineTrackKind::Activation:
        // Without a capture, originalActive holds no real value and the track never switched the
        // object.
        if (!target || !st.captured)
            break;
        switch (track.postPlayback) {
        case ActivationPostPlayback::LeaveAsIs:
            break;
        case ActivationPostPlayback::Active:
            target->setActive(true);
            break;
        case ActivationPostPlayback::Inactive:
            target->setActive(false);
            break;
        case ActivationPostPlayback::Revert:
            target->setActive(st.originalActive);
            break;
        }
        break;
    case TimelineTrackKind::Camera:
        // Cleared only if this track set an override, so a brain steered by something else is not
        // disturbed.
        if (st.cameraOverride && st.brain.get())
            st.brain->clearOverride();
        st.cameraOverride = false;
        break;
    case TimelineTrackKind::TimeDilation:
        if (st.dilating && engine)
            engine->time().timeScale = st.originalTimeScale;
        st.dilating = false;
        break;
    // Light, fader, emission and text tracks restore their captured fields. Transform and
    // navigation tracks fill no fields, so the object stays where it was moved and an agent keeps
    // its destination.
    default:
        for (const DrivenField& d : st.fields)
            restore(d);
        break;
    }
}

using TrackState = TimelinePlayer::Tracks::Track;

// What applying one track at a time sees: the player's object (for messages and the paths of
// clips, which are relative to it), the engine and the time.
struct TrackContext {
    GameObject& player;
    Engine& engine;
    double t;
    bool finalFrame;
    bool active(const TimelineClip& c) const { return clipActive(c, t, finalFrame); }
};

void applyAnimation(const TrackContext& at, const TimelineTrack& track, TrackState& st, GameObject* target) {
    if (!target)
        return;
    std::vector<TimelineAnimationSample> samples;
    for (const TimelineClip& c : track.clips) {
        if (!at.active(c))
            continue;
        const auto* a = std::get_if<AnimationClipData>(&c.data);
        if (!a)
            continue;
        // Time inside the animation: for a clip with start 2, clipIn 0.5 and speed 2, timeline
        // time 3 gives 0.5 + 1 * 2 = 2.5.
        samples.push_back({a->clip, a->clipIn + (at.t - c.start) * a->speed, c.weightAt(at.t)});
    }
    // Between clips the driver is neither sampled nor released; release comes with a stop or a
    // rebinding.
    if (samples.empty())
        return;
    auto* system = at.engine.findSubsystem<TimelineSystem>();
    TimelineAnimationDriver* driver = system ? system->animationDriver() : nullptr;
    if (!driver) {
        // Warns once per track state, since this runs on every update.
        if (!st.warned)
            Log::warning("TimelinePlayer on " + at.player.path() + ": track \"" + track.name +
                         "\": no animation driver, the animation is not applied");
        st.warned = true;
        return;
    }
    // Tells apply() that a rebinding must release this target first.
    st.captured = true;
    st.animating = true;
    driver->sample(*target, samples);
}

void applyActivation(const TrackContext& at, const TimelineTrack& track, TrackState& st, GameObject* target) {
    if (!target)
        return;
    // The original is read once, before the first switch; a later read would return the track's
    // own value.
    if (!st.captured) {
        st.captured = true;
        st.originalActive = target->activeSelf();
    }
    bool on = false;
    for (const TimelineClip& c : track.clips)
        on = on || at.active(c);
    // Switching may run enable and disable callbacks, even the player's own, so it is done only on
    // a change.
    if (target->activeSelf() != on)
        target->setActive(on);
}

void applyTransform(const TrackContext& at, const TimelineTrack& track, TrackState&, GameObject* target) {
    if (!target || track.keys.empty())
        return;
    const auto& keys = track.keys;
    // Finds the first key at or after the time; this relies on keys sorted by time. For keys at 1
    // and 3 and time 2.5, hi is 1 and u is 0.75.
    std::size_t hi = 0;
    while (hi < keys.size() && keys[hi].time < at.t)
        ++hi;
    const TransformKey& b = keys[std::min(hi, keys.size() - 1)];
    // Before the first key or after the last, a and b are the same key, so that key's pose is
    // held.
    const TransformKey& a = keys[hi == 0 ? 0 : hi - 1];
    const double span = b.time - a.time;
    // A zero span would divide by zero; u = 1 then takes b directly.
    const float u = span > 0 ? static_cast<float>(std::clamp((at.t - a.time) / span, 0.0, 1.0)) : 1.0f;
    const Vec3 p = lerp(a.position, b.position, u);
    Transform& tr = target->transform();
    if (track.localSpace)
        tr.setLocalPosition(p);
    else
        tr.setPosition(p);
    // Unless both keys carry a rotation, the object keeps the one it has.
    if (a.hasRotation && b.hasRotation) {
        const Quat q = slerp(euler(a.rotation), euler(b.rotation), u);
        if (track.localSpace)
            tr.setLocalRotation(q);
        else
            tr.setRotation(q);
    }
}

void applyCamera(const TrackContext& at, const TimelineTrack& track, TrackState& st, GameObject* target) {
    CameraBrain* brain = target ? target->getComponent<CameraBrain>() : nullptr;
    // The bound object can get a different brain without being rebound; the old brain must then
    // lose the override.
    if (st.brain.get() && st.brain.get() != brain && st.cameraOverride)
        st.brain->clearOverride();
    st.brain = brain;
    if (!brain)
        return;
    // One cached camera per clip, at the clip's index.
    st.clipCameras.resize(track.clips.size());
    const TimelineClip* first = nullptr;
    const TimelineClip* second = nullptr;
    std::size_t firstIndex = 0;
    std::size_t secondIndex = 0;
    for (std::size_t k = 0; k < track.clips.size(); ++k) {
        if (!at.active(track.clips[k]))
            continue;
        // Shifts along so that the loop ends with the last two active clips in list order: second
        // is the incoming shot, first the outgoing one. With three overlapping, the earliest
        // listed is ignored.
        first = second;
        firstIndex = secondIndex;
        second = &track.clips[k];
        secondIndex = k;
    }
    auto cameraOf = [&](std::size_t k) -> VirtualCamera* {
        // An empty entry is looked up again each time, so a camera that appears later is still
        // found.
        if (!st.clipCameras[k].get()) {
            const auto* data = std::get_if<CameraClipData>(&track.clips[k].data);
            GameObject* obj = data ? resolvePath(at.player, data->camera) : nullptr;
            st.clipCameras[k] = obj ? obj->getComponent<VirtualCamera>() : nullptr;
        }
        return st.clipCameras[k].get();
    };
    VirtualCamera* to = second ? cameraOf(secondIndex) : nullptr;
    // In a gap, or when the incoming camera cannot be found, the brain goes back to its own
    // choice.
    if (!to) {
        if (st.cameraOverride)
            brain->clearOverride();
        st.cameraOverride = false;
        return;
    }
    VirtualCamera* fromCam = first ? cameraOf(firstIndex) : nullptr;
    // The incoming clip's weight alone sets the blend between the two shots.
    brain->setOverride(to, fromCam, second->weightAt(at.t));
    st.cameraOverride = true;
    st.captured = true;
}

void applyLight(const TrackContext& at, const TimelineTrack& track, TrackState& st, GameObject* target) {
    if (!target)
        return;
    if (!st.captured) {
        st.captured = true;
        // Any component with float intensity and range counts as a light; colour and bounce are
        // optional.
        Component* c = componentWith(*target, {{"intensity", Kind::Float}, {"range", Kind::Float}});
        if (!c)
            Log::warning("TimelinePlayer on " + at.player.path() + ": light track \"" + track.name +
                         "\": " + target->path() + " has no light (intensity, range)");
        // This order is what the indices 0 to 3 below rely on. A field the component lacks becomes
        // an empty handle, and its writes do nothing.
        st.fields = {drive(c, "color", Kind::Color), drive(c, "intensity", Kind::Float),
                     drive(c, "bounceIntensity", Kind::Float), drive(c, "range", Kind::Float)};
    }
    Mix color, intensity, bounce, range;
    for (const TimelineClip& c : track.clips) {
        const auto* d = std::get_if<LightControlClipData>(&c.data);
        if (!d || !at.active(c))
            continue;
        const float w = c.weightAt(at.t);
        color.add(w, d->color);
        intensity.add(w, d->intensity);
        bounce.add(w, d->bounceIntensity);
        range.add(w, d->range);
    }
    // Written on every apply, even with no active clip, which is how the light returns to its
    // original values between clips. Changes made to these fields elsewhere are overwritten while
    // the track runs.
    setColor(st.fields[0], color.over(st.fields[0].color));
    setNumber(st.fields[1], intensity.over(st.fields[1].number));
    setNumber(st.fields[2], bounce.over(st.fields[2].number));
    setNumber(st.fields[3], range.over(st.fields[3].number));
}

// Calls setDestination (or SetDestination) with a position on the first component that has it.
bool sendDestination(GameObject& target, Vec3 destination) {
    for (const auto& comp : target.components()) {
        const reflect::ClassInfo* ci = reflect::Registry::instance().classOf(*comp);
        if (!ci)
            continue;
        for (const char* opName : {"setDestination", "SetDestination"})
            for (const reflect::OpInfo* op : ci->findOps(opName))
                if (op->arg && op->arg()->kind == Kind::Vec3) {
                    op->call(ci->ownerOf(comp.get()), &destination);
                    return true;
                }
    }
    return false;
}

void applyNavAgent(const TrackContext& at, const TimelineTrack& track, TrackState& st, GameObject* target) {
    for (std::size_t k = 0; k < track.clips.size(); ++k) {
        const bool active = at.active(track.clips[k]);
        // Acts on the step from inactive to active, not on each frame inside the clip.
        const bool entered = active && !st.wasActive[k];
        st.wasActive[k] = active;
        // destinationSet lasts as long as the track state, so a clip sends its destination at most
        // once per playback, even when the timeline loops.
        if (!entered || st.destinationSet[k] || !target)
            continue;
        const auto* d = std::get_if<NavAgentClipData>(&track.clips[k].data);
        if (!d)
            continue;
        // Set before the lookup, so a missing destination is reported once and not tried again.
        st.destinationSet[k] = 1;
        Vec3 destination = d->destinationPosition;
        // A named object takes precedence over the fixed position.
        if (!d->destination.empty()) {
            GameObject* goal = resolvePath(at.player, d->destination);
            if (!goal) {
                Log::warning("TimelinePlayer on " + at.player.path() + ": track \"" + track.name +
                             "\": no destination object " + d->destination);
                continue;
            }
            // Read once at clip entry; the agent is not redirected if the goal moves afterwards.
            destination = goal->transform().position();
        }
        const bool sent = sendDestination(*target, destination);
        if (!sent)
            Log::warning("TimelinePlayer on " + at.player.path() + ": track \"" + track.name +
                         "\": " + target->path() + " has no navigation agent (setDestination)");
    }
}

void applyScreenFader(const TrackContext& at, const TimelineTrack& track, TrackState& st,
                      GameObject* target) {
    if (!target)
        return;
    if (!st.captured) {
        st.captured = true;
        // Drives the first component with a colour field, whatever its type.
        st.fields = {drive(componentWith(*target, {{"color", Kind::Color}}), "color", Kind::Color)};
    }
    Mix color;
    for (const TimelineClip& c : track.clips)
        if (const auto* d = std::get_if<ScreenFaderClipData>(&c.data); d && at.active(c))
            color.add(c.weightAt(at.t), d->color);
    // Outside the clips this writes the original colour back.
    setColor(st.fields[0], color.over(st.fields[0].color));
}

void applyMaterialEmission(const TrackContext& at, const TimelineTrack& track, TrackState& st,
                           GameObject* target) {
    if (!target)
        return;
    Component* c = componentWith(*target, {{"emissionColor", Kind::Color}});
    if (!st.captured) {
        st.captured = true;
        // Slot 0 is the colour that is driven; slot 1 is only read, to match clips against the
        // component's material index.
        st.fields = {drive(c, "emissionColor", Kind::Color), drive(c, "materialIndex", Kind::Int)};
    }
    Mix color;
    for (const TimelineClip& clip : track.clips) {
        const auto* d = std::get_if<MaterialEmissionClipData>(&clip.data);
        if (!d || !at.active(clip))
            continue;
        // A component without a material index accepts every clip.
        if (d->materialIndicesMustMatch && st.fields[1].live() && st.fields[1].integer != d->materialIndex)
            continue;
        // Intensity scales red, green and blue but not alpha: (0.5, 1, 0) at intensity 2 becomes
        // (1, 2, 0). Negative intensity counts as 0.
        const float k = std::max(d->intensity, 0.0f);
        color.add(clip.weightAt(at.t), Color(d->color.r * k, d->color.g * k, d->color.b * k, d->color.a));
    }
    setColor(st.fields[0], color.over(st.fields[0].color));
}

void applyTextSwitcher(const TrackContext& at, const TimelineTrack& track, TrackState& st,
                       GameObject* target) {
    if (!target)
        return;
    if (!st.captured) {
        st.captured = true;
        Component* c = componentWith(*target, {{"text", Kind::String}});
        st.fields = {drive(c, "text", Kind::String), drive(c, "color", Kind::Color),
                     drive(c, "fontSize", Kind::Int)};
    }
    Mix color;
    // Text and font size cannot be blended, so they come from the clip with the highest weight,
    // while colour is mixed over all active clips.
    const TextSwitcherClipData* strongest = nullptr;
    // Below any valid weight, so a clip still at weight 0 at the start of its ease-in can be
    // chosen.
    float best = -1.0f;
    for (const TimelineClip& c : track.clips) {
        const auto* d = std::get_if<TextSwitcherClipData>(&c.data);
        if (!d || !at.active(c))
            continue;
        const float w = c.weightAt(at.t);
        color.add(w, d->color);
        // On equal weights the clip listed first wins.
        if (w > best) {
            best = w;
            strongest = d;
        }
    }
    setText(st.fields[0], strongest ? strongest->text : st.fields[0].text);
    setColor(st.fields[1], color.over(st.fields[1].color));
    setInteger(st.fields[2], strongest ? strongest->fontSize : st.fields[2].integer);
}

// Acts on the engine's global time scale, so it works without a bound object.
void applyTimeDilation(const TrackContext& at, const TimelineTrack& track, TrackState& st,
                       GameObject*) {
    Mix scale;
    for (const TimelineClip& c : track.clips)
        if (const auto* d = std::get_if<TimeDilationClipData>(&c.data); d && at.active(c))
            scale.add(c.weightAt(at.t), d->timeScale);
    float& timeScale = at.engine.time().timeScale;
    if (scale.weight > 0.0f) {
        // The original is taken when dilation begins, not when playback begins, so a time scale
        // set elsewhere between clips is respected.
        if (!st.dilating) {
            st.dilating = true;
            st.originalTimeScale = timeScale;
        }
        // With original 1 and a clip of 0.2 at weight 0.5 the scale is 0.1 + 0.5 = 0.6. Mixing
        // always starts from the stored original, so the effect does not build up over frames.
        timeScale = std::max(scale.over(st.originalTimeScale), 0.0f);
    } else if (st.dilating) {
        st.dilating = false;
        timeScale = st.originalTimeScale;
    }
}

// A new track kind needs a case here, and one in releaseTrack() if restoring fields does not undo
// it.
void applyTrack(const TrackContext& at, const TimelineTrack& track, TrackState& st, GameObject* target) {
    switch (track.kind) {
    case TimelineTrackKind::Animation:
        return applyAnimation(at, track, st, target);
    case TimelineTrackKind::Activation:
        return applyActivation(at, track, st, target);
    case TimelineTrackKind::Transform:
        return applyTransform(at, track, st, target);
    case TimelineTrackKind::Signal:
        return; // signals are sent by the player as its time passes them
    case TimelineTrackKind::Camera:
        return applyCamera(at, track, st, target);
    case TimelineTrackKind::LightControl:
        return applyLight(at, track, st, target);
    case TimelineTrackKind::NavAgentControl:
        return applyNavAgent(at, track, st, target);
    case TimelineTrackKind::ScreenFader:
        return applyScreenFader(at, track, st, target);
    case TimelineTrackKind::MaterialEmission:
        return applyMaterialEmission(at, track, st, target);
    case TimelineTrackKind::TextSwitcher:
        return applyTextSwitcher(at, track, st, target);
    case TimelineTrackKind::TimeDilation:
        return applyTimeDilation(at, track, st, target);
    }
}

} // namespace

void TimelinePlayer::apply(double t, bool finalFrame) {
    if (!asset.ptr)
        return;
    // Track state is created on the first apply and belongs to one asset. If the asset was
    // swapped, the old one's changes are undone before new originals are captured.
    if (!tracks_ || tracksFor_ != asset.ptr) {
        if (tracks_)
            release();
        tracks_ = std::make_shared<Tracks>();
        tracksFor_ = asset.ptr;
        tracks_->tracks.resize(asset.ptr->tracks.size());
    }
    // These copies keep the asset and state alive when a callback releases or replaces them in the
    // middle of the loop.
    const std::shared_ptr<TimelineAsset> keep = tracksFor_;
    const std::shared_ptr<Tracks> state = tracks_;
    const TrackContext at{gameObject(), gameObject().engine(), t, finalFrame};
    for (std::size_t i = 0; i < keep->tracks.size(); ++i) {
        if (tracks_ != state)
            return; // released by a callback of the previous track
        const TimelineTrack& track = keep->tracks[i];
        if (track.muted)
            continue;
        Tracks::Track& st = state->tracks[i];
        // Looked up on every apply, so binding changes take effect during playback.
        GameObject* target = getGenericBinding(track.name);
        if (st.target.get() != target && st.captured) {
            // Rebound while playing: the old object gets back what the track changed.
            releaseTrack(track, st, &at.engine);
            // A fresh state makes the track capture the new target's originals.
            st = Tracks::Track{};
        }
        st.target = target;
        // Sized before the track runs, because the navigation track indexes both by clip; on later
        // calls the flags keep their values.
        st.wasActive.resize(track.clips.size(), 0);
        st.destinationSet.resize(track.clips.size(), 0);
        applyTrack(at, track, st, target);
    }
}

void TimelinePlayer::release() {
    // A repeated call finds nothing left and returns.
    if (!tracks_ || !tracksFor_)
        return;
    // Putting things back switches objects on and off; the tracks are detached from the player
    // first so nothing that runs meanwhile sees them half undone.
    const std::shared_ptr<Tracks> tracks = std::move(tracks_);
    const std::shared_ptr<TimelineAsset> a = std::move(tracksFor_);
    Engine* engine = attached() ? &gameObject().engine() : nullptr;
    // State and asset tracks are paired by index; checking both sizes keeps the pairing within
    // bounds.
    for (std::size_t i = 0; i < tracks->tracks.size() && i < a->tracks.size(); ++i)
        releaseTrack(a->tracks[i], tracks->tracks[i], engine);
}

} // namespace engine
