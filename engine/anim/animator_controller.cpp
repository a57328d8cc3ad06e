/*
 * Finds the parts of a graph by name and decides which graph and library names are acceptable. A
 * lookup maps a name to its place in the matching list, so the two must agree: whoever adds or
 * renames an entry has to call index() again before it can be found. The controller's index() also
 * rebuilds the lookups of its layers.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>

namespace engine {

namespace {

int lookup(const NameIndex& index, const std::string& name) {
    return index.find(name);
}

} // namespace

// Packs the length, capped at 255, into the top byte and up to 7 leading characters into the lower
// ones, the first character lowest. "Walk" gives 0x040000006B6C6157.
std::uint64_t NameIndex::keyOf(std::string_view name) {
    std::uint64_t key = static_cast<std::uint64_t>(std::min<std::size_t>(name.size(), 255)) << 56;
    const std::size_t n = std::min<std::size_t>(name.size(), 7);
    for (std::size_t i = 0; i < n; ++i)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

void NameIndex::clear() {
    keys_.clear();
    names_.clear();
}

void NameIndex::add(const std::string& name) {
    keys_.push_back(keyOf(name));
    names_.push_back(name);
}

int NameIndex::find(std::string_view name) const {
    const std::uint64_t key = keyOf(name);
    // Equal keys do not prove equal names: "LeftUpperArm" and "LeftUpperLeg" both have 12
    // characters and start with "LeftUpp", so the full names are compared as well.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key && names_[i] == name)
            return static_cast<int>(i);
    return -1;
}

int AnimatorLayer::findState(const std::string& n) const {
    return lookup(stateIndex_, n);
}

void AnimatorLayer::index() {
    stateIndex_.clear();
    for (std::size_t i = 0; i < states.size(); ++i)
        stateIndex_.add(states[i].name);
}

int AnimatorController::findParameter(std::string_view n) const {
    return parameterIndex_.find(n);
}
int AnimatorController::findBone(const std::string& n) const {
    return lookup(boneIndex_, n);
}
int AnimatorController::findClip(const std::string& n) const {
    return lookup(clipIndex_, n);
}

void AnimatorController::index() {
    parameterIndex_.clear();
    boneIndex_.clear();
    clipIndex_.clear();
    for (std::size_t i = 0; i < parameters.size(); ++i)
        parameterIndex_.add(parameters[i].name);
    for (std::size_t i = 0; i < bones.size(); ++i)
        boneIndex_.add(bones[i]);
    for (std::size_t i = 0; i < clips.size(); ++i)
        clipIndex_.add(clips[i].name);
    for (AnimatorLayer& l : layers)
        l.index();
}

// The set is mutable so that a const graph can still remember which keys were given.
bool AnimatorController::firstReport(const std::string& key) const {
    return reported_.insert(key).second;
}

bool isSafeAnimatorName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/')
        return false;
    std::size_t segmentStart = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        // i runs one past the end so that the last segment is closed like the others; this test
        // comes first, so name[i] is not read there.
        if (i == name.size() || name[i] == '/') {
            const std::string_view seg = name.substr(segmentStart, i - segmentStart);
            if (seg.empty())
                return false;
            segmentStart = i + 1;
            continue;
        }
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace engine
