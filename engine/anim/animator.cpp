/*
 * Turns calls made by name into changes of one AnimatorRuntime and drives that runtime once per
 * tick. Setters write parameters, layer weights and one pending request per layer; tick() binds
 * the graph and the bones where needed, then hands over to the runtime's update. Parameter, state
 * and layer calls go through sync(), which first picks up a newly assigned graph. While ticking_
 * is set neither graph nor bones are swapped, so code called back from an update keeps working
 * with the indices it began with.
 */
#include "engine/anim/animator.h"

#include "engine/anim/animation_system.h"
#include "engine/anim/animator_runtime.h"
#include "engine/anim/pose_modifier.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {

enum ParamUse { UseFloat, UseInt, UseBool, UseTrigger };

const char* typeWord(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float:
        return "a float";
    case AnimatorParameterType::Int:
        return "an int";
    case AnimatorParameterType::Bool:
        return "a bool";
    case AnimatorParameterType::Trigger:
        return "a trigger";
    }
    return "?";
}

// Types must match exactly, with no conversion between int and float, except that the bool calls
// also take a trigger, since both keep their value in b. The trigger calls refuse a plain bool.
bool accepts(AnimatorParameterType t, int use) {
    switch (use) {
    case UseFloat:
        return t == AnimatorParameterType::Float;
    case UseInt:
        return t == AnimatorParameterType::Int;
    case UseBool:
        return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    default:
        return t == AnimatorParameterType::Trigger;
    }
}

// Collects the first descendant of each wanted name, depth-first, without entering objects
// that carry an animator of their own (a rider's skeleton is not the bike's).
void findBones(const GameObject& obj, std::unordered_map<std::string, Transform*>& wanted,
               std::size_t& missing) {
    for (const auto& child : obj.children()) {
        if (missing == 0)
            return;
        if (child->getComponent<Animator>())
            continue;
        auto it = wanted.find(child->name);
        // An object is tested before its children and a name already filled is left alone, so of
        // two objects with the same name the first in depth-first order wins, and missing drops
        // once per name.
        if (it != wanted.end() && !it->second) {
            it->second = &child->transform();
            --missing;
        }
        findBones(*child, wanted, missing);
    }
}

} // namespace

Animator::Animator() : rt_(std::make_unique<AnimatorRuntime>()) {}

// Defined here because the header only declares AnimatorRuntime, and unique_ptr needs the complete
// type to delete it.
Animator::~Animator() = default;

Animator& Animator::operator=(const Animator& other) {
    // rt_ is left alone: when the copied controller differs from the bound graph, the next sync()
    // or tick() notices and binds it.
    Behaviour::operator=(other);
    controller = other.controller;
    applyRootMotion = other.applyRootMotion;
    rootMotionHandledByScript = other.rootMotionHandledByScript;
    speed = other.speed;
    return *this;
}

// Const getters come here too, hence the const_cast. The runtime returned may have no graph, so
// callers test rt.graph before they use it.
AnimatorRuntime& Animator::sync() const {
    // A graph assigned through the field (scene loading, scripts) is picked up on first use;
    // during an update the swap waits for the next one.
    auto* self = const_cast<Animator*>(this);
    if (!ticking_ && controller.ptr != rt_->graph)
        self->bindGraph();
    return *rt_;
}

void Animator::setController(std::shared_ptr<AnimatorController> graph) {
    controller.ptr = std::move(graph);
    if (!ticking_)
        bindGraph();
}

void Animator::bindGraph() {
    rt_->reset(controller.ptr);
    // Bones are looked up at the next update, by which time a skeleton built after the
    // component was added exists.
    bonesBound_ = false;
}

void Animator::rebind() {
    if (ticking_) {
        // Replacing rt.bones now could pull the array from under the running update, so the next
        // tick() does the work.
        rebindPending_ = true;
        return;
    }
    bindBones();
}

// Builds one map from wanted names to transforms, fills it in a single walk of the skeleton, then
// copies the results into the humanoid slots and the graph's arrays. Without a graph the humanoid
// bones are still found.
void Animator::bindBones() {
    rebindPending_ = false;
    bonesBound_ = true;
    AnimatorRuntime& rt = *rt_;
    std::unordered_map<std::string, Transform*> wanted;
    for (int i = 0; i < kHumanBoneCount; ++i)
        wanted.emplace(humanBoneName(static_cast<HumanBodyBone>(i)), nullptr);
    if (rt.graph)
        for (const std::string& b : rt.graph->bones)
            wanted.emplace(b, nullptr);
    // The map holds each name once, so this counts distinct names: if two of a graph's five bones
    // have humanoid names, the graph adds three. A wrong count would keep findBones() from
    // stopping early or make it stop too soon.
    std::size_t missing = wanted.size();
    if (attached())
        findBones(gameObject(), wanted, missing);

    for (int i = 0; i < kHumanBoneCount; ++i)
        humanBones_[static_cast<std::size_t>(i)] = wanted[humanBoneName(static_cast<HumanBodyBone>(i))];
    if (!rt.graph)
        return;
    const std::size_t n = rt.graph->bones.size();
    // These arrays run parallel to graph->bones, so one bone index serves all three. A bone that
    // was not found stays null, and restPose() returns false for it.
    rt.bones.assign(n, nullptr);
    rt.restPos.assign(n, Vec3(0.0f));
    rt.restRot.assign(n, kIdentity);
    for (std::size_t b = 0; b < n; ++b) {
        Transform* t = wanted[rt.graph->bones[b]];
        if (!t)
            continue;
        rt.bones[b] = t;
        // The rest pose is taken when a transform is first bound and reused while its entry
        // remains. Reading it afresh on a rebind would take whatever pose the animation had left
        // on the bone as its rest.
        auto rest = std::find_if(rt.rests.begin(), rt.rests.end(),
                                 [&](const RestPose& r) { return r.bone.get() == t; });
        if (rest == rt.rests.end()) {
            rt.rests.push_back({t, t->localPosition(), t->localRotation()});
            rest = rt.rests.end() - 1;
        }
        rt.restPos[b] = rest->position;
        rt.restRot[b] = rest->rotation;
    }
}

Transform* Animator::boneTransform(HumanBodyBone bone) {
    const int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount)
        return nullptr;
    // Lets a caller ask for bones before the first tick(), which would otherwise be the one to
    // search for them.
    if (!bonesBound_ && !ticking_)
        bindBones();
    return humanBones_[static_cast<std::size_t>(i)].get();
}

bool Animator::restPose(int graphBone, Vec3& position, Quat& rotation) {
    AnimatorRuntime& rt = sync();
    if (!rt.graph)
        return false;
    if (!bonesBound_ && !ticking_)
        bindBones();
    const auto b = static_cast<std::size_t>(graphBone);
    if (graphBone < 0 || b >= rt.bones.size() || !rt.bones[b])
        return false;
    position = rt.restPos[b];
    rotation = rt.restRot[b];
    return true;
}

Transform* Animator::boneTransform(const std::string& name) {
    // Humanoid names are answered from humanBones_, which works without a graph; other names must
    // belong to the graph's own bones.
    if (auto human = humanBoneFromName(name))
        return boneTransform(*human);
    AnimatorRuntime& rt = sync();
    if (!rt.graph)
        return nullptr;
    if (!bonesBound_ && !ticking_)
        bindBones();
    const int b = rt.graph->findBone(name);
    return b >= 0 && static_cast<std::size_t>(b) < rt.bones.size()
               ? rt.bones[static_cast<std::size_t>(b)].get()
               : nullptr;
}

void Animator::addPoseModifier(AnimatorPoseModifier& modifier) {
    for (const auto& m : modifiers_)
        if (m.get() == &modifier)
            return;
    // Stable by order: equal orders run in the order they attached.
    auto at = std::find_if(modifiers_.begin(), modifiers_.end(), [&](const Ref<AnimatorPoseModifier>& m) {
        // Inserting before the first larger order keeps the list ascending: adding 5 to 0, 5, 10
        // puts it after the existing 5. Refs that have gone null are stepped over.
        return m && m->poseOrder() > modifier.poseOrder();
    });
    modifiers_.insert(at, Ref<AnimatorPoseModifier>(&modifier));
}

void Animator::removePoseModifier(AnimatorPoseModifier& modifier) {
    // Takes the chance to drop refs whose modifier no longer exists.
    std::erase_if(modifiers_, [&](const Ref<AnimatorPoseModifier>& m) { return !m || m.get() == &modifier; });
}

// Resolves a name to an index that serves both graph->parameters and rt_->params, or -1 for no
// graph, an unknown name or the wrong type. It calls sync() first, so callers can index
// rt_->params straight afterwards.
int Animator::parameterFor(const std::string& name, int use, const char* what) const {
    const AnimatorRuntime& rt = sync();
    if (!rt.graph)
        return -1;
    const int p = rt.graph->findParameter(name);
    if (p < 0) {
        if (rt.graph->firstReport("parameter:" + name))
            Log::warning("Animator on '" + gameObject().path() + "': graph '" + rt.graph->name +
                         "' has no parameter '" + name + "'");
        return -1;
    }
    const AnimatorParameterType type = rt.graph->parameters[static_cast<std::size_t>(p)].type;
    if (!accepts(type, use)) {
        // The key includes the wanted type, so using a bool as a float and using it as an int are
        // reported separately.
        if (rt.graph->firstReport(std::string("type:") + what + ":" + name))
            Log::warning("Animator on '" + gameObject().path() + "': parameter '" + name + "' of graph '" +
                         rt.graph->name + "' is " + typeWord(type) + ", not " + what);
        return -1;
    }
    return p;
}

bool Animator::hasParameter(const std::string& name) const {
    const AnimatorRuntime& rt = sync();
    return rt.graph && rt.graph->findParameter(name) >= 0;
}

float Animator::getFloat(const std::string& name) const {
    const int p = parameterFor(name, UseFloat, "a float");
    return p < 0 ? 0.0f : rt_->params[static_cast<std::size_t>(p)].f;
}

void Animator::setFloat(const std::string& name, float value) {
    const int p = parameterFor(name, UseFloat, "a float");
    if (p < 0 || !isFinite(value))
        return;
    ParameterValue& v = rt_->params[static_cast<std::size_t>(p)];
    v.f = value;
    // velocity carries the damping from one call to the next; left in place, it would give the
    // next damped call the old speed.
    v.velocity = 0;
}

void Animator::setFloat(const std::string& name, float value, float dampTime, float deltaTime) {
    const int p = parameterFor(name, UseFloat, "a float");
    if (p < 0 || !isFinite(value))
        return;
    ParameterValue& v = rt_->params[static_cast<std::size_t>(p)];
    // Written as a negated comparison so that NaN, like zero and negative times, sets the value
    // directly.
    if (!(dampTime > 0.0f)) {
        v.f = value;
        v.velocity = 0;
        return;
    }
    // With no time passed, value and velocity both stay as they are, and smoothDamp() is not given
    // a zero step.
    if (!(deltaTime > 0.0f))
        return;
    v.f = smoothDamp(v.f, value, v.velocity, dampTime, deltaTime);
}

int Animator::getInteger(const std::string& name) const {
    const int p = parameterFor(name, UseInt, "an int");
    return p < 0 ? 0 : rt_->params[static_cast<std::size_t>(p)].i;
}

void Animator::setInteger(const std::string& name, int value) {
    const int p = parameterFor(name, UseInt, "an int");
    if (p >= 0)
        rt_->params[static_cast<std::size_t>(p)].i = value;
}

bool Animator::getBool(const std::string& name) const {
    const int p = parameterFor(name, UseBool, "a bool");
    return p >= 0 && rt_->params[static_cast<std::size_t>(p)].b;
}

void Animator::setBool(const std::string& name, bool value) {
    const int p = parameterFor(name, UseBool, "a bool");
    if (p >= 0)
        rt_->params[static_cast<std::size_t>(p)].b = value;
}

void Animator::setTrigger(const std::string& name) {
    const int p = parameterFor(name, UseTrigger, "a trigger");
    if (p >= 0)
        rt_->params[static_cast<std::size_t>(p)].b = true;
}

void Animator::resetTrigger(const std::string& name) {
    const int p = parameterFor(name, UseTrigger, "a trigger");
    if (p >= 0)
        rt_->params[static_cast<std::size_t>(p)].b = false;
}

bool Animator::validLayer(int layer, const char* what) const {
    const AnimatorRuntime& rt = sync();
    if (!rt.graph)
        return false;
    if (layer >= 0 && static_cast<std::size_t>(layer) < rt.layers.size())
        return true;
    // Keyed by the number alone: once layer 5 has been reported, another kind of call with layer 5
    // stays quiet.
    if (rt.graph->firstReport("layer:" + std::to_string(layer)))
        Log::warning("Animator on '" + gameObject().path() + "': " + what + " of layer " +
                     std::to_string(layer) + ", but graph '" + rt.graph->name + "' has " +
                     std::to_string(rt.layers.size()) + " layers");
    return false;
}

// layer is both input and output: a negative value searches from layer 0 up and is replaced by the
// first layer that has the state, which request() then uses as its index. If none has it, layer
// stays negative and the warning leaves it out.
int Animator::resolveState(const std::string& state, int& layer) const {
    const AnimatorRuntime& rt = sync();
    if (!rt.graph)
        return -1;
    if (layer < 0) {
        for (std::size_t l = 0; l < rt.graph->layers.size(); ++l)
            if (int s = rt.graph->layers[l].findState(state); s >= 0) {
                layer = static_cast<int>(l);
                return s;
            }
    } else if (validLayer(layer, "a state")) {
        if (int s = rt.graph->layers[static_cast<std::size_t>(layer)].findState(state); s >= 0)
            return s;
    } else {
        // validLayer() has already dealt with the logging, so the missing-state warning is
        // skipped.
        return -1;
    }
    if (rt.graph->firstReport("state:" + state))
        Log::warning("Animator on '" + gameObject().path() + "': graph '" + rt.graph->name +
                     "' has no state '" + state + "'" +
                     (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
    return -1;
}

void Animator::request(const std::string& state, int layer, float duration, bool normalizedDuration,
                       float offset, bool offsetNormalized) {
    const int s = resolveState(state, layer);
    if (s < 0)
        return;
    // Each layer has one slot, so a second request made before the update takes up the first
    // replaces it.
    PlayRequest& r = rt_->layers[static_cast<std::size_t>(layer)].pending;
    r.active = true;
    r.state = s;
    // A negative or non-finite duration or offset becomes 0 instead of cancelling the request:
    // crossFade() with -0.2 asks for the same zero duration as play().
    r.duration = isFinite(duration) ? std::max(0.0f, duration) : 0.0f;
    r.normalizedDuration = normalizedDuration;
    r.offset = isFinite(offset) ? std::max(0.0f, offset) : 0.0f;
    r.offsetNormalized = offsetNormalized;
}

void Animator::play(const std::string& state, int layer, float normalizedTime) {
    request(state, layer, 0.0f, false, normalizedTime, true);
}

void Animator::crossFadeInFixedTime(const std::string& state, float seconds, int layer,
                                    float fixedTimeOffset) {
    // The two flags mark duration and offset as seconds, where crossFade() marks both as
    // normalised.
    request(state, layer, seconds, false, fixedTimeOffset, false);
}

void Animator::crossFade(const std::string& state, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    request(state, layer, normalizedDuration, true, normalizedTimeOffset, true);
}

AnimatorStateInfo Animator::currentStateInfo(int layer) const {
    if (!validLayer(layer, "the state info"))
        return {};
    // validLayer() has synced the runtime and made sure of a graph, so both can be used directly
    // here.
    return slotInfo(*rt_->graph, layer, rt_->layers[static_cast<std::size_t>(layer)].current);
}

AnimatorStateInfo Animator::nextStateInfo(int layer) const {
    if (!validLayer(layer, "the state info"))
        return {};
    const LayerRuntime& l = rt_->layers[static_cast<std::size_t>(layer)];
    return l.inTransition ? slotInfo(*rt_->graph, layer, l.next) : AnimatorStateInfo{};
}

bool Animator::isInTransition(int layer) const {
    return validLayer(layer, "the transition") && rt_->layers[static_cast<std::size_t>(layer)].inTransition;
}

bool Animator::hasState(int layer, const std::string& state) const {
    const AnimatorRuntime& rt = sync();
    // Checked here rather than through validLayer(), so that asking about a layer the graph lacks
    // logs nothing.
    if (!rt.graph || layer < 0 || static_cast<std::size_t>(layer) >= rt.graph->layers.size())
        return false;
    return rt.graph->layers[static_cast<std::size_t>(layer)].findState(state) >= 0;
}

int Animator::layerCount() const {
    const AnimatorRuntime& rt = sync();
    return static_cast<int>(rt.layers.size());
}

std::string Animator::layerName(int layer) const {
    if (!validLayer(layer, "the name"))
        return {};
    return rt_->graph->layers[static_cast<std::size_t>(layer)].name;
}

int Animator::layerIndex(const std::string& name) const {
    const AnimatorRuntime& rt = sync();
    if (!rt.graph)
        return -1;
    for (std::size_t l = 0; l < rt.graph->layers.size(); ++l)
        if (rt.graph->layers[l].name == name)
            return static_cast<int>(l);
    return -1;
}

float Animator::layerWeight(int layer) const {
    if (!validLayer(layer, "the weight"))
        return 0.0f;
    return rt_->layers[static_cast<std::size_t>(layer)].weight;
}

void Animator::setLayerWeight(int layer, float weight) {
    if (!validLayer(layer, "a weight") || !isFinite(weight))
        return;
    // Non-finite weights were turned away above; the rest are clamped, so 1.5 is stored as 1.
    rt_->layers[static_cast<std::size_t>(layer)].weight = clamp01(weight);
}

// Keeps objectBehaviours in step with the object's components. The pointers are compared with the
// last snapshot, order included, and the lists are rebuilt just when they differ, which spares the
// dynamic_casts on other calls.
void Animator::collectBehaviours() {
    AnimatorRuntime& rt = *rt_;
    const auto& comps = gameObject().components();
    bool same = comps.size() == rt.componentSnapshot.size();
    for (std::size_t i = 0; same && i < comps.size(); ++i)
        same = comps[i].get() == rt.componentSnapshot[i];
    if (same)
        return;
    rt.componentSnapshot.clear();
    rt.objectBehaviours.clear();
    for (const auto& c : comps) {
        rt.componentSnapshot.push_back(c.get());
        // The animator is a Behaviour too and would otherwise list itself.
        if (c.get() == this)
            continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()))
            rt.objectBehaviours.emplace_back(b);
    }
}

void Animator::tick(float deltaTime) {
    // A callback that ticks its own animator is ignored, as an update cannot run inside another.
    if (ticking_)
        return;
    if (controller.ptr != rt_->graph)
        bindGraph();
    if (!rt_->graph) {
        // Clears the last step, so that code reading deltaPosition() does not go on moving by it
        // once the graph is gone.
        deltaPosition_ = vec3::zero;
        deltaRotation_ = kIdentity;
        return;
    }
    // Has to follow bindGraph(), which clears bonesBound_, because the bone arrays are sized from
    // the graph.
    if (!bonesBound_ || rebindPending_)
        bindBones();
    // If the animator is destroyed during its own update, this Ref reads as null and ticking_ must
    // not be written, since the member no longer exists.
    Ref<Animator> self(this);
    ticking_ = true;
    // Negative times and speeds count as 0, and a step of 0 still runs the update. For example,
    // 0.02 s at speed 1.5 gives 0.03, and at speed -1 gives 0.
    const float dt = isFinite(deltaTime) ? std::max(0.0f, deltaTime) * std::max(0.0f, speed) : 0.0f;
    rt_->update(*this, dt);
    if (self)
        ticking_ = false;
}

void Animator::awake() {
    if (controller.ptr != rt_->graph)
        bindGraph();
}

void Animator::onEnable() {
    system_ = &gameObject().engine().subsystem<AnimationSystem>();
    system_->add(*this);
    // Modifiers enabled before this animator existed attach now.
    for (AnimatorPoseModifier* m : gameObject().getComponentsInChildren<AnimatorPoseModifier>(true))
        m->attachIfLoose();
}

void Animator::onDisable() {
    // system_ is null until onEnable() has run and again after this call, so disabling twice does
    // nothing more.
    if (system_)
        system_->remove(*this);
    system_ = nullptr;
}

// State callbacks register here, next to the animator that runs them, so that the base
// class is known wherever an animator is linked in.
KARVOSSA_REFLECT(StateMachineBehaviour) {
    reflect::Class<StateMachineBehaviour>("StateMachineBehaviour").base<Component>();
}

// Makes the authored fields and a few operations reachable by name. "play" is bound to playState()
// because a pointer to play() would not carry its default arguments; it starts the state from time
// 0 on the first layer that has it.
KARVOSSA_REFLECT(Animator) {
    reflect::Class<Animator>("Animator")
        .base<Behaviour>()
        .field("controller", &Animator::controller)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("rootMotionHandledByScript", &Animator::rootMotionHandledByScript)
        .field("speed", &Animator::speed)
        .property("currentState", &Animator::currentStateName)
        .op("play", &Animator::playState)
        .op("setTrigger", &Animator::setTrigger)
        .op("resetTrigger", &Animator::resetTrigger)
        .op("rebind", &Animator::rebind);
}

} // namespace engine
