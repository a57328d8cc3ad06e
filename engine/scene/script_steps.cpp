// The script runner's registry of step and expectation kinds, and its own kinds.
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_ext.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace engine::script {

using nlohmann::json;

namespace {

// Pairs a kind's run function with the check that inspects its JSON. The check may be empty, and
// the two check finders then return null. Both tables share this type, so StepFn and ExpectFn have
// to stay one type: findExpectation hands out the address of run as an ExpectFn pointer.
struct Entry {
    StepFn run;
    CheckFn check;
};
// The map keys are the JSON keys that pick a kind. The finders return pointers into these entries,
// which stay good because std::map keeps its nodes in place on insertion and nothing here erases
// one; a container that relocates its elements would break them.
struct Tables {
    std::map<std::string, Entry> steps;
    std::map<std::string, Entry> expectations;
};

// Returns an error for the first key outside the list and an empty string when all are known, the
// convention the checks below share. A misspelt optional key such as "withn" is thus reported,
// where it would otherwise leave the default in force. obj must be a JSON object, since key()
// throws on iterators of other values.
std::string onlyKeys(const json& obj, std::initializer_list<const char*> keys) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* k : keys)
            known = known || it.key() == k;
        if (!known)
            return "unknown key \"" + it.key() + "\"";
    }
    return {};
}

// The order of the tests matters: the type is looked at after the key is known to be there, and
// the text is read once it is known to be a string. The const operator[] of the JSON library must
// not be used with a missing key.
std::string needString(const json& obj, const char* key) {
    if (!obj.contains(key) || !obj[key].is_string() || obj[key].get<std::string>().empty())
        return std::string("\"") + key + "\" needs a non-empty string";
    return {};
}

// File names of scripts stay inside their folder: relative, without "..".
bool safeRelativeFile(const std::string& name) {
    // The backslash is refused on every platform, because it separates folders on Windows and is
    // an ordinary character elsewhere.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    // Whole path parts are compared, so "a/../b" is refused while "a..b/c" passes.
    for (const auto& part : std::filesystem::path(name))
        if (part == "..")
            return false;
    return true;
}

// The component has to be tried first: a target that ends on a component also carries that
// component's game object, and taking the object first would call the operation on the wrong one.
// Null when the target leads to neither.
Object* objectOf(const Resolved& r) {
    return r.component ? static_cast<Object*>(r.component) : static_cast<Object*>(r.object);
}

// Joins the two keys of a step into one target string. "#Door" with "speed" gives "#Door.speed",
// and "#Door.slots" with "[2]" gives "#Door.slots[2]", without a dot before the bracket.
std::string fieldTarget(const std::string& target, const std::string& path) {
    return !path.empty() && path[0] == '[' ? target + path : target + "." + path;
}

// Text for failure messages. Going through JSON quotes and escapes strings and shows a float with
// the digits it really holds: 0.1f prints as 0.10000000149011612.
std::string prefText(const PrefStore::Value& v) {
    if (auto* i = std::get_if<int>(&v))
        return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v))
        return json(*f).dump();
    return json(std::get<std::string>(v)).dump();
}

// Compares by the stored type, without converting between strings and numbers: a stored "3" does
// not equal 3. An integer against an integer is compared exactly; an integer against a fraction
// has the 1e-4 tolerance, so a stored 3 equals 3.00005 but not 3.5.
bool prefEquals(const PrefStore::Value& v, const json& want) {
    if (auto* i = std::get_if<int>(&v)) {
        if (want.is_number_integer())
            return want.get<long long>() == *i;
        return want.is_number() && std::fabs(want.get<double>() - *i) <= 1e-4;
    }
    // The stored float seldom equals the script's double exactly: 0.1f is about 1.5e-9 away from
    // 0.1, so an exact comparison would fail.
    if (auto* f = std::get_if<float>(&v))
        return want.is_number() && std::fabs(want.get<double>() - *f) <= 1e-4;
    return want.is_string() && want.get<std::string>() == std::get<std::string>(v);
}

// Like the other run functions here, this reads its keys without testing them and relies on the
// kind's check in addBuiltins having passed. It resolves the target, converts the argument, and
// calls the operation last, so a step that fails on the way has called nothing.
Outcome stepCall(Context& ctx, const json& s) {
    const std::string target = s["call"].get<std::string>();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    Object* o = objectOf(*r);
    // A type means the target ended on a field or list item that leads to no object; the message
    // differs so the reader can tell the two cases apart.
    if (!o)
        return Outcome::failure(target + (r->type ? " is null" : " names no object"));
    ContextResolver refs(ctx);
    PreparedCall call;
    // A missing "arg" is passed as a null pointer, which keeps it distinct from an "arg" that is
    // given as JSON null.
    if (!prepareCall(*o, s["op"].get<std::string>(), s.contains("arg") ? &s["arg"] : nullptr, refs, nullptr,
                     call, error))
        return Outcome::failure(error);
    call.invoke();
    return Outcome::success();
}

// Writes in one of two ways. A field with an address is written in place. A property has been read
// into a temporary copy by the resolver, so the new value goes into that copy and is then handed
// to the setter.
Outcome stepSet(Context& ctx, const json& s) {
    const std::string target = fieldTarget(s["set"].get<std::string>(), s["field"].get<std::string>());
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    // No type means the target is an object or component as a whole, so there is no address to
    // write a value to.
    if (!r->type)
        return Outcome::failure(target + " is not a field");
    // The target lies inside the copy made for a property further up the path. Writing there would
    // change the temporary and leave the real object as it was, so the step fails instead of
    // appearing to work.
    if (r->insideCopy)
        return Outcome::failure(target + " is reached through a read-only property");
    ContextResolver refs(ctx);
    if (r->viaProperty) {
        if (!r->field || r->field->readOnly || !r->field->set)
            return Outcome::failure(target + " is read-only");
        if (!valueFromJson(s["value"], *r->type, r->address, refs, error))
            return Outcome::failure(target + ": " + error);
        // Without this call the new value would stay in the copy. It comes after the conversion
        // has succeeded, so a value that does not fit never reaches the setter.
        r->field->set(r->owner, r->address);
        return Outcome::success();
    }
    if (r->field && r->field->readOnly)
        return Outcome::failure(target + " is read-only");
    // The address is the live field here, so the conversion itself is the write and no setter
    // runs.
    if (!valueFromJson(s["value"], *r->type, r->address, refs, error))
        return Outcome::failure(target + ": " + error);
    return Outcome::success();
}

// Starts the load and reports success with a done function, which makes the runner hold back the
// steps that follow without an "at". An unknown scene, or a load that has already failed on
// return, fails the step at once.
Outcome stepLoad(Context& ctx, const json& s) {
    const std::string name = s["load"].get<std::string>();
    SceneManager& sm = SceneManager::of(ctx.engine());
    if (!sm.sceneExists(name))
        return Outcome::failure("no scene \"" + name + "\"");
    auto op = sm.loadScene(name);
    if (op->failed())
        return Outcome::failure(op->error());
    // op is captured by value because the function is asked again after this call has returned. A
    // load that fails later also ends the wait, so the script cannot hang on it.
    Outcome out;
    // The scene switches in at the end of this frame; the steps after it see it loaded.
    out.done = [op] { return op->isDone() || op->failed(); };
    return out;
}

// The file name is resolved against the script's folder, and an empty result means it was refused.
// Missing parent folders are created first, so "out/a.json" works without an existing "out".
Outcome stepDump(Context& ctx, const json& s) {
    const std::string path = ctx.resolveFile(s["dump"].get<std::string>());
    if (path.empty())
        return Outcome::failure("the dump file must stay in the script's folder");
    // The error_code overload keeps create_directories from throwing. Its result is not looked at;
    // what writeSceneDump returns decides the step.
    std::error_code ec;
    const auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty())
        std::filesystem::create_directories(dir, ec);
    std::string error;
    if (!writeSceneDump(ctx.engine(), path, error))
        return Outcome::failure("cannot write " + path + ": " + error);
    return Outcome::success();
}

std::string expectationKind(const json& e, std::string& error);

// Works out the kind again from the JSON, since the check that ran earlier keeps no result. The
// expectation's outcome is passed on unchanged, so one that carries a done function makes the step
// go on.
Outcome stepExpect(Context& ctx, const json& s) {
    const json& e = s["expect"];
    std::string error;
    const std::string kind = expectationKind(e, error);
    // An empty kind comes with the reason in error, filled in by expectationKind for both no kind
    // and two kinds.
    const ExpectFn* fn = kind.empty() ? nullptr : findExpectation(kind);
    if (!fn)
        return Outcome::failure(error);
    return (*fn)(ctx, e);
}

// Has two forms, and the check lets exactly one through. With "equals" the key must exist and
// match; with "absent" only its presence counts.
Outcome expectPref(Context& ctx, const json& e) {
    const std::string key = e["pref"].get<std::string>();
    const auto v = ctx.engine().prefs().get(key);
    if (e.contains("absent")) {
        const bool wantAbsent = e["absent"].get<bool>();
        // !v is true when the key is missing, so "absent": true holds for a missing key and
        // "absent": false holds for a key with any value.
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

Outcome expectLog(Context& ctx, const json& e) {
    const std::string text = e["log"].get<std::string>();
    if (ctx.logged(text))
        return Outcome::success();
    return Outcome::failure("no line containing " + json(text).dump() + " was logged");
}

// A component may be named as well: the resolver also gives its game object, and that object's
// state is what is tested.
Outcome expectActive(Context& ctx, const json& e) {
    const std::string target = e["active"].get<std::string>();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->object)
        return Outcome::failure(target + (r->type ? " is null" : " names no object"));
    // This is the state in the hierarchy, so an object whose own flag is on still counts as
    // inactive under an inactive parent.
    const bool active = r->object->activeInHierarchy();
    if (active == e["equals"].get<bool>())
        return Outcome::success();
    return Outcome::failure(target + " is " + (active ? "active" : "inactive") + " in the hierarchy");
}

// Reads through the same resolver as stepSet, but read-only fields and values inside a property's
// copy are fine here, because nothing is written back.
Outcome expectField(Context& ctx, const json& e) {
    const std::string target = fieldTarget(e["field"].get<std::string>(), e["name"].get<std::string>());
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->type)
        return Outcome::failure(target + " is not a field");
    ContextResolver refs(ctx);
    std::string found;
    // On a mismatch, found receives the text of the actual value for the message below.
    if (valueMatches(*r->type, r->address, e["equals"], refs, found))
        return Outcome::success();
    return Outcome::failure(target + " is " + found);
}

// Measures the straight-line distance between the object's position() and "near". For a component,
// the position is that of its game object.
Outcome expectPosition(Context& ctx, const json& e) {
    const std::string target = e["position"].get<std::string>();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    if (!r->object)
        return Outcome::failure(target + (r->type ? " is null" : " names no object"));
    const Vec3 want(e["near"][0].get<float>(), e["near"][1].get<float>(), e["near"][2].get<float>());
    // Without "within" the object may be up to 0.01 away. The limit itself still passes, though
    // "within": 0 demands a computed distance of exactly zero.
    const double within = e.contains("within") ? e["within"].get<double>() : 0.01;
    const Vec3 at = r->object->transform().position();
    const float d = distance(at, want);
    if (d <= within)
        return Outcome::success();
    return Outcome::failure(target + " is at " + json::array({at.x, at.y, at.z}).dump() + ", " +
                            std::to_string(d) + " m from " + e["near"].dump());
}

Outcome expectScene(Context& ctx, const json& e) {
    const std::string name = e["scene"].get<std::string>();
    if (SceneManager::of(ctx.engine()).loadedScene(name))
        return Outcome::success();
    // Builds the list for the message from scenes that have finished loading, so a scene still on
    // its way in does not appear as loaded.
    std::string loaded;
    for (Scene* s : ctx.engine().loadedScenes())
        if (s->isLoaded())
            loaded += (loaded.empty() ? "" : ", ") + s->name();
    return Outcome::failure("scene \"" + name +
                            "\" is not loaded (loaded: " + (loaded.empty() ? "none" : loaded) + ")");
}

// The tolerance is needed because the engine holds a float and the script gives a double: 0.3f and
// 0.3 are different numbers.
Outcome expectTimescale(Context& ctx, const json& e) {
    const float scale = ctx.engine().time().timeScale;
    if (std::fabs(scale - e["timescale"].get<double>()) <= 1e-4)
        return Outcome::success();
    return Outcome::failure("the time scale is " + json(scale).dump());
}

// The name resolves against the engine's data directory, not the script's folder as for "dump".
Outcome expectFile(Context& ctx, const json& e) {
    const std::string name = e["file"].get<std::string>();
    const bool exists = fileExists(ctx.engine().paths().dataDir + "/" + name);
    if (exists == e["exists"].get<bool>())
        return Outcome::success();
    return Outcome::failure(name + (exists ? " exists" : " does not exist") + " in the data directory");
}

// Looks only at the first character, which is what can be judged before a scene is loaded. Whether
// the path and type exist is found out when the step runs.
std::string checkTarget(const json& s, const char* key) {
    std::string why = needString(s, key);
    if (!why.empty())
        return why;
    const std::string t = s[key].get<std::string>();
    // Reading t[0] is fine here because needString has already refused an empty string.
    if (t[0] != '@' && t[0] != '#')
        return std::string("\"") + key + "\" is a target (\"@Path\", \"@Path#Type\" or \"#Type\")";
    return {};
}

// Fills both tables. Each check goes from unknown keys to missing ones to values, and keeps the
// first error by testing why.empty() before the next test; those guards also stop a later test
// from reading a key that an earlier one found missing. Steps list "at" among their keys and
// expectations do not, since the time belongs to the step around them.
void addBuiltins(Tables& t) {
    t.steps["call"] = {stepCall, [](const json& s) {
                           std::string why = onlyKeys(s, {"at", "call", "op", "arg"});
                           if (why.empty())
                               why = checkTarget(s, "call");
                           if (why.empty())
                               why = needString(s, "op");
                           return why;
                       }};
    t.steps["set"] = {stepSet, [](const json& s) {
                          std::string why = onlyKeys(s, {"at", "set", "field", "value"});
                          if (why.empty())
                              why = checkTarget(s, "set");
                          if (why.empty())
                              why = needString(s, "field");
                          // contains() is true for a key whose value is null, so "value": null
                          // passes and can be used to write a null.
                          if (why.empty() && !s.contains("value"))
                              why = "\"set\" needs a \"value\"";
                          return why;
                      }};
    t.steps["load"] = {stepLoad, [](const json& s) {
                           std::string why = onlyKeys(s, {"at", "load"});
                           if (why.empty())
                               why = needString(s, "load");
                           if (why.empty() && !isSafeContentName(s["load"].get<std::string>()))
                               why = "\"load\" needs a scene name";
                           return why;
                       }};
    t.steps["dump"] = {stepDump, [](const json& s) {
                           std::string why = onlyKeys(s, {"at", "dump"});
                           if (why.empty())
                               why = needString(s, "dump");
                           if (why.empty() && !safeRelativeFile(s["dump"].get<std::string>()))
                               why = "the dump file must be relative to the script's folder, without \"..\"";
                           return why;
                       }};
    // Checks the inner object too, so a mistake in an expectation is found along with the step's
    // own mistakes, before the step runs.
    t.steps["expect"] = {stepExpect, [](const json& s) {
                             std::string why = onlyKeys(s, {"at", "expect"});
                             if (!why.empty())
                                 return why;
                             // Must come before expectationKind, which iterates with key() and
                             // would throw on a string or a number.
                             if (!s["expect"].is_object())
                                 return std::string(
                                     "\"expect\" is an object such as {\"pref\": KEY, \"equals\": V}");
                             const std::string kind = expectationKind(s["expect"], why);
                             if (kind.empty())
                                 return why;
                             // An expectation registered without a check is accepted as it stands;
                             // its own function then has to cope with whatever keys it is given.
                             if (const CheckFn* check = findExpectationCheck(kind); check && *check)
                                 return (*check)(s["expect"]);
                             // Spelled as std::string because the lambda's return type is deduced
                             // and must be the same in every return.
                             return std::string();
                         }};

    t.expectations["pref"] = {expectPref, [](const json& e) {
                                  std::string why = onlyKeys(e, {"pref", "equals", "absent"});
                                  if (why.empty())
                                      why = needString(e, "pref");
                                  // The two contains() results are equal when both keys are there
                                  // or both are missing, and either case is an error.
                                  if (why.empty() && e.contains("equals") == e.contains("absent"))
                                      why = "\"pref\" needs either \"equals\" or \"absent\"";
                                  if (why.empty() && e.contains("absent") && !e["absent"].is_boolean())
                                      why = "\"absent\" is true or false";
                                  if (why.empty() && e.contains("equals") && !e["equals"].is_number() &&
                                      !e["equals"].is_string())
                                      why = "\"equals\" is a number or a string";
                                  return why;
                              }};
    t.expectations["log"] = {expectLog, [](const json& e) {
                                 std::string why = onlyKeys(e, {"log"});
                                 return why.empty() ? needString(e, "log") : why;
                             }};
    t.expectations["active"] = {expectActive, [](const json& e) {
                                    std::string why = onlyKeys(e, {"active", "equals"});
                                    if (why.empty())
                                        why = checkTarget(e, "active");
                                    if (why.empty() && (!e.contains("equals") || !e["equals"].is_boolean()))
                                        why = "\"active\" needs \"equals\": true or false";
                                    return why;
                                }};
    // "equals" may be any JSON value, null included, because what fits depends on the field's
    // type, which is known once the target has been resolved.
    t.expectations["field"] = {expectField, [](const json& e) {
                                   std::string why = onlyKeys(e, {"field", "name", "equals"});
                                   if (why.empty())
                                       why = checkTarget(e, "field");
                                   if (why.empty())
                                       why = needString(e, "name");
                                   if (why.empty() && !e.contains("equals"))
                                       why = "\"field\" needs \"equals\"";
                                   return why;
                               }};
    t.expectations["position"] = {expectPosition, [](const json& e) {
                                      std::string why = onlyKeys(e, {"position", "near", "within"});
                                      if (why.empty())
                                          why = checkTarget(e, "position");
                                      if (why.empty()) {
                                          // A missing "near" becomes a JSON null, which then fails
                                          // the array test. The reference keeps the temporary
                                          // alive to the end of its block.
                                          const json& n = e.contains("near") ? e["near"] : json();
                                          if (!n.is_array() || n.size() != 3 || !n[0].is_number() ||
                                              !n[1].is_number() || !n[2].is_number())
                                              why = "\"near\" is [x, y, z]";
                                      }
                                      // A negative distance could never be met, so it is refused
                                      // here.
                                      if (why.empty() && e.contains("within") &&
                                          (!e["within"].is_number() || e["within"].get<double>() < 0))
                                          why = "\"within\" is a distance, 0 or more";
                                      return why;
                                  }};
    t.expectations["scene"] = {expectScene, [](const json& e) {
                                   std::string why = onlyKeys(e, {"scene"});
                                   return why.empty() ? needString(e, "scene") : why;
                               }};
    // No test for a missing key is needed: this check is reached because the expectation has a
    // "timescale" key.
    t.expectations["timescale"] = {expectTimescale, [](const json& e) {
                                       std::string why = onlyKeys(e, {"timescale"});
                                       if (why.empty() && !e["timescale"].is_number())
                                           why = "\"timescale\" is a number";
                                       return why;
                                   }};
    t.expectations["file"] = {expectFile, [](const json& e) {
                                  std::string why = onlyKeys(e, {"file", "exists"});
                                  if (why.empty())
                                      why = needString(e, "file");
                                  if (why.empty() && !safeRelativeFile(e["file"].get<std::string>()))
                                      why = "\"file\" is relative to the data directory, without \"..\"";
                                  if (why.empty() && (!e.contains("exists") || !e["exists"].is_boolean()))
                                      why = "\"file\" needs \"exists\": true or false";
                                  return why;
                              }};
}

// Built on first use, so other modules can register during static initialization whatever order
// their files are set up in. addBuiltins must not call registerStep or a finder, as that would
// enter this initialization again.
Tables& tables() {
    static Tables t = [] {
        Tables made;
        addBuiltins(made);
        return made;
    }();
    return t;
}

// The first registration of a key wins and later ones are dropped with a warning. "at" is refused
// because a step uses it for its time, and an empty key could not name a kind.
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

// Finds the one key of the object that is a registered kind; the rest, such as "equals" or
// "within", are skipped as details. A module must therefore not register such a detail as a kind:
// with "equals" registered, {"pref": "k", "equals": 1} would name two kinds and be refused.
std::string expectationKind(const json& e, std::string& error) {
    std::string kind;
    for (auto it = e.begin(); it != e.end(); ++it) {
        if (!findExpectation(it.key()))
            continue;
        if (!kind.empty()) {
            error = "the expectation names two kinds, \"" + kind + "\" and \"" + it.key() + "\"";
            return {};
        }
        kind = it.key();
    }
    if (kind.empty())
        error = "unknown expectation " + e.dump();
    return kind;
}

} // namespace

// Asks the global log, not anything kept in the context.
bool Context::logged(const std::string& text) const {
    return Log::contains(text);
}

// Registers without a check, so findStepCheck gives null for this key and unknown or missing keys
// are up to fn.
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

// Null for an unknown key. The pointer stays usable after later registrations, because entries are
// neither replaced nor removed.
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

// Null both for an unknown key and for a step without a check; findStep tells the two apart.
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
