/*
 * Turns timeline JSON into a finished TimelineAsset. loadTimeline() and loadTimelineFile() work
 * out a path and an asset name, and parseTimeline() then walks the text from the root through each
 * track to its clips, signals or keys. One Reader goes along the whole way with the file label and
 * the error text. Parsers return false at the first error, which passes up until the caller gets a
 * null pointer, so a half-read asset is never handed out. Sorting and blending wait until all
 * tracks are in.
 */
#include "engine/timeline/timeline_loader.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>

namespace engine {

namespace {

using json = nlohmann::json;

// Long enough for any cut-scene; beyond it a value is a typo.
constexpr double kMaxTime = 3600.0;

// Stream output drops trailing zeros, so a limit reads as 3600 in a message where std::to_string
// would give 3600.000000.
std::string numberText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Numbers of a cut-scene are strict: outside their range is an error, since a time or a
// weight out of range is a typo that would play wrongly.
class Reader : public json_util::FieldReader {
public:
    using FieldReader::FieldReader;

    // Missing keeps the default unless required; outside lo..hi is refused.
    bool number(const json& obj, const char* key, const std::string& path, double& out, double lo, double hi,
                bool required = false) {
        auto it = obj.find(key);
        const std::string field = join(path, key);
        if (it == obj.end())
            return required ? fail(field, "missing") : true;
        if (!it->is_number())
            return fail(field, "expected a number");
        const double v = it->get<double>();
        // Both limits are allowed values. The finite test is needed besides them because a NaN
        // compares false with either limit and would slip through.
        if (!std::isfinite(v) || v < lo || v > hi)
            return fail(field, numberText(v) + " is outside " + numberText(lo) + ".." + numberText(hi));
        // `out` is written only here, so a missing or refused value leaves the caller's default as
        // it was.
        out = v;
        return true;
    }
    bool number(const json& obj, const char* key, const std::string& path, float& out, double lo, double hi) {
        // Starts from the current value, so that a missing key hands the default back unchanged; a
        // float survives the trip through double exactly.
        double d = out;
        if (!number(obj, key, path, d, lo, hi))
            return false;
        out = static_cast<float>(d);
        return true;
    }
    bool integer(const json& obj, const char* key, const std::string& path, int& out, int lo, int hi) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        // The JSON type decides, not the value: 2.0 is stored as a floating-point number and is
        // refused, even though it is whole.
        if (!it->is_number_integer())
            return fail(join(path, key), "expected a whole number");
        // The range is checked as a double before the cast, so a number too big for int, such as
        // 5000000000, fails on the upper limit and never reaches the conversion.
        double d = out;
        if (!number(obj, key, path, d, lo, hi))
            return false;
        out = static_cast<int>(d);
        return true;
    }
};

struct KindName {
    const char* name;
    TimelineTrackKind kind;
};

// Spellings are matched exactly, case included, and have to agree with timelineTrackKindName().
// The order here matters only for the list in the error about an unknown type.
constexpr KindName kKinds[] = {
    {"animation", TimelineTrackKind::Animation},
    {"activation", TimelineTrackKind::Activation},
    {"transform", TimelineTrackKind::Transform},
    {"signal", TimelineTrackKind::Signal},
    {"camera", TimelineTrackKind::Camera},
    {"light", TimelineTrackKind::LightControl},
    {"navAgent", TimelineTrackKind::NavAgentControl},
    {"screenFader", TimelineTrackKind::ScreenFader},
    {"materialEmission", TimelineTrackKind::MaterialEmission},
    {"textSwitcher", TimelineTrackKind::TextSwitcher},
    {"timeDilation", TimelineTrackKind::TimeDilation},
};

// The data of each kind of clip, after the timing every clip has.
bool parseAnimationClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    // The timing keys are listed too, although parseClip() has already read them, as otherwise
    // they would count as unknown here. The same holds for the other clip parsers.
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut", "clip", "clipIn", "speed"});
    // Starts with the defaults of the struct, which stay for keys left out: no speed means 1. The
    // clip gets the data only once all of it has been read.
    AnimationClipData d;
    if (!r.string(obj, "clip", path, d.clip, true) ||
        !r.number(obj, "clipIn", path, d.clipIn, 0.0, kMaxTime) ||
        !r.number(obj, "speed", path, d.speed, 1e-3, 100.0))
        return false;
    clip.data = d;
    return true;
}

bool parseActivationClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut"});
    // There is nothing to read, yet this has to be set: a new clip holds the variant's first type,
    // AnimationClipData, which would not fit the track.
    clip.data = ActivationClipData{};
    return true;
}

bool parseCameraClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut", "camera"});
    CameraClipData d;
    // Only the presence and form of the path matter here; whether such a camera exists in a scene
    // is not looked up while loading.
    if (!r.string(obj, "camera", path, d.camera, true))
        return false;
    clip.data = d;
    return true;
}

bool parseLightClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(
        obj, path,
        {"start", "duration", "easeIn", "easeOut", "color", "intensity", "bounceIntensity", "range"});
    LightControlClipData d;
    // All four are optional. The three numbers can't be negative, and 0 is accepted for each.
    if (!r.color(obj, "color", path, d.color) || !r.number(obj, "intensity", path, d.intensity, 0.0, 1e6) ||
        !r.number(obj, "bounceIntensity", path, d.bounceIntensity, 0.0, 1e6) ||
        !r.number(obj, "range", path, d.range, 0.0, 1e6))
        return false;
    clip.data = d;
    return true;
}

bool parseNavAgentClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut", "destination"});
    NavAgentClipData d;
    auto it = obj.find("destination");
    if (it == obj.end())
        return r.fail(Reader::join(path, "destination"), "missing (an object path or [x, y, z])");
    // The JSON type picks the form: a string fills `destination`, while a list fills
    // `destinationPosition` and leaves `destination` empty, which marks the position as the one to
    // use.
    if (it->is_string()) {
        if (!r.string(obj, "destination", path, d.destination, true))
            return false;
    } else if (!r.vec3(obj, "destination", path, d.destinationPosition)) {
        return false;
    }
    clip.data = d;
    return true;
}

bool parseScreenFaderClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut", "color"});
    ScreenFaderClipData d;
    if (!r.color(obj, "color", path, d.color))
        return false;
    clip.data = d;
    return true;
}

bool parseMaterialEmissionClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path,
                  {"start", "duration", "easeIn", "easeOut", "color", "intensity", "materialIndex",
                   "materialIndicesMustMatch"});
    MaterialEmissionClipData d;
    if (!r.color(obj, "color", path, d.color) || !r.number(obj, "intensity", path, d.intensity, 0.0, 1e6) ||
        !r.integer(obj, "materialIndex", path, d.materialIndex, 0, 255) ||
        !r.boolean(obj, "materialIndicesMustMatch", path, d.materialIndicesMustMatch))
        return false;
    clip.data = d;
    return true;
}

bool parseTextSwitcherClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut", "text", "color", "fontSize"});
    TextSwitcherClipData d;
    // The text may be left out, which gives an empty string.
    if (!r.string(obj, "text", path, d.text, false) || !r.color(obj, "color", path, d.color) ||
        !r.integer(obj, "fontSize", path, d.fontSize, 1, 1000))
        return false;
    clip.data = d;
    return true;
}

bool parseTimeDilationClip(Reader& r, const json& obj, const std::string& path, TimelineClip& clip) {
    r.unknownKeys(obj, path, {"start", "duration", "easeIn", "easeOut", "timeScale"});
    TimeDilationClipData d;
    // Unlike an animation clip's speed, which must be at least 0.001, a time scale of 0 is
    // allowed.
    if (!r.number(obj, "timeScale", path, d.timeScale, 0.0, 100.0))
        return false;
    clip.data = d;
    return true;
}

bool parseClip(Reader& r, const json& obj, const std::string& path, TimelineTrackKind kind,
               TimelineClip& clip) {
    if (!obj.is_object())
        return r.fail(path, "expected an object");
    // The duration has to be given even though the struct has a default of 1, and a clip of zero
    // length is refused.
    if (!r.number(obj, "start", path, clip.start, 0.0, kMaxTime) ||
        !r.number(obj, "duration", path, clip.duration, 1e-6, kMaxTime, true) ||
        !r.number(obj, "easeIn", path, clip.easeIn, 0.0, kMaxTime) ||
        !r.number(obj, "easeOut", path, clip.easeOut, 0.0, kMaxTime))
        return false;
    // This is a warning and not an error because weightAt() copes by taking the lower ramp. A 2 s
    // clip with easeIn 1.5 and easeOut 1 peaks at 0.8, at t = 1.2, if no neighbour widens its
    // fades. The small tolerance absorbs rounding in the sum.
    if (clip.easeIn + clip.easeOut > clip.duration + 1e-9)
        r.warn(path, "easeIn and easeOut together are longer than the clip; the fades overlap");
    switch (kind) {
    case TimelineTrackKind::Animation:
        return parseAnimationClip(r, obj, path, clip);
    case TimelineTrackKind::Activation:
        return parseActivationClip(r, obj, path, clip);
    case TimelineTrackKind::Camera:
        return parseCameraClip(r, obj, path, clip);
    case TimelineTrackKind::LightControl:
        return parseLightClip(r, obj, path, clip);
    case TimelineTrackKind::NavAgentControl:
        return parseNavAgentClip(r, obj, path, clip);
    case TimelineTrackKind::ScreenFader:
        return parseScreenFaderClip(r, obj, path, clip);
    case TimelineTrackKind::MaterialEmission:
        return parseMaterialEmissionClip(r, obj, path, clip);
    case TimelineTrackKind::TextSwitcher:
        return parseTextSwitcherClip(r, obj, path, clip);
    case TimelineTrackKind::TimeDilation:
        return parseTimeDilationClip(r, obj, path, clip);
    // parseTrack() sends these two kinds to their own parsers, so they get here only if that
    // routing changes.
    case TimelineTrackKind::Transform:
    case TimelineTrackKind::Signal:
        break;
    }
    return r.fail(path, "this track kind has no clips");
}

bool parseSignals(Reader& r, const json& obj, const std::string& path, TimelineTrack& track) {
    r.unknownKeys(obj, path, {"type", "name", "muted", "signals"});
    auto it = obj.find("signals");
    // The list must be there, but it may be empty; a transform track's list of keys may not.
    if (it == obj.end() || !it->is_array())
        return r.fail(path + ".signals", "expected a list of signals");
    for (std::size_t i = 0; i < it->size(); ++i) {
        // Builds the place named in messages, such as tracks[2].signals[0].
        const std::string p = path + ".signals[" + std::to_string(i) + "]";
        const json& s = (*it)[i];
        if (!s.is_object())
            return r.fail(p, "expected an object");
        r.unknownKeys(s, p, {"time", "signal", "retroactive"});
        TimelineSignal signal;
        if (!r.number(s, "time", p, signal.time, 0.0, kMaxTime, true) ||
            !r.string(s, "signal", p, signal.name, true) ||
            !r.boolean(s, "retroactive", p, signal.retroactive))
            return false;
        track.signals.push_back(std::move(signal));
    }
    return true;
}

bool parseTransformKeys(Reader& r, const json& obj, const std::string& path, TimelineTrack& track) {
    r.unknownKeys(obj, path, {"type", "name", "muted", "keys", "space"});
    std::string space = "world";
    if (!r.string(obj, "space", path, space, false))
        return false;
    if (space != "world" && space != "local")
        return r.fail(path + ".space", "unknown space \"" + space + "\" (world, local)");
    // Set from the checked text, so leaving `space` out means world space.
    track.localSpace = space == "local";
    auto it = obj.find("keys");
    if (it == obj.end() || !it->is_array() || it->empty())
        return r.fail(path + ".keys", "expected a non-empty list of keys");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const std::string p = path + ".keys[" + std::to_string(i) + "]";
        const json& k = (*it)[i];
        if (!k.is_object())
            return r.fail(p, "expected an object");
        r.unknownKeys(k, p, {"time", "position", "rotation"});
        TransformKey key;
        // Asked for separately because the vec3() call below is the same for position and rotation
        // and so can't say that one of them is required.
        if (!k.contains("position"))
            return r.fail(p + ".position", "missing");
        if (!r.number(k, "time", p, key.time, 0.0, kMaxTime, true) ||
            !r.vec3(k, "position", p, key.position) || !r.vec3(k, "rotation", p, key.rotation))
            return false;
        // Remembered apart from the value, since a rotation left out and one written as [0, 0, 0]
        // both end up as zeros.
        key.hasRotation = k.contains("rotation");
        track.keys.push_back(key);
    }
    return true;
}

bool parsePostPlayback(Reader& r, const json& obj, const std::string& path, TimelineTrack& track) {
    // Doubles as the default: if the key is absent, the text stays as it is and the first branch
    // below takes it.
    std::string post = "leaveAsIs";
    if (!r.string(obj, "postPlayback", path, post, false))
        return false;
    if (post == "leaveAsIs")
        track.postPlayback = ActivationPostPlayback::LeaveAsIs;
    else if (post == "active")
        track.postPlayback = ActivationPostPlayback::Active;
    else if (post == "inactive")
        track.postPlayback = ActivationPostPlayback::Inactive;
    else if (post == "revert")
        track.postPlayback = ActivationPostPlayback::Revert;
    else
        return r.fail(path + ".postPlayback",
                      "unknown value \"" + post + "\" (leaveAsIs, active, inactive, revert)");
    return true;
}

// A track of clips: activation, animation, camera and the control tracks.
bool parseClips(Reader& r, const json& obj, const std::string& path, TimelineTrack& track) {
    // Only an activation track has postPlayback among its known keys; on another clip track it is
    // treated like any unknown key and its value is not read.
    if (track.kind == TimelineTrackKind::Activation) {
        r.unknownKeys(obj, path, {"type", "name", "muted", "clips", "postPlayback"});
        if (!parsePostPlayback(r, obj, path, track))
            return false;
    } else {
        r.unknownKeys(obj, path, {"type", "name", "muted", "clips"});
    }
    auto it = obj.find("clips");
    if (it == obj.end() || !it->is_array())
        return r.fail(path + ".clips", "expected a list of clips");
    for (std::size_t i = 0; i < it->size(); ++i) {
        // A new clip for each turn, so that no timing or data carries over from the one before.
        TimelineClip clip;
        if (!parseClip(r, (*it)[i], path + ".clips[" + std::to_string(i) + "]", track.kind, clip))
            return false;
        track.clips.push_back(std::move(clip));
    }
    return true;
}

bool parseTrack(Reader& r, const json& obj, const std::string& path, TimelineTrack& track) {
    if (!obj.is_object())
        return r.fail(path, "expected an object");
    std::string type;
    // Read first because the type chooses the parser for everything else in the track.
    if (!r.string(obj, "type", path, type, true))
        return false;
    const KindName* kind = nullptr;
    for (const KindName& k : kKinds)
        if (type == k.name)
            kind = &k;
    if (!kind) {
        std::string list;
        for (const KindName& k : kKinds)
            list += (list.empty() ? "" : ", ") + std::string(k.name);
        return r.fail(path + ".type", "unknown track type \"" + type + "\" (" + list + ")");
    }
    track.kind = kind->kind;
    // The type serves as the name until the file gives one. Two unnamed animation tracks are thus
    // both called "animation", and bindings can't tell them apart by name.
    track.name = type;
    if (!r.string(obj, "name", path, track.name, false) || !r.boolean(obj, "muted", path, track.muted))
        return false;
    if (track.kind == TimelineTrackKind::Signal)
        return parseSignals(r, obj, path, track);
    if (track.kind == TimelineTrackKind::Transform)
        return parseTransformKeys(r, obj, path, track);
    return parseClips(r, obj, path, track);
}

// The latest clip end, signal or key over all tracks, muted ones included, and 0 when there is no
// content. It looks at every entry, so it doesn't depend on the sorting in finish().
double contentEnd(const TimelineAsset& a) {
    double end = 0;
    for (const TimelineTrack& t : a.tracks) {
        for (const TimelineClip& c : t.clips)
            end = std::max(end, c.end());
        for (const TimelineSignal& s : t.signals)
            end = std::max(end, s.time);
        for (const TransformKey& k : t.keys)
            end = std::max(end, k.time);
    }
    return end;
}

std::shared_ptr<TimelineAsset> loadFile(const std::string& path, const std::string& name,
                                        std::string& error) {
    const auto text = readTextFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return nullptr;
    }
    return parseTimeline(*text, name, path, error);
}

} // namespace

std::shared_ptr<TimelineAsset> parseTimeline(std::string_view text, const std::string& name,
                                             const std::string& fileLabel, std::string& error) {
    // Clears what an earlier call may have left, so that old text is not taken for an error of
    // this file.
    error.clear();
    Reader r(fileLabel, error);
    json root;
    std::string why;
    if (!json_util::parseText(text, root, why)) {
        r.fail("(file)", "not valid JSON: " + why);
        return nullptr;
    }
    if (!root.is_object()) {
        r.fail("(file)", "expected an object with \"tracks\"");
        return nullptr;
    }
    r.unknownKeys(root, "", {"duration", "tracks"});
    auto asset = std::make_shared<TimelineAsset>();
    asset->name = name;
    // The file can't supply -1, as the range starts at 0, so a negative value afterwards means
    // that the key was left out. An explicit 0 is kept as 0.
    double duration = -1;
    if (!r.number(root, "duration", "", duration, 0.0, kMaxTime))
        return nullptr;
    auto tracks = root.find("tracks");
    if (tracks == root.end() || !tracks->is_array()) {
        r.fail("tracks", "expected a list of tracks");
        return nullptr;
    }
    for (std::size_t i = 0; i < tracks->size(); ++i) {
        TimelineTrack track;
        if (!parseTrack(r, (*tracks)[i], "tracks[" + std::to_string(i) + "]", track))
            return nullptr;
        asset->tracks.push_back(std::move(track));
    }
    const double end = contentEnd(*asset);
    // Without a duration the timeline lasts as long as its content: a clip ending at 4 and a
    // signal at 6 give 6. A given duration stands even if content runs past it, and then only a
    // warning is issued.
    if (duration < 0) {
        asset->duration = end;
    } else {
        asset->duration = duration;
        if (end > duration + 1e-9)
            r.warn("duration", "content runs to " + numberText(end) + " s, past the duration of " +
                                   numberText(duration) + " s; the rest never plays");
    }
    // Must come after the last track is added: until now entries are in file order and the blends
    // are still 0.
    asset->finish();
    return asset;
}

std::shared_ptr<TimelineAsset> loadTimelineFile(const std::string& path, std::string& error) {
    std::string name = path;
    // The asset is named after the bare file: "cuts/intro.json" becomes "intro". A file called
    // just ".json" keeps its name, as the size test asks for more than five characters.
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        name.resize(name.size() - 5);
    return loadFile(path, name, error);
}

std::shared_ptr<TimelineAsset> loadTimeline(const std::string& name, std::string& error) {
    // Checked before the name becomes part of a path. Folders are allowed, so "act1/intro" reads
    // timelines/act1/intro.json, and the asset keeps the full "act1/intro" as its name, where
    // loadTimelineFile() would keep only the last part.
    if (!isSafeRelativeName(name)) {
        error = "timeline \"" + name +
                "\": not a safe content name (letters, digits, _ - . and / between folders)";
        return nullptr;
    }
    const std::string content =
        Engine::hasCurrent() ? Engine::current().paths().contentDir : defaultContentDir();
    return loadFile(content + "/timelines/" + name + ".json", name, error);
}

} // namespace engine
