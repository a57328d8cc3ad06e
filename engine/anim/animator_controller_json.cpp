// Reading graph files: the JSON layout is described in animator_controller.h. Every name a
// graph uses (states, clips, parameters, bones, callback types and their fields) is checked
// here, so that a graph that loads plays without surprises; a failure names the file and
// the offending name.
#include "engine/anim/animator_controller.h"
#include "engine/anim/graph_reader.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/state_behaviour_fields.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/reflect/registry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine::anim_detail {

using json_util::inQuotes;
using json_util::isFiniteNumber;

// The json library throws on an access that does not fit the value, such as reading text as a
// number. Here that becomes an ordinary failure with a message; exceptions of other types pass
// through to the caller.
std::shared_ptr<AnimatorController> GraphReader::read(std::string_view text, const std::string& name) {
    try {
        return readJson(text, name);
    } catch (const json::exception& e) {
        fail(e.what());
        return nullptr;
    }
}

// Records a failure and returns false, so that a check can end in "return fail(...)". The first
// message is kept and later ones are dropped. It starts with file_ while a clip library is being
// read and with source_ otherwise, so file_ must be set and cleared around the work on each
// library.
bool GraphReader::fail(const std::string& msg) {
    if (error.empty())
        error = (file_.empty() ? source_ : file_) + ": " + msg;
    return false;
}

// Refuses unknown keys, so a misspelt optional key is reported instead of silently leaving its
// default: "speeed" on a state fails rather than giving speed 1. Success also means that obj is an
// object, which is why the readers call this before looking anything up.
bool GraphReader::keys(const json& obj, std::initializer_list<const char*> allowed,
                       const std::string& where) {
    if (!obj.is_object())
        return fail(where + " is not an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* k : allowed)
            known = known || it.key() == k;
        if (!known)
            return fail(where + ": unknown key " + inQuotes(it.key()));
    }
    return true;
}

bool GraphReader::text(const json& obj, const char* key, std::string& out, const std::string& where,
                       bool required) {
    auto it = obj.find(key);
    if (it == obj.end())
        return !required || fail(where + ": missing " + inQuotes(key));
    if (!it->is_string() || it->get<std::string>().empty())
        return fail(where + ": " + inQuotes(key) + " must be a non-empty string");
    out = it->get<std::string>();
    return true;
}

// An absent optional key is a success that leaves out as it was, so the defaults come from the
// structs: a transition without 'duration' keeps 0.1, a state without 'speed' keeps 1.
bool GraphReader::number(const json& obj, const char* key, float& out, const std::string& where,
                         bool required) {
    auto it = obj.find(key);
    if (it == obj.end())
        return !required || fail(where + ": missing " + inQuotes(key));
    if (!isFiniteNumber(*it))
        return fail(where + ": " + inQuotes(key) + " must be a number");
    out = it->get<float>();
    return true;
}

bool GraphReader::flag(const json& obj, const char* key, bool& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end())
        return true;
    if (!it->is_boolean())
        return fail(where + ": " + inQuotes(key) + " must be true or false");
    out = it->get<bool>();
    return true;
}

bool GraphReader::readParameters(const json& root) {
    auto it = root.find("parameters");
    if (it == root.end())
        return true;
    if (!it->is_array())
        return fail("'parameters' must be a list");
    for (const json& p : *it) {
        AnimatorParameter param;
        if (!keys(p, {"name", "type", "default"}, "a parameter") ||
            !text(p, "name", param.name, "a parameter"))
            return false;
        const std::string where = "parameter " + inQuotes(param.name);
        if (g_->findParameter(param.name) >= 0)
            return fail(where + " is defined twice");
        std::string type;
        if (!text(p, "type", type, where))
            return false;
        auto def = p.find("default");
        const bool hasDefault = def != p.end();
        if (type == "float") {
            param.type = AnimatorParameterType::Float;
            if (!number(p, "default", param.defaultFloat, where))
                return false;
        } else if (type == "int") {
            param.type = AnimatorParameterType::Int;
            // Asks how the number was written, not what it is worth: 2.0 is refused just as 2.5
            // is.
            if (hasDefault && !def->is_number_integer())
                return fail(where + ": 'default' must be a whole number");
            param.defaultInt = hasDefault ? def->get<int>() : 0;
        } else if (type == "bool" || type == "trigger") {
            param.type = type == "bool" ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger;
            if (!flag(p, "default", param.defaultBool, where))
                return false;
        } else {
            return fail(where + ": type " + inQuotes(type) + " is not float, int, bool or trigger");
        }
        g_->parameters.push_back(std::move(param));
        // Indexed after each addition, because the duplicate check at the top of the loop searches
        // through this lookup, as do the readers of blends and conditions later.
        g_->index();
    }
    return true;
}

// Resolves a blend parameter's name to its index, so the parameters must have been read before. An
// int parameter is refused, not converted.
bool GraphReader::floatParameter(const json& v, int& out, const std::string& where) {
    if (!v.is_string())
        return fail(where + ": the blend parameter must be a name");
    out = g_->findParameter(v.get<std::string>());
    if (out < 0)
        return fail(where + ": no parameter " + inQuotes(v.get<std::string>()));
    if (g_->parameters[static_cast<std::size_t>(out)].type != AnimatorParameterType::Float)
        return fail(where + ": blend parameter " + inQuotes(v.get<std::string>()) + " is not a float");
    return true;
}

bool GraphReader::clipRef(const json& v, int& out, const std::string& where) {
    if (!v.is_string())
        return fail(where + ": 'clip' must be a clip name");
    out = g_->findClip(v.get<std::string>());
    return out >= 0 || fail(where + ": no clip " + inQuotes(v.get<std::string>()));
}

// Fills m from a blend. The kind and its parameters come first, since the kind decides what each
// child must carry; then the children, with their clips as indices into the graph's clips; then
// the checks that need all children at once.
bool GraphReader::readBlend(const json& b, Motion& m, const std::string& where) {
    if (!keys(b, {"type", "parameter", "parameters", "children"}, where + " blend"))
        return false;
    std::string type;
    if (!text(b, "type", type, where + " blend"))
        return false;
    auto children = b.find("children");
    if (children == b.end() || !children->is_array() || children->empty())
        return fail(where + ": a blend needs a non-empty list of 'children'");
    if (type == "1D") {
        m.kind = MotionKind::Blend1D;
        if (!b.contains("parameter"))
            return fail(where + ": a 1D blend needs a 'parameter'");
        if (!floatParameter(b["parameter"], m.parameterX, where))
            return false;
    } else if (type == "2D") {
        m.kind = MotionKind::Blend2D;
        auto ps = b.find("parameters");
        if (ps == b.end() || !ps->is_array() || ps->size() != 2)
            return fail(where + ": a 2D blend needs two 'parameters'");
        if (!floatParameter((*ps)[0], m.parameterX, where) || !floatParameter((*ps)[1], m.parameterY, where))
            return false;
    } else {
        return fail(where + ": blend type " + inQuotes(type) + " is not 1D or 2D");
    }
    for (const json& c : *children) {
        BlendChild child;
        if (!keys(c, {"clip", "threshold", "position"}, where + " blend child"))
            return false;
        if (!c.contains("clip") || !clipRef(c["clip"], child.clip, where))
            return false;
        if (m.kind == MotionKind::Blend1D) {
            if (!number(c, "threshold", child.threshold, where + " blend child", true))
                return false;
        } else {
            auto pos = c.find("position");
            if (pos == c.end() || !pos->is_array() || pos->size() != 2 || !isFiniteNumber((*pos)[0]) ||
                !isFiniteNumber((*pos)[1]))
                return fail(where + ": a 2D blend child needs a 'position' of 2 numbers");
            child.position = Vec2((*pos)[0].get<float>(), (*pos)[1].get<float>());
        }
        m.children.push_back(child);
    }
    if (m.kind == MotionKind::Blend1D) {
        // Puts the thresholds in ascending order whatever the order in the file: 3, 0, 1.5 become
        // 0, 1.5, 3. Equal thresholds are then neighbours, so one pass finds them; 0, 2, 2 is
        // refused because its last two children would have a gap of 0 to blend across.
        std::stable_sort(m.children.begin(), m.children.end(),
                         [](const BlendChild& a, const BlendChild& c) { return a.threshold < c.threshold; });
        for (std::size_t i = 1; i < m.children.size(); ++i)
            if (m.children[i].threshold == m.children[i - 1].threshold)
                return fail(where + ": two blend children share the threshold " +
                            std::to_string(m.children[i].threshold));
    } else {
        // Points in the plane have no such order, so each pair is compared: 4 children take 6
        // comparisons. The children stay in the file's order.
        for (std::size_t i = 0; i < m.children.size(); ++i)
            for (std::size_t j = i + 1; j < m.children.size(); ++j)
                if (m.children[i].position == m.children[j].position)
                    return fail(where + ": two blend children share a position");
    }
    return true;
}

// Checks a state callback by making one: the type must be registered, creatable and derived from
// StateMachineBehaviour, and the fields must apply to the new instance. That instance is dropped
// on return; the state keeps just the type and the fields as text, from which each animator's own
// instance is made later.
bool GraphReader::readBehaviour(const json& b, AnimatorState& state, const std::string& where) {
    if (!keys(b, {"type", "fields"}, where + " callback"))
        return false;
    std::string typeName;
    if (!text(b, "type", typeName, where + " callback"))
        return false;
    const reflect::ClassInfo* cls = reflect::Registry::instance().find(typeName);
    if (!cls || !cls->isComponent || !cls->create)
        return fail(where + ": no state callback type " + inQuotes(typeName));
    std::unique_ptr<Component> made = cls->create();
    // A registered component need not be a state callback, so the made object itself is asked.
    auto* smb = dynamic_cast<StateMachineBehaviour*>(made.get());
    if (!smb)
        return fail(where + ": " + inQuotes(typeName) + " is not a state callback type");
    json fields = json::object();
    if (auto f = b.find("fields"); f != b.end())
        fields = *f;
    if (!fields.is_object())
        return fail(where + " callback " + typeName + ": 'fields' must be an object");
    AuthoredStateBehaviour authored{cls, fields.dump()};
    std::string why;
    // Applying the fields to the throwaway instance brings a refused field to light while the
    // graph loads, when the message can still name the state.
    if (!applyStateBehaviourFields(authored, *made, where + " callback " + typeName, why))
        return fail(why);
    state.behaviours.push_back(std::move(authored));
    return true;
}

// Reads one state into the layer. Its clip, blend and callbacks are resolved at once, against
// clips and parameters already read; its transitions are filled in by readTransition, when all
// states of the layer are known. With neither 'clip' nor 'blend' the motion stays
// MotionKind::None.
bool GraphReader::readState(const json& s, AnimatorLayer& layer, const std::string& layerWhere) {
    AnimatorState state;
    if (!keys(s, {"name", "tag", "speed", "clip", "blend", "behaviours"}, "a state of " + layerWhere) ||
        !text(s, "name", state.name, "a state of " + layerWhere))
        return false;
    const std::string where = "state " + inQuotes(state.name) + " of " + layerWhere;
    // stateRef takes "Any" in a transition's 'from' as the any-state, so a real state of that name
    // could not be given as a source.
    if (state.name == "Any")
        return fail(where + ": 'Any' names the any-state and cannot be a state");
    for (const AnimatorState& other : layer.states)
        if (other.name == state.name)
            return fail(where + " is defined twice");
    if (!text(s, "tag", state.tag, where, false) || !number(s, "speed", state.speed, where))
        return false;
    if (state.speed < 0.0f)
        return fail(where + ": speed must not be negative");
    if (s.contains("clip") && s.contains("blend"))
        return fail(where + " has both a 'clip' and a 'blend'");
    if (s.contains("clip")) {
        state.motion.kind = MotionKind::Clip;
        if (!clipRef(s["clip"], state.motion.clip, where))
            return false;
    } else if (s.contains("blend") && !readBlend(s["blend"], state.motion, where)) {
        return false;
    }
    if (auto bs = s.find("behaviours"); bs != s.end()) {
        if (!bs->is_array())
            return fail(where + ": 'behaviours' must be a list");
        for (const json& b : *bs)
            if (!readBehaviour(b, state, where))
                return false;
    }
    layer.states.push_back(std::move(state));
    return true;
}

// Resolves one end of a transition to a state index. "Any" is special only as the source; as the
// destination it is looked up like other names and fails, since readState lets no state have it.
// kAnyState and a failed lookup are both -1, so callers must go by the returned bool and not by
// out.
bool GraphReader::stateRef(const AnimatorLayer& layer, const json& t, const char* key, int& out,
                           const std::string& where) {
    std::string name;
    if (!text(t, key, name, where))
        return false;
    if (std::string(key) == "from" && name == "Any") {
        out = kAnyState;
        return true;
    }
    out = layer.findState(name);
    return out >= 0 || fail(where + ": no state " + inQuotes(name));
}

// Appends one condition to t after checking that its mode fits the parameter's type: if and ifNot
// need a bool or trigger, greater and less a float or int, equals and notEqual an int. So
// "greater" on a trigger and "equals" on a float are both refused.
bool GraphReader::readCondition(const json& c, AnimatorTransition& t, const std::string& where) {
    AnimatorCondition cond;
    std::string param;
    std::string mode;
    if (!keys(c, {"parameter", "mode", "threshold"}, where + " condition") ||
        !text(c, "parameter", param, where + " condition") || !text(c, "mode", mode, where + " condition") ||
        !number(c, "threshold", cond.threshold, where + " condition"))
        return false;
    cond.parameter = g_->findParameter(param);
    if (cond.parameter < 0)
        return fail(where + ": no parameter " + inQuotes(param));
    const AnimatorParameterType type = g_->parameters[static_cast<std::size_t>(cond.parameter)].type;
    const bool isBool = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    bool ok = false;
    if (mode == "if" || mode == "ifNot") {
        cond.mode = mode == "if" ? ConditionMode::If : ConditionMode::IfNot;
        ok = isBool;
    } else if (mode == "greater" || mode == "less") {
        cond.mode = mode == "greater" ? ConditionMode::Greater : ConditionMode::Less;
        ok = !isBool;
    } else if (mode == "equals" || mode == "notEqual") {
        cond.mode = mode == "equals" ? ConditionMode::Equals : ConditionMode::NotEqual;
        ok = type == AnimatorParameterType::Int;
    } else {
        return fail(where + ": condition mode " + inQuotes(mode) + " is unknown");
    }
    if (!ok)
        return fail(where + ": mode " + inQuotes(mode) + " does not apply to parameter " + inQuotes(param));
    t.conditions.push_back(cond);
    return true;
}

// Reads one transition, stores it in the layer and notes its index with the source state or in the
// any-state list. The layer's states must be complete and indexed by then, because both ends are
// looked up by name.
bool GraphReader::readTransition(const json& j, AnimatorLayer& layer, const std::string& layerWhere) {
    const std::string where0 = "a transition of " + layerWhere;
    if (!keys(j,
              {"from", "to", "conditions", "exitTime", "duration", "fixedDuration", "offset",
               "canTransitionToSelf"},
              where0))
        return false;
    AnimatorTransition t;
    if (!stateRef(layer, j, "from", t.from, where0) || !stateRef(layer, j, "to", t.to, where0))
        return false;
    const std::string where = "transition from " + inQuotes(j["from"].get<std::string>()) + " to " +
                              inQuotes(j["to"].get<std::string>()) + " of " + layerWhere;
    if (auto cs = j.find("conditions"); cs != j.end()) {
        if (!cs->is_array())
            return fail(where + ": 'conditions' must be a list");
        for (const json& c : *cs)
            if (!readCondition(c, t, where))
                return false;
    }
    // Presence decides, not the value: an 'exitTime' of 0 counts as an exit time, whereas leaving
    // the key out means none, though t.exitTime is 0 in both cases.
    t.hasExitTime = j.contains("exitTime");
    if (!number(j, "exitTime", t.exitTime, where) || !number(j, "duration", t.duration, where) ||
        !number(j, "offset", t.offset, where) || !flag(j, "fixedDuration", t.fixedDuration, where) ||
        !flag(j, "canTransitionToSelf", t.canTransitionToSelf, where))
        return false;
    if (t.exitTime < 0.0f || t.duration < 0.0f || t.offset < 0.0f)
        return fail(where + ": exit time, duration and offset must not be negative");
    if (!t.hasExitTime && t.conditions.empty())
        return fail(where + " has neither conditions nor an exit time");
    // Taken before the push, so it is the place the transition is about to get: with 2 already
    // stored it is 2. Transitions are only appended, so indices noted earlier stay right and each
    // list keeps the order of the file.
    const int index = static_cast<int>(layer.transitions.size());
    if (t.from == kAnyState)
        layer.anyStateTransitions.push_back(index);
    else
        layer.states[static_cast<std::size_t>(t.from)].transitions.push_back(index);
    layer.transitions.push_back(std::move(t));
    return true;
}

// Reads a layer in steps that build on each other: the mask against the finished bone list, all
// states, the state lookup, then the default state and the transitions that use it. The layer
// joins the graph only once all of it was accepted.
bool GraphReader::readLayer(const json& l) {
    AnimatorLayer layer;
    if (!keys(l, {"name", "weight", "defaultState", "ikPass", "mask", "states", "transitions"}, "a layer") ||
        !text(l, "name", layer.name, "a layer"))
        return false;
    const std::string where = "layer " + inQuotes(layer.name);
    for (const AnimatorLayer& other : g_->layers)
        if (other.name == layer.name)
            return fail(where + " is defined twice");
    if (!number(l, "weight", layer.defaultWeight, where) || !flag(l, "ikPass", layer.ikPass, where))
        return false;
    if (layer.defaultWeight < 0.0f || layer.defaultWeight > 1.0f)
        return fail(where + ": weight must lie in 0..1");
    if (auto mask = l.find("mask"); mask != l.end()) {
        if (!mask->is_array())
            return fail(where + ": 'mask' must be a list of bone names");
        // One entry per graph bone: naming bones 3 and 5 sets those two to 1 and leaves the others
        // 0. An absent 'mask' keeps the list empty, which means all bones, while an empty 'mask'
        // list gives all zeros, so the layer poses none.
        layer.mask.assign(g_->bones.size(), 0);
        for (const json& b : *mask) {
            const int bone = b.is_string() ? g_->findBone(b.get<std::string>()) : -1;
            if (bone < 0)
                return fail(where + ": mask bone " +
                            (b.is_string() ? inQuotes(b.get<std::string>()) : json_util::shortText(b)) +
                            " is not a bone of this graph");
            layer.mask[static_cast<std::size_t>(bone)] = 1;
        }
    }
    auto states = l.find("states");
    if (states == l.end() || !states->is_array() || states->empty())
        return fail(where + " needs a non-empty list of 'states'");
    for (const json& s : *states)
        if (!readState(s, layer, where))
            return false;
    // findState works from here on, so this must come after the last state and before the default
    // state and the transitions. Transitions added to the states later do not disturb it, as only
    // names are indexed.
    layer.index();
    // Without the key defaultState stays 0, the first state listed, which exists because the list
    // was checked not to be empty.
    if (l.contains("defaultState")) {
        std::string def;
        if (!text(l, "defaultState", def, where))
            return false;
        layer.defaultState = layer.findState(def);
        if (layer.defaultState < 0)
            return fail(where + ": default state " + inQuotes(def) + " is not a state of the layer");
    }
    if (auto ts = l.find("transitions"); ts != l.end()) {
        if (!ts->is_array())
            return fail(where + ": 'transitions' must be a list");
        for (const json& t : *ts)
            if (!readTransition(t, layer, where))
                return false;
    }
    g_->layers.push_back(std::move(layer));
    return true;
}

// Reads the whole graph in an order where each step finds what it refers to: bones, clips, events
// added to clips, parameters, layers. On failure it returns null with the message in error, and
// the graph built so far is dropped.
std::shared_ptr<AnimatorController> GraphReader::readJson(std::string_view text, const std::string& name) {
    json root;
    std::string why;
    if (!json_util::parseText(text, root, why)) {
        fail("not valid JSON: " + why);
        return nullptr;
    }
    if (!keys(root, {"clipLibraries", "bones", "parameters", "clips", "clipEvents", "layers"}, "the graph"))
        return nullptr;
    auto graph = std::make_shared<AnimatorController>();
    g_ = graph.get();
    graph->name = name;
    graph->source = source_;
    // The humanoid bones come first and in enum order, so the graph number of such a bone equals
    // its HumanBodyBone value.
    for (int i = 0; i < kHumanBoneCount; ++i)
        graph->bones.emplace_back(humanBoneName(static_cast<HumanBodyBone>(i)));

    const std::vector<Library> libs = readLibraries(root);
    if (!error.empty())
        return nullptr;
    // All bones are gathered before the first clip is read, since tracks store bone numbers. A
    // clip in one library may therefore key a bone that only another library or the graph names.
    for (const Library& lib : libs) {
        file_ = lib.path;
        if (!keys(lib.root, {"bones", "clips"}, "the clip library") ||
            !readBones(lib.root, "the clip library"))
            return nullptr;
    }
    file_.clear();
    if (!readBones(root, "the graph"))
        return nullptr;
    graph->index();
    for (const Library& lib : libs) {
        file_ = lib.path;
        if (!readClips(lib.root, "the clip library"))
            return nullptr;
    }
    file_.clear();
    // The order matters: clipEvents needs the clips of both sources, and the layers below need
    // clips and parameters. file_ is empty again, so messages name the graph.
    if (!readClips(root, "the graph") || !readClipEvents(root) || !readParameters(root))
        return nullptr;
    auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_array() || layers->empty()) {
        fail("the graph needs a non-empty list of 'layers'");
        return nullptr;
    }
    for (const json& l : *layers)
        if (!readLayer(l))
            return nullptr;
    graph->index();
    return graph;
}

} // namespace engine::anim_detail

namespace engine {

using anim_detail::GraphReader;

// Runs one reader over the text. error is overwritten either way: it ends up empty on success, and
// a graph is returned only when there is no message.
std::shared_ptr<AnimatorController> parseAnimatorController(std::string_view text, const std::string& name,
                                                            const std::string& source, std::string& error,
                                                            const std::string& animatorsDir) {
    GraphReader reader(source, animatorsDir);
    auto graph = reader.read(text, name);
    error = reader.error;
    if (!error.empty())
        return nullptr;
    return graph;
}

std::shared_ptr<AnimatorController> loadAnimatorControllerFrom(const std::string& dir,
                                                               const std::string& name, std::string& error) {
    error.clear();
    // Checked before the path is built: a name may hold no dots, so it cannot climb out of dir,
    // while "creatures/wolf" leads to creatures/wolf.json below it.
    if (!isSafeAnimatorName(name)) {
        error = "animation graph '" + name + "': not a valid graph name";
        return nullptr;
    }
    const std::string path = dir + "/" + name + ".json";
    const auto text = readTextFile(path);
    if (!text) {
        error = path + ": animation graph '" + name + "' not found";
        return nullptr;
    }
    // The path serves as the source, so messages name the file, and dir is passed on for the clip
    // libraries below it.
    return parseAnimatorController(*text, name, path, error, dir);
}

// The content directory comes from the running engine, so without one this fails with a message
// before touching a file.
std::shared_ptr<AnimatorController> loadAnimatorController(const std::string& name, std::string& error) {
    if (!Engine::hasCurrent()) {
        error = "animation graph '" + name + "': no engine to find the content directory";
        return nullptr;
    }
    return loadAnimatorControllerFrom(Engine::current().paths().contentDir + "/animators", name, error);
}

} // namespace engine
