// Animation graphs: parameters with defaults, layers with default weights and bone masks,
// per layer the states (one clip, a 1D or 2D blend tree over float parameters, or nothing),
// transitions with conditions, exit time and duration (also from any state), and the state
// callbacks attached to states. A graph is immutable once loaded and shared by every
// animator that plays it; the animators keep the run-time state.
//
// Graph files are JSON (comments allowed) in content/animators/NAME.json:
//   "clipLibraries": ["humanoid"]        clips shared between graphs, read from
//                                         content/animators/clips/NAME.json ({"bones", "clips"})
//   "bones": ["Weapon"]                  bones beyond the humanoid ones that clips may key
//   "parameters": [{"name", "type": "float|int|bool|trigger", "default"}]
//   "clips": {"Walk": {"length", "loop",
//             "rootMotion": {"velocity": [x,y,z], "angularVelocity": deg/s} or {"curve": [[t,x,y,z]...]},
//             "bones": {"LeftUpperLeg": {"rotation": [[t, ex, ey, ez]...], "position": [[t,x,y,z]...]}},
//             "events": [{"time", "function", and at most one of "int", "float", "string"}]}}
//   "clipEvents": {"Walk": [events]}    events this graph adds to clips of its libraries
//   "layers": [{"name", "weight", "defaultState", "ikPass", "mask": [bone names],
//     "states": [{"name", "tag", "speed", "clip": name | "blend": {"type": "1D", "parameter",
//                 "children": [{"clip", "threshold"}]} | {"type": "2D", "parameters": [x, y],
//                 "children": [{"clip", "position": [x, y]}]},
//                 "behaviours": [{"type": registered name, "fields": {name: value}}]}],
//     "transitions": [{"from": state | "Any", "to", "conditions": [{"parameter",
//                      "mode": "if|ifNot|greater|less|equals|notEqual", "threshold"}],
//                      "exitTime", "duration", "fixedDuration", "offset", "canTransitionToSelf"}]}]
// Rotation keys are Euler degrees (Z, then X, then Y); times are seconds into the clip.
#pragma once

#include "engine/anim/animation_clip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine::reflect {
struct ClassInfo;
}

namespace engine {

class StateMachineBehaviour;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false; // bools and triggers
};

enum class MotionKind { None, Clip, Blend1D, Blend2D };

struct BlendChild {
    int clip = -1;
    float threshold = 0; // 1D trees, ascending
    Vec2 position{0.0f}; // 2D trees
};

struct Motion {
    MotionKind kind = MotionKind::None;
    int clip = -1;
    int parameterX = -1; // the 1D tree's parameter, or the 2D tree's first
    int parameterY = -1;
    std::vector<BlendChild> children;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

inline constexpr int kAnyState = -1;

struct AnimatorTransition {
    int from = kAnyState;
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;    // normalised time of the source state
    float duration = 0.1f; // seconds, or a share of the source state's length
    bool fixedDuration = true;
    float offset = 0;                 // normalised start time of the destination
    bool canTransitionToSelf = false; // from any state only
};

// A state callback as authored: its registered type and the field values every animator's
// own instance starts with (kept as JSON text, applied when the instance is made).
struct AuthoredStateBehaviour {
    const reflect::ClassInfo* type = nullptr;
    std::string fieldsJson;
};

// Names to indices for the few dozen names of a graph, found by their place in the list they were
// added in (the first of equal names wins). Callers look names up every frame (a motor sets its
// parameters by name each physics step), and a scan of short keys beats hashing the name.
class NameIndex {
public:
    void clear();
    void add(const std::string& name);
    int find(std::string_view name) const; // -1 when missing

private:
    static std::uint64_t keyOf(std::string_view name);
    std::vector<std::uint64_t> keys_; // the length and the first bytes of each name
    std::vector<std::string> names_;
};

struct AnimatorState {
    std::string name;
    std::string tag;
    Motion motion;
    float speed = 1;
    std::vector<int> transitions; // indices into the layer's transitions, authored order
    std::vector<AuthoredStateBehaviour> behaviours;
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1;
    int defaultState = 0;
    bool ikPass = false;
    std::vector<char> mask; // per graph bone, 1 where the layer may pose it; empty: all bones
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;

    int findState(const std::string& name) const; // -1 when missing
    void index();

private:
    NameIndex stateIndex_;
};

class AnimatorController {
public:
    std::string name;   // "humanoid"
    std::string source; // the file it came from, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<std::string> bones; // graph bone numbering used by the clips' tracks
    std::vector<AnimationClip> clips;
    std::vector<AnimatorLayer> layers;

    int findParameter(std::string_view name) const;
    int findBone(const std::string& name) const;
    int findClip(const std::string& name) const;
    // Rebuilds the name lookups; called once the graph is complete.
    void index();
    // True the first time a key is given: messages about a graph are logged once per name.
    bool firstReport(const std::string& key) const;

private:
    NameIndex parameterIndex_;
    NameIndex boneIndex_;
    NameIndex clipIndex_;
    mutable std::set<std::string> reported_;
};

// Reads content/animators/NAME.json (NAME a relative path of letters, digits, '_', '-' and
// '/', no "..") from the running engine's content directory. On failure returns null and
// sets error to a message naming the file and what is wrong with it.
std::shared_ptr<AnimatorController> loadAnimatorController(const std::string& name, std::string& error);
// The same from another animators folder (a test's content, the scene module's content path).
std::shared_ptr<AnimatorController> loadAnimatorControllerFrom(const std::string& animatorsDir,
                                                               const std::string& name, std::string& error);
// The same from text; clip libraries are read from animatorsDir/clips (none when empty).
std::shared_ptr<AnimatorController> parseAnimatorController(std::string_view text, const std::string& name,
                                                            const std::string& source, std::string& error,
                                                            const std::string& animatorsDir = {});
bool isSafeAnimatorName(std::string_view name);

// How asset fields of state callbacks in graph files (an attack's swing sound, written
// "asset:NAME" or "NAME") find their asset; the module that loads assets sets it. Without
// one, a graph that gives an asset field is refused.
using GraphAssetLoader =
    std::function<std::shared_ptr<void>(std::type_index type, const std::string& name, std::string& error)>;
void setGraphAssetLoader(GraphAssetLoader loader);

// A fresh instance of an authored state callback with its field values.
std::unique_ptr<StateMachineBehaviour> instantiateStateBehaviour(const AuthoredStateBehaviour& authored);

} // namespace engine
