#include "engine/anim/animator_controller.h"

namespace engine {

namespace {

int lookup(const std::unordered_map<std::string, int>& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}

} // namespace

int AnimatorLayer::findState(const std::string& n) const {
    return lookup(stateIndex_, n);
}

void AnimatorLayer::index() {
    stateIndex_.clear();
    for (std::size_t i = 0; i < states.size(); ++i)
        stateIndex_.emplace(states[i].name, static_cast<int>(i));
}

int AnimatorController::findParameter(const std::string& n) const {
    return lookup(parameterIndex_, n);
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
        parameterIndex_.emplace(parameters[i].name, static_cast<int>(i));
    for (std::size_t i = 0; i < bones.size(); ++i)
        boneIndex_.emplace(bones[i], static_cast<int>(i));
    for (std::size_t i = 0; i < clips.size(); ++i)
        clipIndex_.emplace(clips[i].name, static_cast<int>(i));
    for (AnimatorLayer& l : layers)
        l.index();
}

bool AnimatorController::firstReport(const std::string& key) const {
    return reported_.insert(key).second;
}

bool isSafeAnimatorName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/')
        return false;
    std::size_t segmentStart = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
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
