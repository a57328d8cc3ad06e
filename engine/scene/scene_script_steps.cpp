// The script runner's registry of step and expectation kinds, and its own kinds: what each
// does, and (in one table) what the script reader checks of it before anything runs.
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_ext.h"
#include "engine/scene/value_json.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

namespace engine::script {

namespace {

struct Entry {
    StepFn run;
    CheckFn check;
};
struct Tables {
    std::map<std::string, Entry> steps;
    std::map<std::string, Entry> expectations;
};

std::string onlyKeys(const Value& obj, const std::vector<const char*>& keys) {
    for (const Value::Member& m : obj.asRecord()) {
        bool known = false;
        for (const char* k : keys)
            known = known || m.key == k;
        if (!known)
            return "unknown key \"" + m.key + "\"";
    }
    return {};
}

std::string needString(const Value& obj, const char* key) {
    if (!obj[key].isString() || obj[key].asString().empty())
        return std::string("\"") + key + "\" needs a non-empty string";
    return {};
}

std::string checkTarget(const Value& s, const char* key) {
    std::string why = needString(s, key);
    if (!why.empty())
        return why;
    const std::string& t = s[key].asString();
    if (t[0] != '@' && t[0] != '#')
        return std::string("\"") + key + "\" is a target (\"@Path\", \"@Path#Type\" or \"#Type\")";
    return {};
}

// File names of scripts stay inside their folder: relative, without "..".
bool safeRelativeFile(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(name))
        if (part == "..")
            return false;
    return true;
}

Object* objectOf(const Resolved& r) {
    return r.component ? static_cast<Object*>(r.component) : static_cast<Object*>(r.object);
}

std::string fieldTarget(const std::string& target, const std::string& path) {
    return !path.empty() && path[0] == '[' ? target + path : target + "." + path;
}

std::string prefText(const PrefStore::Value& v) {
    if (auto* i = std::get_if<int>(&v))
        return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v))
        return Value(*f).dump();
    return Value(std::get<std::string>(v)).dump();
}

bool prefEquals(const PrefStore::Value& v, const Value& want) {
    if (auto* i = std::get_if<int>(&v)) {
        if (want.isInt())
            return want.asInt() == *i;
        return want.isNumber() && std::fabs(want.asNumber() - *i) <= 1e-4;
    }
    if (auto* f = std::get_if<float>(&v))
        return want.isNumber() && std::fabs(want.asNumber() - *f) <= 1e-4;
    return want.isString() && want.asString() == std::get<std::string>(v);
}

Outcome stepCall(Context& ctx, const Value& s) {
    const std::string target = s["call"].asString();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    Object* o = objectOf(*r);
    if (!o)
        return Outcome::failure(target + (r->type ? " is null" : " names no object"));
    ContextResolver refs(ctx);
    PreparedCall call;
    const nlohmann::json arg = toJson(s["arg"]);
    if (!prepareCall(*o, s["op"].asString(), s.has("arg") ? &arg : nullptr, refs, nullptr, call, error))
        return Outcome::failure(error);
    call.invoke();
    return Outcome::success();
}

Outcome stepSet(Context& ctx, const Value& s) {
    const std::string target = fieldTarget(s["set"].asString(), s["field"].asString());
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->type)
        return Outcome::failure(target + " is not a field");
    if (r->insideCopy)
        return Outcome::failure(target + " is reached through a read-only property");
    ContextResolver refs(ctx);
    const nlohmann::json value = toJson(s["value"]);
    if (r->viaProperty) {
        if (!r->field || r->field->readOnly || !r->field->set)
            return Outcome::failure(target + " is read-only");
        if (!valueFromJson(value, *r->type, r->address, refs, error))
            return Outcome::failure(target + ": " + error);
        r->field->set(r->owner, r->address);
        return Outcome::success();
    }
    if (r->field && r->field->readOnly)
        return Outcome::failure(target + " is read-only");
    if (!valueFromJson(value, *r->type, r->address, refs, error))
        return Outcome::failure(target + ": " + error);
    return Outcome::success();
}

Outcome stepLoad(Context& ctx, const Value& s) {
    const std::string name = s["load"].asString();
    SceneManager& sm = SceneManager::of(ctx.engine());
    if (!sm.sceneExists(name))
        return Outcome::failure("no scene \"" + name + "\"");
    auto op = sm.loadScene(name);
    if (op->failed())
        return Outcome::failure(op->error());
    Outcome out;
    // The scene switches in at the end of this frame; the steps after it see it loaded.
    out.done = [op] { return op->isDone() || op->failed(); };
    return out;
}

Outcome stepDump(Context& ctx, const Value& s) {
    const std::string path = ctx.resolveFile(s["dump"].asString());
    if (path.empty())
        return Outcome::failure("the dump file must stay in the script's folder");
    std::error_code ec;
    const auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty())
        std::filesystem::create_directories(dir, ec);
    std::string error;
    if (!writeSceneDump(ctx.engine(), path, error))
        return Outcome::failure("cannot write " + path + ": " + error);
    return Outcome::success();
}

std::string expectationKind(const Value& e, std::string& error);

Outcome stepExpect(Context& ctx, const Value& s) {
    const Value& e = s["expect"];
    std::string error;
    const std::string kind = expectationKind(e, error);
    const ExpectFn* fn = kind.empty() ? nullptr : findExpectation(kind);
    if (!fn)
        return Outcome::failure(error);
    return (*fn)(ctx, e);
}

Outcome expectPref(Context& ctx, const Value& e) {
    const std::string key = e["pref"].asString();
    const auto v = ctx.engine().prefs().get(key);
    if (e.has("absent")) {
        const bool wantAbsent = e["absent"].asBool();
        if (wantAbsent == !v)
            return Outcome::success();
        return Outcome::failure("pref \"" + key + "\" is " + (v ? prefText(*v) : "absent"));
    }
    if (!v)
        return Outcome::failure("pref \"" + key + "\" is absent");
    if (!prefEquals(*v, e["equals"]))
        return Outcome::failure("pref \"" + key + "\" is " + prefText(*v));
    return Outcome::success();
}

Outcome expectLog(Context& ctx, const Value& e) {
    const std::string text = e["log"].asString();
    if (ctx.logged(text))
        return Outcome::success();
    return Outcome::failure("no line containing " + Value(text).dump() + " was logged");
}

Outcome expectActive(Context& ctx, const Value& e) {
    const std::string target = e["active"].asString();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->object)
        return Outcome::failure(target + (r->type ? " is null" : " names no object"));
    const bool active = r->object->activeInHierarchy();
    if (active == e["equals"].asBool())
        return Outcome::success();
    return Outcome::failure(target + " is " + (active ? "active" : "inactive") + " in the hierarchy");
}

Outcome expectField(Context& ctx, const Value& e) {
    const std::string target = fieldTarget(e["field"].asString(), e["name"].asString());
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->type)
        return Outcome::failure(target + " is not a field");
    ContextResolver refs(ctx);
    std::string found;
    if (valueMatches(*r->type, r->address, toJson(e["equals"]), refs, found))
        return Outcome::success();
    return Outcome::failure(target + " is " + found);
}

Outcome expectPosition(Context& ctx, const Value& e) {
    const std::string target = e["position"].asString();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->object)
        return Outcome::failure(target + (r->type ? " is null" : " names no object"));
    const Vec3 want(e["near"][0].asFloat(), e["near"][1].asFloat(), e["near"][2].asFloat());
    const double within = e.has("within") ? e["within"].asNumber() : 0.01;
    const Vec3 at = r->object->transform().position();
    const float d = distance(at, want);
    if (d <= within)
        return Outcome::success();
    return Outcome::failure(target + " is at " + Value::list({at.x, at.y, at.z}).dump() + ", " +
                            std::to_string(d) + " m from " + e["near"].dump());
}

Outcome expectScene(Context& ctx, const Value& e) {
    const std::string name = e["scene"].asString();
    if (SceneManager::of(ctx.engine()).loadedScene(name))
        return Outcome::success();
    std::string loaded;
    for (Scene* s : ctx.engine().loadedScenes())
        if (s->isLoaded())
            loaded += (loaded.empty() ? "" : ", ") + s->name();
    return Outcome::failure("scene \"" + name +
                            "\" is not loaded (loaded: " + (loaded.empty() ? "none" : loaded) + ")");
}

Outcome expectTimescale(Context& ctx, const Value& e) {
    const float scale = ctx.engine().time().timeScale;
    if (std::fabs(scale - e["timescale"].asNumber()) <= 1e-4)
        return Outcome::success();
    return Outcome::failure("the time scale is " + Value(scale).dump());
}

Outcome expectFile(Context& ctx, const Value& e) {
    const std::string name = e["file"].asString();
    const bool exists = fileExists(ctx.engine().paths().dataDir + "/" + name);
    if (exists == e["exists"].asBool())
        return Outcome::success();
    return Outcome::failure(name + (exists ? " exists" : " does not exist") + " in the data directory");
}

// What the script reader checks of a kind, in this order: the keys it allows, the keys that
// name a target ("@Path", "#Type"), the keys that need a non-empty string, then whatever else
// the kind asks of its values.
struct Rules {
    std::vector<const char*> keys;
    std::vector<const char*> targets;
    std::vector<const char*> strings;
    std::string (*more)(const Value&) = nullptr;
};

std::string checkRules(const Rules& rules, const Value& v) {
    std::string why = onlyKeys(v, rules.keys);
    for (const char* key : rules.targets)
        if (why.empty())
            why = checkTarget(v, key);
    for (const char* key : rules.strings)
        if (why.empty())
            why = needString(v, key);
    if (why.empty() && rules.more)
        why = rules.more(v);
    return why;
}

std::string checkExpect(const Value& s) {
    if (!s["expect"].isRecord())
        return "\"expect\" is an object such as {\"pref\": KEY, \"equals\": V}";
    std::string why;
    const std::string kind = expectationKind(s["expect"], why);
    if (kind.empty())
        return why;
    if (const CheckFn* check = findExpectationCheck(kind); check && *check)
        return (*check)(s["expect"]);
    return {};
}

std::string checkNear(const Value& e) {
    const Value& n = e["near"];
    if (!n.isList() || n.size() != 3 || !n[0].isNumber() || !n[1].isNumber() || !n[2].isNumber())
        return "\"near\" is [x, y, z]";
    if (e.has("within") && (!e["within"].isNumber() || e["within"].asNumber() < 0))
        return "\"within\" is a distance, 0 or more";
    return {};
}

std::string checkSetValue(const Value& s) {
    return s.has("value") ? std::string() : "\"set\" needs a \"value\"";
}

std::string checkLoadName(const Value& s) {
    return isSafeContentName(s["load"].asString()) ? std::string() : "\"load\" needs a scene name";
}

std::string checkDumpFile(const Value& s) {
    if (safeRelativeFile(s["dump"].asString()))
        return {};
    return "the dump file must be relative to the script's folder, without \"..\"";
}

std::string checkPrefWant(const Value& e) {
    if (e.has("equals") == e.has("absent"))
        return "\"pref\" needs either \"equals\" or \"absent\"";
    if (e.has("absent") && !e["absent"].isBool())
        return "\"absent\" is true or false";
    if (e.has("equals") && !e["equals"].isNumber() && !e["equals"].isString())
        return "\"equals\" is a number or a string";
    return {};
}

std::string checkActiveWant(const Value& e) {
    return e["equals"].isBool() ? std::string() : "\"active\" needs \"equals\": true or false";
}

std::string checkFieldWant(const Value& e) {
    return e.has("equals") ? std::string() : "\"field\" needs \"equals\"";
}

std::string checkTimescale(const Value& e) {
    return e["timescale"].isNumber() ? std::string() : "\"timescale\" is a number";
}

std::string checkFileWant(const Value& e) {
    if (!safeRelativeFile(e["file"].asString()))
        return "\"file\" is relative to the data directory, without \"..\"";
    if (!e["exists"].isBool())
        return "\"file\" needs \"exists\": true or false";
    return {};
}

struct StepKind {
    const char* key;
    StepFn run;
    Rules rules; // allowed keys, target keys, string keys, further check
};

// Function-local tables: modules register their kinds from static initialisers, which may run
// before this file's.
const std::vector<StepKind>& builtinSteps() {
    static const std::vector<StepKind> kinds = {
        {"call", stepCall, {{"at", "call", "op", "arg"}, {"call"}, {"op"}}},
        {"set", stepSet, {{"at", "set", "field", "value"}, {"set"}, {"field"}, checkSetValue}},
        {"load", stepLoad, {{"at", "load"}, {}, {"load"}, checkLoadName}},
        {"dump", stepDump, {{"at", "dump"}, {}, {"dump"}, checkDumpFile}},
        {"expect", stepExpect, {{"at", "expect"}, {}, {}, checkExpect}},
    };
    return kinds;
}

const std::vector<StepKind>& builtinExpectations() {
    static const std::vector<StepKind> kinds = {
        {"pref", expectPref, {{"pref", "equals", "absent"}, {}, {"pref"}, checkPrefWant}},
        {"log", expectLog, {{"log"}, {}, {"log"}}},
        {"active", expectActive, {{"active", "equals"}, {"active"}, {}, checkActiveWant}},
        {"field", expectField, {{"field", "name", "equals"}, {"field"}, {"name"}, checkFieldWant}},
        {"position", expectPosition, {{"position", "near", "within"}, {"position"}, {}, checkNear}},
        {"scene", expectScene, {{"scene"}, {}, {"scene"}}},
        {"timescale", expectTimescale, {{"timescale"}, {}, {}, checkTimescale}},
        {"file", expectFile, {{"file", "exists"}, {}, {"file"}, checkFileWant}},
    };
    return kinds;
}

void addBuiltins(Tables& t) {
    for (const StepKind& k : builtinSteps())
        t.steps[k.key] = {k.run, [&rules = k.rules](const Value& s) { return checkRules(rules, s); }};
    for (const StepKind& k : builtinExpectations())
        t.expectations[k.key] = {k.run, [&rules = k.rules](const Value& e) { return checkRules(rules, e); }};
}

Tables& tables() {
    static Tables t = [] {
        Tables made;
        addBuiltins(made);
        return made;
    }();
    return t;
}

void add(std::map<std::string, Entry>& table, const char* what, const std::string& key, StepFn fn,
         CheckFn check) {
    // The runner's own kinds are in the table from the start, so they cannot be replaced.
    if (key.empty() || key == "at" || table.count(key)) {
        Log::warning(std::string("script ") + what + " \"" + key +
                     "\" is already registered; the first one stays");
        return;
    }
    table[key] = {std::move(fn), std::move(check)};
}

std::string expectationKind(const Value& e, std::string& error) {
    std::string kind;
    for (const Value::Member& m : e.asRecord()) {
        if (!findExpectation(m.key))
            continue;
        if (!kind.empty()) {
            error = "the expectation names two kinds, \"" + kind + "\" and \"" + m.key + "\"";
            return {};
        }
        kind = m.key;
    }
    if (kind.empty())
        error = "unknown expectation " + e.dump();
    return kind;
}

} // namespace

bool Context::logged(const std::string& text) const {
    return Log::contains(text);
}

void registerStep(const std::string& key, StepFn fn) {
    add(tables().steps, "step", key, std::move(fn), nullptr);
}
void registerStep(const std::string& key, StepFn fn, CheckFn check) {
    add(tables().steps, "step", key, std::move(fn), std::move(check));
}
void registerExpectation(const std::string& key, ExpectFn fn) {
    add(tables().expectations, "expectation", key, std::move(fn), nullptr);
}
void registerExpectation(const std::string& key, ExpectFn fn, CheckFn check) {
    add(tables().expectations, "expectation", key, std::move(fn), std::move(check));
}

const StepFn* findStep(const std::string& key) {
    auto& t = tables().steps;
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second.run;
}

const ExpectFn* findExpectation(const std::string& key) {
    auto& t = tables().expectations;
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second.run;
}

const CheckFn* findStepCheck(const std::string& key) {
    auto& t = tables().steps;
    auto it = t.find(key);
    return it == t.end() || !it->second.check ? nullptr : &it->second.check;
}

const CheckFn* findExpectationCheck(const std::string& key) {
    auto& t = tables().expectations;
    auto it = t.find(key);
    return it == t.end() || !it->second.check ? nullptr : &it->second.check;
}

} // namespace engine::script
