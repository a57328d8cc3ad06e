// The graph file reader shared by the two halves of graph reading: the graph itself
// (animator_controller_json.cpp) and its clips (animator_clip_json.cpp). Internal to
// engine/anim: only those files include it, since it brings nlohmann-json.
#pragma once

#include "engine/anim/animator_controller.h"
#include "engine/core/json_internal.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim_detail {

using json = nlohmann::json;

// Reads one graph file and the clip libraries it names into an AnimatorController; the first
// failure names the file and what is wrong in error.
class GraphReader {
public:
    GraphReader(std::string source, std::string animatorsDir)
        : source_(std::move(source)), animatorsDir_(std::move(animatorsDir)) {}

    std::string error;
    std::shared_ptr<AnimatorController> read(std::string_view text, const std::string& name);

private:
    std::string source_;
    std::string animatorsDir_;
    std::string file_; // the file being read: the graph or one of its clip libraries
    AnimatorController* g_ = nullptr;
    bool fail(const std::string& msg);

    bool keys(const json& obj, std::initializer_list<const char*> allowed, const std::string& where);
    bool text(const json& obj, const char* key, std::string& out, const std::string& where,
              bool required = true);
    bool number(const json& obj, const char* key, float& out, const std::string& where,
                bool required = false);
    bool flag(const json& obj, const char* key, bool& out, const std::string& where);

    // Clips, their key lists, events and bones (animator_clip_json.cpp).
    bool vec3(const json& v, Vec3& out, const std::string& where);

    // [[t, x, y, z], ...] with ascending times in 0..length.
    bool keyList(const json& v, float length, std::vector<float>& times, std::vector<Vec3>& values,
                 const std::string& where);
    bool readBones(const json& root, const std::string& where);

    bool readEvents(const json& events, AnimationClip& clip, const std::string& where);

    // Events a graph adds to clips it shares with other graphs through a library.
    bool readClipEvents(const json& root);
    bool readClip(const std::string& name, const json& c);

    bool readClips(const json& root, const std::string& where);

    struct Library {
        std::string path;
        json root;
    };
    std::vector<Library> readLibraries(const json& root);

    // Parameters, layers, states and transitions (animator_controller_json.cpp).
    bool readParameters(const json& root);
    bool floatParameter(const json& v, int& out, const std::string& where);

    bool clipRef(const json& v, int& out, const std::string& where);
    bool readBlend(const json& b, Motion& m, const std::string& where);

    bool readBehaviour(const json& b, AnimatorState& state, const std::string& where);
    bool readState(const json& s, AnimatorLayer& layer, const std::string& layerWhere);

    bool stateRef(const AnimatorLayer& layer, const json& t, const char* key, int& out,
                  const std::string& where);
    bool readCondition(const json& c, AnimatorTransition& t, const std::string& where);

    bool readTransition(const json& j, AnimatorLayer& layer, const std::string& layerWhere);
    bool readLayer(const json& l);

    std::shared_ptr<AnimatorController> readJson(std::string_view text, const std::string& name);
};

} // namespace engine::anim_detail
