// The script runner's registry of step and expectation kinds, and its own steps: what each
// does, and (in one table) what the script reader checks of it before anything runs. The
// expectations are in script_expectations.cpp.
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_kinds.h"
#include "engine/scene/value_json.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

namespace engine::script {

namespace {

// A wait without "timeout" gives up after this many seconds of run time.
constexpr double kDefaultWaitSeconds = 10.0;

// Steps and expectations share this shape. check may be empty; the finders then report no check at
// all. keys is what kindOf() uses to tell a kind's own name from a key of another kind.
struct Entry {
    StepFn run;
    CheckFn check;
    std::vector<std::string> keys; // the keys it takes besides its own
};
// Map nodes stay put when others are added, so the pointers findStep() and its siblings hand out
// remain valid as modules register more kinds.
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

// The string check comes first because t[0] needs a non-empty string. Just the first character is
// looked at here; whether the target exists is found by Context::resolve() when the step runs.
std::string checkTarget(const Value& s, const char* key) {
    std::string why = needString(s, key);
    if (!why.empty())
        return why;
    const std::string& t = s[key].asString();
    if (t[0] != '@' && t[0] != '#')
        return std::string("\"") + key + "\" is a target (\"@Path\", \"@Path#Type\" or \"#Type\")";
    return {};
}

Object* objectOf(const Resolved& r) {
    return r.component ? static_cast<Object*>(r.component) : static_cast<Object*>(r.object);
}

// Joins a field path to its target: "@Door#Lock" and "open" give "@Door#Lock.open", while a path
// that starts with an index, such as "[2]", is added without the dot.
std::string fieldTarget(const std::string& target, const std::string& path) {
    return !path.empty() && path[0] == '[' ? target + path : target + "." + path;
}

// Resolves the target, has prepareCall() check the operation and its argument, and invokes it
// after everything has passed, so a refused call reports an error without running.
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
    // A step without "arg" passes a null pointer, which keeps "no argument" apart from an argument
    // whose value is null.
    if (!prepareCall(*o, s["op"].asString(), s.has("arg") ? &arg : nullptr, refs, nullptr, call, error))
        return Outcome::failure(error);
    call.invoke();
    return Outcome::success();
}

// Writes in one of two ways. A plain field is written in place at r->address. A property gets the
// value in r->address first and then has its setter called with the owner, since filling
// r->address alone would not reach the owner. Both refuse read-only members before anything is
// written.
Outcome stepSet(Context& ctx, const Value& s) {
    const std::string target = fieldTarget(s["set"].asString(), s["field"].asString());
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->type)
        return Outcome::failure(target + " is not a field");
    // A write here would change a copy that no setter hands back, so the step fails instead of
    // appearing to work.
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
    // Asked first so that a missing scene fails the step without start() logging its own error
    // line.
    if (!sm.sceneExists(name))
        return Outcome::failure("no scene \"" + name + "\"");
    auto op = sm.loadScene(name);
    if (op->failed())
        return Outcome::failure(op->error());
    // The step lasts until the operation is done or failed; the lambda holds the shared pointer,
    // so the operation outlives its place in the manager's queue. Testing for done alone would
    // wait for ever on a failed load.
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

const ExpectFn* expectationOf(const Value& e, std::string& error) {
    const std::string kind = expectationKindOf(e, error);
    return kind.empty() ? nullptr : findExpectation(kind);
}

Outcome stepExpect(Context& ctx, const Value& s) {
    std::string error;
    const ExpectFn* fn = expectationOf(s["expect"], error);
    if (!fn)
        return Outcome::failure(error);
    return (*fn)(ctx, s["expect"]);
}

// A wait checks its expectation at once and then at the start of every frame, until it holds
// or the timeout has passed; the message of a wait that gives up is the expectation's last.
Outcome stepWait(Context& ctx, const Value& s) {
    const Value& e = s["wait"];
    std::string error;
    const ExpectFn* fn = expectationOf(e, error);
    if (!fn)
        return Outcome::failure(error);
    const double timeout = numberOr(s, "timeout", kDefaultWaitSeconds);
    const Outcome first = (*fn)(ctx, e);
    if (first.ok)
        return Outcome::success();
    auto gaveUp = [timeout](const std::string& last) {
        return "did not hold within " + numberText(static_cast<float>(timeout)) + " s: " + last;
    };
    // A timeout of 0 or less makes the wait a single check.
    if (timeout <= 0)
        return Outcome::failure(gaveUp(first.message));
    // The closure runs in later frames, after this call has returned, so it holds its own copies
    // of the expectation and its function; ctx is held by reference and has to outlive the wait. A
    // wait begun at 3 s with a timeout of 10 gives up at 13 s.
    const double deadline = ctx.runTime() + timeout;
    return Outcome::going([&ctx, expect = *fn, e, deadline, gaveUp] {
        const Outcome now = expect(ctx, e);
        if (now.ok)
            return Progress::done();
        // The small margin lets a clock that sums frame times count as arrived: 12.9999995 meets a
        // deadline of 13. The expectation was tested first, so one that holds in the last frame
        // still succeeds.
        if (ctx.runTime() + 1e-6 >= deadline)
            return Progress::failed(gaveUp(now.message));
        return Progress::going("still waiting: " + now.message);
    });
}

std::string checkExpect(const Value& s) {
    return checkExpectationValue(s["expect"], "expect");
}

std::string checkWait(const Value& s) {
    std::string why = checkExpectationValue(s["wait"], "wait");
    if (why.empty())
        why = checkOptionalNumber(s, "timeout", "seconds of run time");
    return why;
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

// Function-local tables: modules register their kinds from static initialisers, which may run
// before this file's.
const std::vector<BuiltinKind>& builtinSteps() {
    // Each row gives the key, the function and the rules in the order checkRules() reads them:
    // allowed keys, keys holding a target, keys holding a non-empty string, then a further check.
    // For "call" the target is "call" itself and "op" is the string, while "arg" is allowed but
    // optional.
    static const std::vector<BuiltinKind> kinds = {
        {"call", stepCall, {{"at", "call", "op", "arg"}, {"call"}, {"op"}}},
        {"set", stepSet, {{"at", "set", "field", "value"}, {"set"}, {"field"}, checkSetValue}},
        {"load", stepLoad, {{"at", "load"}, {}, {"load"}, checkLoadName}},
        {"dump", stepDump, {{"at", "dump"}, {}, {"dump"}, checkDumpFile}},
        {"expect", stepExpect, {{"at", "expect"}, {}, {}, checkExpect}},
        {"wait", stepWait, {{"at", "wait", "timeout"}, {}, {}, checkWait}},
    };
    return kinds;
}

// For "set" this gives "field" and "value". The kind's own key is left out, and so is "at", which
// kindOf() skips anyway.
std::vector<std::string> keysBeside(const BuiltinKind& k) {
    std::vector<std::string> out;
    for (const char* key : k.rules.keys)
        if (std::string_view(key) != "at" && std::string_view(key) != k.key)
            out.emplace_back(key);
    return out;
}

// The lambdas hold references to the rules, which works because the rows live in static vectors
// that last for the whole run.
void addBuiltins(Tables& t) {
    for (const BuiltinKind& k : builtinSteps())
        t.steps[k.key] = {k.run, [&rules = k.rules](const Value& s) { return checkRules(rules, s); },
                          keysBeside(k)};
    for (const BuiltinKind& k : builtinExpectations())
        t.expectations[k.key] = {k.run, [&rules = k.rules](const Value& e) { return checkRules(rules, e); },
                                 keysBeside(k)};
}

Tables& tables() {
    static Tables t = [] {
        Tables made;
        addBuiltins(made);
        return made;
    }();
    return t;
}

// Also refuses an empty key and "at": kindOf() passes over "at", so a kind of that name could not
// be chosen.
void add(std::map<std::string, Entry>& table, const char* what, const std::string& key, StepFn fn,
         CheckFn check) {
    // The runner's own kinds are in the table from the start, so they cannot be replaced.
    if (key.empty() || key == "at" || table.count(key)) {
        Log::warning(std::string("script ") + what + " \"" + key +
                     "\" is already registered; the first one stays");
        return;
    }
    // The keys start empty, so a module declares them after registering the kind; declaring first
    // is refused with a warning.
    table[key] = {std::move(fn), std::move(check), {}};
}

void declare(std::map<std::string, Entry>& table, const std::string& kind, std::vector<std::string> keys) {
    auto it = table.find(kind);
    if (it == table.end()) {
        Log::warning("script kind \"" + kind + "\" is not registered; its keys are not declared");
        return;
    }
    for (std::string& k : keys)
        if (std::find(it->second.keys.begin(), it->second.keys.end(), k) == it->second.keys.end())
            it->second.keys.push_back(std::move(k));
}

// The one kind an object names. A key another named kind takes as its own is not a kind here.
std::string kindOf(const std::map<std::string, Entry>& table, const Value& obj, const char* what,
                   std::string& error) {
    // First pass: the keys that are kinds in this table. Second pass: drop those another named
    // kind lists as its own key. {"count": "#Door", "active": true} names both "count" and
    // "active", but "count" lists "active", so the kind is "count".
    std::vector<const std::string*> named;
    for (const Value::Member& m : obj.asRecord())
        if (m.key != "at" && table.count(m.key))
            named.push_back(&m.key);
    std::vector<const std::string*> kinds;
    for (const std::string* k : named) {
        bool taken = false;
        for (const std::string* other : named) {
            const auto& keys = table.at(*other).keys;
            taken = taken || (other != k && std::find(keys.begin(), keys.end(), *k) != keys.end());
        }
        if (!taken)
            kinds.push_back(k);
    }
    if (kinds.size() == 1)
        return *kinds[0];
    // A single named key has no other kind to take it and has returned above, so the else branch
    // has at least two names to print. That covers two kinds that claim each other, where kinds
    // ends up empty.
    if (named.empty())
        error =
            std::string("unknown ") + what + (std::string_view(what) == "step" ? " kind" : " " + obj.dump());
    else
        error =
            std::string("the ") + what + " names two kinds, \"" + *named[0] + "\" and \"" + *named[1] + "\"";
    return {};
}

} // namespace

// Stops at the first problem, in a fixed order: unknown keys, targets, strings, then the kind's
// own check. That check can therefore read the target and string keys as non-empty strings.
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

std::string needString(const Value& obj, const char* key) {
    if (!obj[key].isString() || obj[key].asString().empty())
        return std::string("\"") + key + "\" needs a non-empty string";
    return {};
}

// Folders are compared whole: "out/a..b.json" passes, "out/../b.json" does not. A leading slash
// would leave the base folder, and a backslash is refused because some platforms read it as a
// separator.
bool safeRelativeFile(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(name))
        if (part == "..")
            return false;
    return true;
}

// Runs while the script is read. A kind registered without a check passes here with any keys.
std::string checkExpectationValue(const Value& e, const char* key) {
    if (!e.isRecord())
        return std::string("\"") + key + "\" is an object such as {\"pref\": KEY, \"equals\": V}";
    std::string why;
    const std::string kind = expectationKindOf(e, why);
    if (kind.empty())
        return why;
    if (const CheckFn* check = findExpectationCheck(kind); check && *check)
        return (*check)(e);
    return {};
}

bool Context::logged(const std::string& text) const {
    return Log::contains(text);
}

std::optional<std::string> Context::firstLogged(const std::string& text) const {
    return logged(text) ? std::optional<std::string>(text) : std::nullopt;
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
void declareStepKeys(const std::string& kind, std::vector<std::string> keys) {
    declare(tables().steps, kind, std::move(keys));
}
void declareExpectationKeys(const std::string& kind, std::vector<std::string> keys) {
    declare(tables().expectations, kind, std::move(keys));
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

// Null means either an unknown kind or a kind without a check; findStep() tells the two apart.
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

std::string stepKindOf(const Value& step, std::string& error) {
    return kindOf(tables().steps, step, "step", error);
}

std::string expectationKindOf(const Value& expectation, std::string& error) {
    return kindOf(tables().expectations, expectation, "expectation", error);
}

} // namespace engine::script
