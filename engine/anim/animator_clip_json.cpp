// Reading the clips of graph files and clip libraries: their key lists (keyframed bone poses),
// timed events and the bones they name.
#include "engine/anim/animator_controller.h"
#include "engine/anim/graph_reader.h"
#include "engine/anim/humanoid.h"
#include "engine/core/files.h"

#include <algorithm>
#include <cmath>

namespace engine::anim_detail {

using json_util::inQuotes;
using json_util::isFiniteNumber;

bool GraphReader::vec3(const json& v, Vec3& out, const std::string& where) {
    if (!v.is_array() || v.size() != 3 || !isFiniteNumber(v[0]) || !isFiniteNumber(v[1]) ||
        !isFiniteNumber(v[2]))
        return fail(where + " must be an array of 3 numbers");
    out = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    return true;
}

// Splits the keys into two parallel lists: times[i] is when values[i] applies, so both grow
// together and end up equally long. The ascending check looks at the last entry of times, so
// callers pass empty lists. On failure the keys read so far stay in them, and the caller gives up
// the clip.
bool GraphReader::keyList(const json& v, float length, std::vector<float>& times, std::vector<Vec3>& values,
                          const std::string& where) {
    if (!v.is_array() || v.empty())
        return fail(where + " must be a non-empty list of [time, x, y, z] keys");
    for (const json& k : v) {
        if (!k.is_array() || k.size() != 4)
            return fail(where + " must be a list of [time, x, y, z] keys");
        for (const json& n : k)
            if (!isFiniteNumber(n))
                return fail(where + " must be a list of [time, x, y, z] keys");
        const float t = k[0].get<float>();
        // The small tolerance admits a key whose rounded time lands just past the end: with length
        // 1.0333 a key at 1.03333 passes, one at 1.04 does not. The time is stored as written, not
        // clamped, so it can lie up to 0.0001 beyond the length.
        if (t < 0.0f || t > length + 1e-4f)
            return fail(where + ": key time " + std::to_string(t) + " is outside the clip");
        // Equal times are refused too, so the gap between neighbouring keys is never 0: times 0,
        // 0.5, 0.5 fail at the third key.
        if (!times.empty() && t <= times.back())
            return fail(where + ": key times must ascend");
        times.push_back(t);
        values.emplace_back(k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
    }
    return true;
}

// Adds the listed names to the graph's bones, skipping those already there, so a library and the
// graph may both name "Weapon". Names are only appended: a bone's place in the list is its number
// in tracks and masks, and must not shift once clips are read.
bool GraphReader::readBones(const json& root, const std::string& where) {
    auto it = root.find("bones");
    if (it == root.end())
        return true;
    if (!it->is_array())
        return fail(where + ": 'bones' must be a list of names");
    for (const json& b : *it) {
        if (!b.is_string() || b.get<std::string>().empty())
            return fail(where + ": 'bones' must be a list of names");
        const std::string name = b.get<std::string>();
        // Searches the list itself, because findBone answers from a lookup that readJson builds
        // only after the bones of the libraries and the graph are in.
        if (std::find(g_->bones.begin(), g_->bones.end(), name) == g_->bones.end())
            g_->bones.push_back(name);
    }
    return true;
}

// Appends to whatever events the clip already holds: readClip calls it for the clip's own events,
// and readClipEvents may call it again for the same clip. clip.length must be set before, since
// event times are checked against it.
bool GraphReader::readEvents(const json& events, AnimationClip& clip, const std::string& where) {
    if (!events.is_array())
        return fail(where + ": 'events' must be a list");
    for (const json& e : events) {
        const std::string w = where + " event";
        if (!keys(e, {"time", "function", "int", "float", "string"}, w))
            return false;
        ClipEvent ev;
        if (!number(e, "time", ev.time, w, true) || !text(e, "function", ev.function, w))
            return false;
        if (ev.time < 0.0f || ev.time > clip.length + 1e-4f)
            return fail(where + ": event " + inQuotes(ev.function) + " lies outside the clip");
        // Counts the argument keys found. The three are read one after another, so only this count
        // catches an event that gives, say, both 'int' and 'float'.
        int args = 0;
        if (auto v = e.find("int"); v != e.end()) {
            if (!v->is_number_integer())
                return fail(where + ": event " + inQuotes(ev.function) + ": 'int' must be a whole number");
            ev.argument = ClipEventArgument::Int;
            ev.intValue = v->get<int>();
            ++args;
        }
        if (e.contains("float")) {
            if (!number(e, "float", ev.floatValue, w))
                return false;
            ev.argument = ClipEventArgument::Float;
            ++args;
        }
        if (auto v = e.find("string"); v != e.end()) {
            if (!v->is_string())
                return fail(where + ": event " + inQuotes(ev.function) + ": 'string' must be a string");
            ev.argument = ClipEventArgument::String;
            ev.stringValue = v->get<std::string>();
            ++args;
        }
        if (args > 1)
            return fail(where + ": event " + inQuotes(ev.function) + " has more than one argument");
        clip.events.push_back(std::move(ev));
    }
    // Sorts old and new events together. The stable sort keeps earlier ones first at equal times:
    // a clip with events at 0.2 and 0.8 that gains 0.5 and another 0.2 ends as 0.2 (old), 0.2
    // (new), 0.5, 0.8.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    return true;
}

// Runs after the clips of the libraries and the graph are read, because it finds clips by name and
// adds to them in place.
bool GraphReader::readClipEvents(const json& root) {
    auto it = root.find("clipEvents");
    if (it == root.end())
        return true;
    if (!it->is_object())
        return fail("'clipEvents' must map clip names to lists of events");
    for (auto c = it->begin(); c != it->end(); ++c) {
        const int clip = g_->findClip(c.key());
        if (clip < 0)
            return fail("'clipEvents' names no clip " + inQuotes(c.key()));
        if (!readEvents(c.value(), g_->clips[static_cast<std::size_t>(clip)], "clip " + inQuotes(c.key())))
            return false;
    }
    return true;
}

// Builds the clip in a local and adds it to the graph as the last step, so a clip refused half way
// leaves nothing in g_->clips. The length is read early because curve, bone keys and events are
// all measured against it.
bool GraphReader::readClip(const std::string& name, const json& c) {
    const std::string where = "clip " + inQuotes(name);
    if (!keys(c, {"length", "loop", "rootMotion", "bones", "events"}, where))
        return false;
    // Library clips and the graph's own share one set of names, so a graph cannot replace a
    // library's clip by defining it again.
    for (const AnimationClip& existing : g_->clips)
        if (existing.name == name)
            return fail(where + " is defined twice");
    AnimationClip clip;
    clip.name = name;
    if (!number(c, "length", clip.length, where, true))
        return false;
    if (!(clip.length > 0.0f))
        return fail(where + ": length must be above 0");
    if (!flag(c, "loop", clip.loop, where))
        return false;
    if (auto rm = c.find("rootMotion"); rm != c.end()) {
        const std::string w = where + " root motion";
        if (!keys(*rm, {"velocity", "angularVelocity", "curve"}, w))
            return false;
        if (auto v = rm->find("velocity");
            v != rm->end() && !vec3(*v, clip.rootMotion.velocity, w + " velocity"))
            return false;
        if (!number(*rm, "angularVelocity", clip.rootMotion.angularVelocity, w))
            return false;
        if (auto cv = rm->find("curve");
            cv != rm->end() && !keyList(*cv, clip.length, clip.rootMotion.curveTimes,
                                        clip.rootMotion.curvePositions, w + " curve"))
            return false;
    }
    if (auto bones = c.find("bones"); bones != c.end()) {
        if (!bones->is_object())
            return fail(where + ": 'bones' must map bone names to keys");
        for (auto it = bones->begin(); it != bones->end(); ++it) {
            const std::string w = where + " bone " + inQuotes(it.key());
            const int b = g_->findBone(it.key());
            if (b < 0)
                return fail(where + ": " + inQuotes(it.key()) + " is not a bone of this graph");
            if (!keys(it.value(), {"rotation", "position"}, w))
                return false;
            BoneTrack track;
            track.bone = b;
            if (auto r = it.value().find("rotation"); r != it.value().end()) {
                // The file holds angles; euler turns each into the form the track stores, one
                // rotation per entry of rotationTimes.
                std::vector<Vec3> eulers;
                if (!keyList(*r, clip.length, track.rotationTimes, eulers, w + " rotation"))
                    return false;
                for (const Vec3& e : eulers)
                    track.rotations.push_back(euler(e));
            }
            if (auto p = it.value().find("position");
                p != it.value().end() &&
                !keyList(*p, clip.length, track.positionTimes, track.positions, w + " position"))
                return false;
            clip.tracks.push_back(std::move(track));
        }
    }
    if (auto events = c.find("events"); events != c.end() && !readEvents(*events, clip, where))
        return false;
    g_->clips.push_back(std::move(clip));
    // Refreshes the lookups so that findClip knows this clip when events or states refer to it.
    g_->index();
    return true;
}

bool GraphReader::readClips(const json& root, const std::string& where) {
    auto it = root.find("clips");
    if (it == root.end())
        return true;
    if (!it->is_object())
        return fail(where + ": 'clips' must map clip names to clips");
    for (auto c = it->begin(); c != it->end(); ++c)
        if (!readClip(c.key(), c.value()))
            return false;
    return true;
}

// Reads and parses the named libraries in the listed order, leaving their content to readJson. On
// failure it returns the libraries read until then, so the caller must test error and not the
// list; an empty list also means that the graph names none.
std::vector<GraphReader::Library> GraphReader::readLibraries(const json& root) {
    std::vector<Library> libs;
    auto it = root.find("clipLibraries");
    if (it == root.end())
        return libs;
    if (!it->is_array()) {
        fail("'clipLibraries' must be a list of names");
        return libs;
    }
    for (const json& n : *it) {
        if (!n.is_string() || !isSafeAnimatorName(n.get<std::string>())) {
            fail("clip library " + (n.is_string() ? inQuotes(n.get<std::string>()) : json_util::shortText(n)) +
                 " is not a valid name");
            return libs;
        }
        const std::string lib = n.get<std::string>();
        if (animatorsDir_.empty()) {
            fail("clip library " + inQuotes(lib) + " cannot be read: no content directory");
            return libs;
        }
        const std::string path = animatorsDir_ + "/clips/" + lib + ".json";
        const auto content = readTextFile(path);
        if (!content) {
            fail("clip library " + inQuotes(lib) + " not found (" + path + ")");
            return libs;
        }
        // From here a failure names the library's file instead of the graph's, until file_ is
        // cleared again below.
        file_ = path;
        json doc;
        std::string why;
        if (!json_util::parseText(*content, doc, why)) {
            fail("not valid JSON: " + why);
            return libs;
        }
        libs.push_back({path, std::move(doc)});
        file_.clear();
    }
    return libs;
}

} // namespace engine::anim_detail
