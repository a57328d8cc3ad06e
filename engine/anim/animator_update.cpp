// One animator update: state machines, callbacks, root motion, pose and clip events.
#include "engine/anim/animator_runtime.h"
#include "engine/anim/pose_modifier.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Runs an animator's frame from state machines to skeleton. After reset has built the layers for a
// controller, update steps each layer, runs the state callbacks, works out root motion, blends and
// writes the pose, lets IK callbacks and modifiers adjust it, and fires the clip events last. The
// shared data is the StateSlot: advance fills its blend leaves and time interval, which the
// transition tests, root motion and pose blend then read. User callbacks run between the steps, so
// a false result from a step must end the update at once.
constexpr float kMinLength = 1e-4f;
constexpr float kMinWeight = 1e-5f;

const AnimatorState& stateOf(const AnimatorController& g, int layer, int state) {
    return g.layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
}

void blend1D(const Motion& m, float p, std::vector<BlendLeaf>& out) {
    const auto& c = m.children;
    // Written as a negated comparison so that a NaN parameter also lands on the first child.
    if (c.size() == 1 || !(p > c.front().threshold)) {
        out.push_back({c.front().clip, 1.0f});
        return;
    }
    if (p >= c.back().threshold) {
        out.push_back({c.back().clip, 1.0f});
        return;
    }
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        // The earlier tests failed, so p is at or above c[i].threshold here; the divisor is
        // therefore positive even when two children share a threshold.
        if (p < c[i + 1].threshold) {
            const float u = (p - c[i].threshold) / (c[i + 1].threshold - c[i].threshold);
            if (1.0f - u > kMinWeight)
                out.push_back({c[i].clip, 1.0f - u});
            if (u > kMinWeight)
                out.push_back({c[i + 1].clip, u});
            return;
        }
    }
}

// Freeform cartesian blending by gradient bands: each child's weight falls linearly to 0 on
// the way to every other child, so a point on a child gives that child alone.
void blend2D(const Motion& m, Vec2 p, std::vector<BlendLeaf>& out) {
    const auto& c = m.children;
    // Only the leaves appended from here on are normalised at the end.
    const std::size_t first = out.size();
    float sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        float w = 1.0f;
        const Vec2 pip = p - c[i].position;
        // The weight can only fall, so the inner loop stops once it reaches 0.
        for (std::size_t j = 0; j < c.size() && w > 0.0f; ++j) {
            if (j == i)
                continue;
            const Vec2 pij = c[j].position - c[i].position;
            // The projection of p on the line to child j. For children at (0,0) and (2,0) and p =
            // (0.5,0), the first gets 1 - 1/4 = 0.75 and the second 1 - 3/4 = 0.25. Past a child,
            // on the side away from j, the result exceeds 1 and the min holds it at 1.
            w = std::min(w, 1.0f - glm::dot(pip, pij) / glm::dot(pij, pij));
        }
        if (w > kMinWeight) {
            out.push_back({c[i].clip, w});
            sum += w;
        }
    }
    // Guards the division below and leaves the caller at least one leaf.
    if (sum <= 0.0f) {
        out.push_back({c.front().clip, 1.0f});
        return;
    }
    // With three or more children the bands need not sum to 1.
    for (std::size_t i = first; i < out.size(); ++i)
        out[i].weight /= sum;
}

// Times are in loops of the state, so 1.5 is halfway through the second one. Must run after
// advance, which sets the prevTime to time interval tested here.
bool exitTimeReached(const AnimatorTransition& t, const StateSlot& s) {
    if (!t.hasExitTime)
        return true;
    const float e = t.exitTime;
    // The first step after entering counts its start point.
    const float prev = s.stepFromStart ? s.prevTime - 1e-6f : s.prevTime;
    // True on the step that crosses the exit point, once in each loop. With e = 0.75, a step from
    // 1.7 to 1.8 gives floor(1.05) = 1 > floor(0.95) = 0; the next, from 1.8 to 1.9, gives 1 > 1
    // and fails.
    if (s.loop && e < 1.0f)
        return std::floor(s.time - e) > std::floor(prev - e);
    // Stays true after the exit point, so conditions that become true later can still take the
    // transition.
    if (!s.loop)
        return s.time >= e;
    // An exit time of 1 or more on a looping state is passed a single time: 2.5 matches only the
    // step that reaches the middle of the third loop.
    return prev < e && s.time >= e;
}

// q and -q are the same rotation, but summing opposite signs would cancel. An all-zero reference
// gives a dot product of 0 and returns q as it is, which the first addition in accumulate relies
// on.
Quat alignedTo(const Quat& reference, const Quat& q) {
    const float d = reference.w * q.w + reference.x * q.x + reference.y * q.y + reference.z * q.z;
    return d < 0.0f ? Quat(-q.w, -q.x, -q.y, -q.z) : q;
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    const Quat bb = alignedTo(a, b);
    return glm::normalize(a * (1.0f - t) + bb * t);
}

} // namespace

AnimatorStateInfo slotInfo(const AnimatorController& g, int layer, const StateSlot& slot) {
    AnimatorStateInfo info;
    if (slot.state < 0)
        return info;
    const AnimatorState& s = stateOf(g, layer, slot.state);
    info.name = s.name;
    info.tag = s.tag;
    info.normalizedTime = slot.time;
    info.length = slot.length;
    info.speed = s.speed;
    info.loop = slot.loop;
    return info;
}

// A null controller leaves the runtime empty. The bones are only cleared here; they and their rest
// pose have to be filled in before evaluatePose has anything to do.
void AnimatorRuntime::reset(std::shared_ptr<AnimatorController> g) {
    graph = std::move(g);
    entered = false;
    params.clear();
    layers.clear();
    events.clear();
    componentSnapshot.clear();
    objectBehaviours.clear();
    bones.clear();
    if (!graph)
        return;
    params.resize(graph->parameters.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const AnimatorParameter& p = graph->parameters[i];
        params[i].f = p.defaultFloat;
        params[i].i = p.defaultInt;
        params[i].b = p.defaultBool;
    }
    // Every playing slot gets room for the widest blend at once, so that switching states
    // never allocates during play.
    std::size_t widest = 1;
    for (const AnimatorLayer& gl : graph->layers)
        for (const AnimatorState& st : gl.states)
            widest = std::max(widest, st.motion.children.size());
    layers.resize(graph->layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        // All three slots need the room, because begin and complete swap them and their buffers
        // change roles.
        for (StateSlot* slot : {&layers[l].current, &layers[l].next, &layers[l].spare})
            slot->leaves.reserve(widest);
        const AnimatorLayer& gl = graph->layers[l];
        LayerRuntime& lr = layers[l];
        lr.weight = l == 0 ? 1.0f : gl.defaultWeight;
        lr.behaviours.resize(gl.states.size());
        for (std::size_t s = 0; s < gl.states.size(); ++s)
            for (const AuthoredStateBehaviour& authored : gl.states[s].behaviours)
                if (auto b = instantiateStateBehaviour(authored))
                    lr.behaviours[s].push_back(std::move(b));
        // Needs params filled in already, since a blend reads them. The enter callbacks are not
        // run here but by the first update, as entered is false.
        initSlot(lr.current, static_cast<int>(l), gl.defaultState, 0.0f);
    }
    const std::size_t n = graph->bones.size();
    accRot.assign(n, Quat(0, 0, 0, 0));
    accPos.assign(n, Vec3(0.0f));
    wRot.assign(n, 0.0f);
    wPos.assign(n, 0.0f);
    outRot.assign(n, kIdentity);
    outPos.assign(n, Vec3(0.0f));
    // writePose adds at most one entry per bone, so these never grow during play.
    writeBones.reserve(n);
    writePos.reserve(n);
    writeRot.reserve(n);
}

void AnimatorRuntime::initSlot(StateSlot& slot, int layer, int state, float time) const {
    slot.state = state;
    slot.time = time;
    slot.prevTime = time;
    slot.fresh = true;
    slot.stepFromStart = false;
    // Gives the slot a valid length before its first advance; begin needs it to convert an offset,
    // and the enter callback is told it.
    evaluateMotion(layer, slot);
}

// Run again by each advance, so a blend follows its parameters while the state plays.
void AnimatorRuntime::evaluateMotion(int layer, StateSlot& slot) const {
    const Motion& m = stateOf(*graph, layer, slot.state).motion;
    slot.leaves.clear();
    switch (m.kind) {
    case MotionKind::None:
        // A state without motion still runs its clock, at one loop per second for speed 1, so exit
        // times work on it.
        slot.length = 1.0f;
        slot.loop = false;
        return;
    case MotionKind::Clip:
        slot.leaves.push_back({m.clip, 1.0f});
        break;
    case MotionKind::Blend1D:
        blend1D(m, params[static_cast<std::size_t>(m.parameterX)].f, slot.leaves);
        break;
    case MotionKind::Blend2D:
        blend2D(m,
                Vec2(params[static_cast<std::size_t>(m.parameterX)].f,
                     params[static_cast<std::size_t>(m.parameterY)].f),
                slot.leaves);
        break;
    }
    // The length of a blend is the weighted mean: a 1.0 s clip at 0.75 and a 0.6 s clip at 0.25
    // give 0.9 s.
    float length = 0;
    for (const BlendLeaf& leaf : slot.leaves)
        length += leaf.weight * graph->clips[static_cast<std::size_t>(leaf.clip)].length;
    // The floor keeps the divisions by length in advance and begin finite.
    slot.length = std::max(length, kMinLength);
    // A blend takes its loop flag from its first child, whatever the weights are.
    const int loopClip = m.kind == MotionKind::Clip ? m.clip : m.children.front().clip;
    slot.loop = graph->clips[static_cast<std::size_t>(loopClip)].loop;
}

// The slot must hold a state, as slot.state indexes the behaviours directly.
bool AnimatorRuntime::callState(Animator& a, int layer, const StateSlot& slot, StateHook hook) {
    const auto& list =
        layers[static_cast<std::size_t>(layer)].behaviours[static_cast<std::size_t>(slot.state)];
    if (list.empty())
        return true;
    // Taken once, so the behaviours of the state are all told the same values even if one changes
    // the animator.
    const AnimatorStateInfo info = slotInfo(*graph, layer, slot);
    const Ref<Animator> self(&a);
    const std::shared_ptr<AnimatorController> keep = graph;
    for (std::size_t i = 0; i < list.size(); ++i) {
        StateMachineBehaviour& b = *list[i];
        switch (hook) {
        case StateHook::Enter:
            b.onStateEnter(a, info, layer);
            break;
        case StateHook::Update:
            b.onStateUpdate(a, info, layer);
            break;
        case StateHook::Move:
            b.onStateMove(a, info, layer);
            break;
        case StateHook::Exit:
            b.onStateExit(a, info, layer);
            break;
        }
        // Tested before list is touched again, because a reset made by the callback would have
        // cleared the layers that own it.
        if (!stillRunning(self, keep))
            return false;
    }
    return true;
}

bool AnimatorRuntime::stillRunning(const Ref<Animator>& self,
                                   const std::shared_ptr<AnimatorController>& keep) const {
    Animator* a = self.get();
    // The controller is read from the animator, not from graph, so a new assignment counts even
    // before reset has run. Being inactive ends the update only if the animator was active when it
    // began.
    return a && a->controller.ptr == keep && (!activeAtStart || a->isActiveAndEnabled());
}

void AnimatorRuntime::advance(int layer, StateSlot& slot, float dt, bool collect) {
    evaluateMotion(layer, slot);
    // Loops per second; a negative speed stands still. Speed 2 on a 0.8 s loop gives 2.5, so a dt
    // of 0.1 advances the time by 0.25.
    const float rate = std::max(0.0f, stateOf(*graph, layer, slot.state).speed) / slot.length;
    slot.prevTime = slot.time;
    slot.time += dt * rate;
    if (collect && !slot.leaves.empty()) {
        // Of a blend, only the heaviest clip fires its events, so that the walk and the run
        // of one blend do not both report the same step.
        const BlendLeaf* top = &slot.leaves.front();
        // The strict comparison lets the earlier leaf win a tie.
        for (const BlendLeaf& leaf : slot.leaves)
            if (leaf.weight > top->weight)
                top = &leaf;
        const AnimationClip& clip = graph->clips[static_cast<std::size_t>(top->clip)];
        eventScratch.clear();
        clip.eventsBetween(slot.prevTime, slot.time, slot.fresh, eventScratch);
        for (const ClipEvent* e : eventScratch)
            events.push_back({&clip, e});
    }
    // Hands the flag on to exitTimeReached, which runs after this and could no longer tell the
    // first step from fresh.
    slot.stepFromStart = slot.fresh;
    slot.fresh = false;
}

// All conditions must hold; a transition without any is held back by its exit time alone.
bool AnimatorRuntime::conditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParameterValue& v = params[static_cast<std::size_t>(c.parameter)];
        const AnimatorParameterType type = graph->parameters[static_cast<std::size_t>(c.parameter)].type;
        const float value = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::If:
            ok = v.b;
            break;
        case ConditionMode::IfNot:
            ok = !v.b;
            break;
        case ConditionMode::Greater:
            ok = value > c.threshold;
            break;
        case ConditionMode::Less:
            ok = value < c.threshold;
            break;
        case ConditionMode::Equals:
            // Compares the integer value with the rounded threshold, so 2.6 matches 3; Equals and
            // NotEqual never look at the float value.
            ok = v.i == static_cast<int>(std::lround(c.threshold));
            break;
        case ConditionMode::NotEqual:
            ok = v.i != static_cast<int>(std::lround(c.threshold));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The first match wins: any-state transitions in list order, then those of the current state.
// Returns an index into the layer's transitions, or -1.
int AnimatorRuntime::pickTransition(int layer) const {
    const AnimatorLayer& gl = graph->layers[static_cast<std::size_t>(layer)];
    const StateSlot& cur = layers[static_cast<std::size_t>(layer)].current;
    for (int i : gl.anyStateTransitions) {
        const AnimatorTransition& t = gl.transitions[static_cast<std::size_t>(i)];
        // Without this, a condition that stays true would restart the state over and over.
        if (t.to == cur.state && !t.canTransitionToSelf)
            continue;
        if (exitTimeReached(t, cur) && conditionsHold(t))
            return i;
    }
    for (int i : gl.states[static_cast<std::size_t>(cur.state)].transitions) {
        const AnimatorTransition& t = gl.transitions[static_cast<std::size_t>(i)];
        if (exitTimeReached(t, cur) && conditionsHold(t))
            return i;
    }
    return -1;
}

bool AnimatorRuntime::begin(Animator& a, int layer, int state, float duration, float offset,
                            bool offsetNormalized) {
    LayerRuntime& L = layers[static_cast<std::size_t>(layer)];
    // After this block L.next is the slot being left in either case. At 0.3 s of a 0.5 s
    // transition the weight is 0.6, so the destination becomes the source of the new one and the
    // old source gets the exit callback.
    if (L.inTransition) {
        // Interrupted: the heavier of the two stays as the source, the other one is left.
        if (L.transitionWeight() >= 0.5f)
            std::swap(L.current, L.next);
        L.inTransition = false;
        if (!callState(a, layer, L.next, StateHook::Exit))
            return false;
    }
    // An instant switch is prepared in spare so that current stays intact for its exit callback.
    StateSlot& dest = duration > 0.0f ? L.next : L.spare;
    initSlot(dest, layer, state, 0.0f);
    // Follows initSlot because the division needs the new length: 0.5 s into a 2 s state is 0.25.
    dest.time = dest.prevTime = offsetNormalized ? offset : offset / dest.length;
    if (duration > 0.0f) {
        L.inTransition = true;
        L.transitionDuration = duration;
        L.transitionElapsed = 0;
        return callState(a, layer, L.next, StateHook::Enter);
    }
    // Enter runs before Exit, with the new state already in current and the old one waiting in
    // spare.
    std::swap(L.current, L.spare);
    if (!callState(a, layer, L.current, StateHook::Enter))
        return false;
    return callState(a, layer, L.spare, StateHook::Exit);
}

// The finished source sits in next until its exit callback has run; with inTransition false,
// nothing else treats it as playing.
bool AnimatorRuntime::complete(Animator& a, int layer) {
    LayerRuntime& L = layers[static_cast<std::size_t>(layer)];
    std::swap(L.current, L.next);
    L.inTransition = false;
    return callState(a, layer, L.next, StateHook::Exit);
}

bool AnimatorRuntime::stepLayer(Animator& a, int layer, float dt) {
    LayerRuntime& L = layers[static_cast<std::size_t>(layer)];
    bool requested = false;
    if (L.pending.active) {
        // Copied and cleared before begin, so a request made by an enter or exit callback is kept
        // for the next step.
        const PlayRequest r = L.pending;
        L.pending.active = false;
        requested = true;
        // Asking for the state that is already fading in lets that fade continue and does not
        // restart it.
        if (!(L.inTransition && L.next.state == r.state)) {
            // A normalised duration is in loops of the current state: 0.25 of a 2 s loop is 0.5 s.
            const float duration = r.normalizedDuration ? r.duration * L.current.length : r.duration;
            if (!begin(a, layer, r.state, duration, r.offset, r.offsetNormalized))
                return false;
        }
    }
    // A layer of weight 0 keeps its clock and transitions running but adds no events.
    const bool collect = layer == 0 || L.weight > 0.0f;
    advance(layer, L.current, dt, collect);
    if (L.inTransition) {
        advance(layer, L.next, dt, collect);
        L.transitionElapsed += dt;
    }
    // Runs after the slots have advanced, so a transition picked here starts its clock on the next
    // step, while a requested one has already used this dt.
    if (!requested && !L.inTransition) {
        const int ti = pickTransition(layer);
        if (ti >= 0) {
            const AnimatorTransition& t =
                graph->layers[static_cast<std::size_t>(layer)].transitions[static_cast<std::size_t>(ti)];
            // Only the triggers of the chosen transition are used up, before begin, so that one
            // trigger drives one transition and the callbacks see it cleared.
            for (const AnimatorCondition& c : t.conditions)
                if (graph->parameters[static_cast<std::size_t>(c.parameter)].type ==
                    AnimatorParameterType::Trigger)
                    params[static_cast<std::size_t>(c.parameter)].b = false;
            const float duration = t.fixedDuration ? t.duration : t.duration * L.current.length;
            if (!begin(a, layer, t.to, duration, t.offset, true))
                return false;
        }
    }
    // A requested transition shorter than dt begins and completes within the same step.
    if (L.inTransition && L.transitionElapsed >= L.transitionDuration)
        return complete(a, layer);
    return true;
}

// Only the first layer moves the object. The result is in the object's own frame; update turns it
// into world space. On the step that completes a transition, the new current state counts in full.
void AnimatorRuntime::rootMotion(Vec3& displacement, float& yaw) const {
    displacement = Vec3(0.0f);
    yaw = 0.0f;
    if (layers.empty())
        return;
    const LayerRuntime& L = layers.front();
    const float w = L.inTransition ? L.transitionWeight() : 0.0f;
    const auto add = [&](const StateSlot& s, float weight) {
        if (weight <= 0.0f)
            return;
        for (const BlendLeaf& leaf : s.leaves) {
            const AnimationClip& clip = graph->clips[static_cast<std::size_t>(leaf.clip)];
            displacement += clip.rootDisplacement(s.prevTime, s.time) * (weight * leaf.weight);
            yaw += clip.rootYaw(s.prevTime, s.time) * (weight * leaf.weight);
        }
    };
    add(L.current, 1.0f - w);
    if (L.inTransition)
        add(L.next, w);
}

void AnimatorRuntime::accumulate(const StateSlot& slot, float slotWeight, float& total) {
    for (const BlendLeaf& leaf : slot.leaves) {
        const float w = slotWeight * leaf.weight;
        if (w <= kMinWeight)
            continue;
        // Counts leaves whether or not they key a given bone, while wRot and wPos count only those
        // that do; evaluatePose fills the difference from the rest pose.
        total += w;
        const AnimationClip& clip = graph->clips[static_cast<std::size_t>(leaf.clip)];
        const float t = clip.localTime(slot.time);
        for (const BoneTrack& track : clip.tracks) {
            const auto b = static_cast<std::size_t>(track.bone);
            if (!track.rotationTimes.empty()) {
                accRot[b] += alignedTo(accRot[b], sampleRotation(track, t)) * w;
                wRot[b] += w;
            }
            if (!track.positionTimes.empty()) {
                accPos[b] += samplePosition(track, t) * w;
                wPos[b] += w;
            }
        }
    }
}

void AnimatorRuntime::evaluatePose() {
    const std::size_t n = bones.size();
    // Starting from rest each frame returns a bone to it when no playing clip keys it any more.
    std::copy(restRot.begin(), restRot.end(), outRot.begin());
    std::copy(restPos.begin(), restPos.end(), outPos.begin());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const LayerRuntime& L = layers[l];
        const float layerWeight = l == 0 ? 1.0f : L.weight;
        // A layer playing no clips is passed over, so the pose of the layers below shows through.
        if (layerWeight <= 0.0f || (L.current.leaves.empty() && (!L.inTransition || L.next.leaves.empty())))
            continue;
        std::fill(accRot.begin(), accRot.end(), Quat(0, 0, 0, 0));
        std::fill(accPos.begin(), accPos.end(), Vec3(0.0f));
        std::fill(wRot.begin(), wRot.end(), 0.0f);
        std::fill(wPos.begin(), wPos.end(), 0.0f);
        float total = 0;
        const float w = L.inTransition ? L.transitionWeight() : 0.0f;
        accumulate(L.current, 1.0f - w, total);
        if (L.inTransition)
            accumulate(L.next, w, total);
        if (total <= 0.0f)
            continue;
        const std::vector<char>& mask = graph->layers[l].mask;
        for (std::size_t b = 0; b < n; ++b) {
            // An empty mask lets the layer affect the whole skeleton.
            if (!mask.empty() && !mask[b])
                continue;
            // A bone that only some of the layer's clips key takes the rest pose for the others.
            if (wRot[b] > 0.0f) {
                Quat q = accRot[b];
                // If clips weigh 0.7 and 0.3 and only the first keys the bone, the rest rotation
                // is added at 1 - 0.7 = 0.3.
                if (wRot[b] < total)
                    q += alignedTo(q, restRot[b]) * (total - wRot[b]);
                q = glm::normalize(q);
                // The first layer sets the pose; later ones pull it towards their own by layer
                // weight, in layer order and only on bones they key.
                outRot[b] = l == 0 ? q : nlerp(outRot[b], q, layerWeight);
            }
            if (wPos[b] > 0.0f) {
                // A height keyed at 2 with weight 0.7 over a rest height of 1 gives (1.4 + 0.3) /
                // 1 = 1.7.
                const Vec3 p = (accPos[b] + restPos[b] * (total - wPos[b])) / total;
                outPos[b] = l == 0 ? p : outPos[b] + (p - outPos[b]) * layerWeight;
            }
        }
    }
}

void AnimatorRuntime::writePose() {
    writeBones.clear();
    writePos.clear();
    writeRot.clear();
    for (std::size_t b = 0; b < bones.size(); ++b) {
        Transform* t = bones[b].get();
        if (!t)
            continue;
        // A bone that already holds its pose (one no clip moves, untouched by IK since) is
        // not written again: a write dirties its whole subtree.
        const Vec3 p = t->localPosition();
        const Quat q = t->localRotation();
        const float d = q.w * outRot[b].w + q.x * outRot[b].x + q.y * outRot[b].y + q.z * outRot[b].z;
        // Needs the same sign as well: an equal rotation stored as -q gives a dot product near -1
        // and is written.
        if (p == outPos[b] && d > 1.0f - 1e-7f)
            continue;
        writeBones.push_back(t);
        writePos.push_back(outPos[b]);
        writeRot.push_back(outRot[b]);
    }
    Transform::setLocalPoses(writeBones.data(), writePos.data(), writeRot.data(), writeBones.size());
}

bool AnimatorRuntime::update(Animator& a, float dt, bool pose) {
    const Ref<Animator> self(&a);
    const std::shared_ptr<AnimatorController> keep = graph;
    const auto alive = [&] { return stillRunning(self, keep); };
    // Must precede the first callback, since stillRunning reads it.
    activeAtStart = a.isActiveAndEnabled();
    events.clear();

    if (!entered) {
        // Set before the callbacks, so they are not started again if one of them ends this update.
        entered = true;
        for (std::size_t l = 0; l < layers.size(); ++l)
            if (!callState(a, static_cast<int>(l), layers[l].current, StateHook::Enter))
                return false;
    }
    // All layers step before the first update callback, which therefore sees each of them at its
    // new time.
    for (std::size_t l = 0; l < layers.size(); ++l)
        if (!stepLayer(a, static_cast<int>(l), dt))
            return false;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (!callState(a, static_cast<int>(l), layers[l].current, StateHook::Update))
            return false;
        if (layers[l].inTransition && !callState(a, static_cast<int>(l), layers[l].next, StateHook::Update))
            return false;
    }

    Vec3 displacement;
    float yaw;
    rootMotion(displacement, yaw);
    Transform& root = a.transform();
    const Quat rotation = root.rotation();
    a.deltaPosition_ = rotation * displacement;
    a.deltaRotation_ = yaw != 0.0f ? angleAxis(yaw, vec3::up) : kIdentity;
    // The deltas and targets are stored before onAnimatorMove, so a behaviour can use them to move
    // the object itself.
    a.rootPosition_ = root.position() + a.deltaPosition_;
    a.rootRotation_ = glm::normalize(a.deltaRotation_ * rotation);
    a.collectBehaviours();
    // Indexed and fetched through Ref each time, because a callback may destroy or disable a
    // behaviour further down the list.
    for (std::size_t i = 0; i < objectBehaviours.size(); ++i) {
        Behaviour* b = objectBehaviours[i].get();
        if (!b || !b->isActiveAndEnabled())
            continue;
        b->onAnimatorMove();
        if (!alive())
            return false;
    }
    // Without motion the transform is left untouched.
    if (a.applyRootMotion && !a.rootMotionHandledByScript && (displacement != Vec3(0.0f) || yaw != 0.0f))
        root.setPositionAndRotation(a.rootPosition_, a.rootRotation_);
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (!callState(a, static_cast<int>(l), layers[l].current, StateHook::Move))
            return false;
        if (layers[l].inTransition && !callState(a, static_cast<int>(l), layers[l].next, StateHook::Move))
            return false;
    }

    // A culled animator has still had its state machine, callbacks and root motion, and fires its
    // events.
    if (!pose)
        return fireEvents(a);
    evaluatePose();
    // Written before the IK callbacks so that they work on this frame's skeleton.
    writePose();

    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (!graph->layers[l].ikPass)
            continue;
        for (std::size_t i = 0; i < objectBehaviours.size(); ++i) {
            Behaviour* b = objectBehaviours[i].get();
            if (!b || !b->isActiveAndEnabled())
                continue;
            b->onAnimatorIK(static_cast<int>(l));
            if (!alive())
                return false;
        }
    }
    // Modifiers come after IK and adjust its result, in list order; a missing or inactive one is
    // skipped.
    for (std::size_t i = 0; i < a.modifiers_.size(); ++i) {
        AnimatorPoseModifier* m = a.modifiers_[i].get();
        if (!m || !m->isActiveAndEnabled())
            continue;
        m->modifyPose(a, dt);
        if (!alive())
            return false;
    }
    // Last, so receivers find the finished pose and nothing in this update remains to run if one
    // of them destroys the animator.
    return fireEvents(a);
}

} // namespace engine
