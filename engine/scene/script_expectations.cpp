// The script runner's own expectations: preferences, log lines, active objects, fields,
// positions, scenes, the time scale, files and counts of components. Numbers compare with
// "equals", "below", "above", "atLeast" and "atMost"; numbers within 1e-4 count as equal in
// every comparison.
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/json_internal.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_kinds.h"
#include "engine/scene/value_json.h"

#include <cmath>

namespace engine::script {

namespace {

constexpr double kTolerance = 1e-4;

struct Comparison {
    const char* key;
    const char* words; // as a message says it: "not below 5"
    bool (*holds)(double have, double want);
};

// The tolerance widens the inclusive tests and narrows the strict ones. Against 5, a value of
// 4.99995 counts as equal and as at least 5, but not as below 5, which starts under 4.9999. The
// order of the rows decides which unmet comparison is reported.
const Comparison kComparisons[] = {
    {"equals", "", [](double h, double w) { return std::fabs(h - w) <= kTolerance; }},
    {"below", "below ", [](double h, double w) { return h < w - kTolerance; }},
    {"above", "above ", [](double h, double w) { return h > w + kTolerance; }},
    {"atLeast", "at least ", [](double h, double w) { return h >= w - kTolerance; }},
    {"atMost", "at most ", [](double h, double w) { return h <= w + kTolerance; }},
};

// 5.0 reads as "5", and 2.5 goes through Value. The bound keeps the cast within the range of long
// long, and infinity fails it too.
std::string numberWords(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    return Value(v).dump();
}

bool hasComparison(const Value& e, bool withEquals) {
    for (const Comparison& c : kComparisons)
        if ((withEquals || std::string_view(c.key) != "equals") && e.has(c.key))
            return true;
    return false;
}

// The first comparison the value does not meet, as words ("not above 5"); empty when all hold.
std::string unmet(double have, const Value& e, bool withEquals) {
    // Rows whose key is not given are skipped, and the first that fails is returned. With 3
    // against {"below": 3, "atLeast": 2}, "below" fails and the result is "not below 3". The
    // wanted values have to be numbers, which checkComparisons() makes sure of.
    for (const Comparison& c : kComparisons) {
        // Pref and field pass false because their "equals" may be a string or another value and is
        // tested by prefEquals() or valueMatches().
        if (!withEquals && std::string_view(c.key) == "equals")
            continue;
        if (e.has(c.key) && !c.holds(have, e[c.key].asNumber()))
            return std::string("not ") + c.words + numberWords(e[c.key].asNumber());
    }
    return {};
}

// At least one comparison is given, and each is a number ("equals" may be any value where
// equalsAnyValue says so: a field or a string preference).
std::string checkComparisons(const Value& e, const char* kind, bool equalsAnyValue) {
    if (!hasComparison(e, true))
        return std::string("\"") + kind +
               "\" needs \"equals\", \"below\", \"above\", \"atLeast\" or \"atMost\"";
    for (const Comparison& c : kComparisons) {
        if (!e.has(c.key) || (equalsAnyValue && std::string_view(c.key) == "equals"))
            continue;
        if (!e[c.key].isNumber() || !std::isfinite(e[c.key].asNumber()))
            return std::string("\"") + c.key + "\" is a number";
    }
    return {};
}

std::string fieldTarget(const std::string& target, const std::string& path) {
    return !path.empty() && path[0] == '[' ? target + path : target + "." + path;
}

// A string is written with quotes, so the number 5 and the text "5" look different in a failure
// message.
std::string prefText(const PrefStore::Value& v) {
    if (auto* i = std::get_if<int>(&v))
        return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v))
        return numberText(*f);
    return Value(std::get<std::string>(v)).dump();
}

// An integer preference is compared exactly with a whole wanted value, and within the tolerance
// with another number. A float one uses the tolerance: 0.1f against 0.1 is off by about 1.5e-9 and
// matches. Nothing is converted between text and numbers, so "5" does not equal 5.
bool prefEquals(const PrefStore::Value& v, const Value& want) {
    if (auto* i = std::get_if<int>(&v)) {
        if (want.isInt())
            return want.asInt() == *i;
        return want.isNumber() && std::fabs(want.asNumber() - *i) <= kTolerance;
    }
    if (auto* f = std::get_if<float>(&v))
        return want.isNumber() && std::fabs(want.asNumber() - *f) <= kTolerance;
    return want.isString() && want.asString() == std::get<std::string>(v);
}

Outcome expectPref(Context& ctx, const Value& e) {
    const std::string key = e["pref"].asString();
    const auto v = ctx.engine().prefs().get(key);
    if (e.has("absent")) {
        // Both sides are truth values: "absent": true holds when there is no value, "absent":
        // false when there is one.
        const bool wantAbsent = e["absent"].asBool();
        if (wantAbsent == !v)
            return Outcome::success();
        return Outcome::failure("pref \"" + key + "\" is " + (v ? prefText(*v) : "absent"));
    }
    if (!v)
        return Outcome::failure("pref \"" + key + "\" is absent");
    if (e.has("equals") && !prefEquals(*v, e["equals"]))
        return Outcome::failure("pref \"" + key + "\" is " + prefText(*v));
    // Here "equals" has held or was not given; what follows needs a number, so a text preference
    // fails with its value in the message.
    if (!hasComparison(e, false))
        return Outcome::success();
    double have = 0;
    if (auto* i = std::get_if<int>(&*v))
        have = *i;
    else if (auto* f = std::get_if<float>(&*v))
        have = *f;
    else
        return Outcome::failure("pref \"" + key + "\" is " + prefText(*v) + ", not a number");
    const std::string why = unmet(have, e, false);
    if (why.empty())
        return Outcome::success();
    return Outcome::failure("pref \"" + key + "\" is " + prefText(*v) + ", " + why);
}

Outcome expectLog(Context& ctx, const Value& e) {
    const std::string text = e["log"].asString();
    if (e["absent"].asBool()) {
        const auto line = ctx.firstLogged(text);
        if (!line)
            return Outcome::success();
        return Outcome::failure("a line containing " + Value(text).dump() +
                                " was logged: " + Value(*line).dump());
    }
    if (ctx.logged(text))
        return Outcome::success();
    return Outcome::failure("no line containing " + Value(text).dump() + " was logged");
}

// An unresolved target fails even when "equals" is false, so an object that is gone does not count
// as inactive.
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

// The kind of the type decides the cast, so the address is read as an int or a float just when the
// type says so. Other kinds and a missing address give no number.
std::optional<double> numberAt(const Resolved& r) {
    if (!r.type || !r.address)
        return std::nullopt;
    if (r.type->kind == reflect::Kind::Int)
        return *static_cast<const int*>(r.address);
    if (r.type->kind == reflect::Kind::Float)
        return *static_cast<const float*>(r.address);
    return std::nullopt;
}

// Two tests on one resolved field: "equals" takes any value and is matched according to the
// field's type by valueMatches(), which leaves the found value for the message; the other
// comparisons need an int or a float field. When both are given, both have to hold.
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
    if (e.has("equals") && !valueMatches(*r->type, r->address, toJson(e["equals"]), refs, found))
        return Outcome::failure(target + " is " + found);
    if (!hasComparison(e, false))
        return Outcome::success();
    const auto have = numberAt(*r);
    if (!have)
        return Outcome::failure(target + " is " + json_util::shortText(valueToJson(*r->type, r->address)) +
                                ", not a number");
    const std::string why = unmet(*have, e, false);
    if (why.empty())
        return Outcome::success();
    return Outcome::failure(target + " is " + json_util::shortText(valueToJson(*r->type, r->address)) + ", " +
                            why);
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
    // The limit is inclusive and kTolerance is not added: 0.005 away passes by default, while
    // "within": 0 asks for a computed distance of exactly 0.
    const double within = e.has("within") ? e["within"].asNumber() : 0.01;
    const Vec3 at = r->object->transform().position();
    const float d = distance(at, want);
    if (d <= within)
        return Outcome::success();
    return Outcome::failure(target + " is at " + pointText(at) + ", " + numberText(d) + " m from " +
                            pointText(want));
}

Outcome expectScene(Context& ctx, const Value& e) {
    const std::string name = e["scene"].asString();
    // A scene still being built does not count, so a wait on this ends after the scene has been
    // switched in.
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
    if (std::fabs(scale - e["timescale"].asNumber()) <= kTolerance)
        return Outcome::success();
    return Outcome::failure("the time scale is " + numberText(scale));
}

Outcome expectFile(Context& ctx, const Value& e) {
    const std::string name = e["file"].asString();
    // The name is joined to the data directory as text, which is why checkFileWant() insists on a
    // relative path without "..". Both answers can be asked for: "exists": false holds while the
    // file is missing.
    const bool exists = fileExists(ctx.engine().paths().dataDir + "/" + name);
    if (exists == e["exists"].asBool())
        return Outcome::success();
    return Outcome::failure(name + (exists ? " exists" : " does not exist") + " in the data directory");
}

// A Behaviour has its own enabled state, so for active counting it is asked directly; other
// components count as active with their object.
bool counts(const Component& c, const reflect::ClassInfo& type, bool onlyActive) {
    if (!type.isInstance || !type.isInstance(const_cast<Component*>(&c)))
        return false;
    if (!onlyActive)
        return true;
    if (auto* b = dynamic_cast<const Behaviour*>(&c))
        return b->isActiveAndEnabled();
    return c.gameObject().activeInHierarchy();
}

// Counts in one of two places: on the named object alone for "@Path#Type", not on its children, or
// across the scenes that have finished loading for "#Type". The target is parsed, not resolved
// whole, because resolving gives one result while this needs the type and the path apart.
Outcome expectCount(Context& ctx, const Value& e) {
    const std::string target = e["count"].asString();
    TargetParts parts;
    std::string error;
    if (!parseTarget(target, parts, error))
        return Outcome::failure(error);
    if (!parts.type || !parts.rest.empty())
        return Outcome::failure("count counts components: " + target + " names no type of component");
    const bool onlyActive = e["active"].asBool();
    long long n = 0;
    if (parts.byPath) {
        // Resolving the path without the type means an object lacking such a component counts 0,
        // while a missing object is an error.
        auto r = ctx.resolve("@" + parts.path, error);
        if (!r)
            return Outcome::failure(error);
        if (!r->object)
            return Outcome::failure("@" + parts.path + " names no object");
        for (const auto& c : r->object->components())
            n += counts(*c, *parts.type, onlyActive);
    } else {
        for (Scene* s : ctx.engine().loadedScenes()) {
            // Objects of a loading scene have not woken yet, so they are left out until the scene
            // is switched in.
            if (s->isLoading())
                continue;
            for (const auto& root : s->roots())
                root->visit(true, [&](const GameObject& g) {
                    // An object marked for destruction is still in the tree but no longer counts.
                    if (!g.pendingDestroy())
                        for (const auto& c : g.components())
                            n += counts(*c, *parts.type, onlyActive);
                    return true;
                });
        }
    }
    // Counts are whole, so the tolerance cannot make two different counts equal; with n = 3 and
    // "atMost": 2 the message ends in "not at most 2".
    const std::string why = unmet(static_cast<double>(n), e, true);
    if (why.empty())
        return Outcome::success();
    return Outcome::failure(std::string("the count of ") + (onlyActive ? "active " : "") + target + " is " +
                            std::to_string(n) + ", " + why);
}

std::string checkNear(const Value& e) {
    const Value& n = e["near"];
    if (!n.isList() || n.size() != 3 || !n[0].isNumber() || !n[1].isNumber() || !n[2].isNumber())
        return "\"near\" is [x, y, z]";
    if (e.has("within") && (!e["within"].isNumber() || e["within"].asNumber() < 0))
        return "\"within\" is a distance, 0 or more";
    return {};
}

std::string checkPrefWant(const Value& e) {
    const bool compares = hasComparison(e, true);
    // True when both or neither are given, so exactly one of a comparison and "absent" gets
    // through; expectPref() relies on it by answering "absent" before looking at comparisons.
    if (compares == e.has("absent"))
        return "\"pref\" needs either \"equals\" or \"absent\" (or a comparison: \"below\", \"above\", "
               "\"atLeast\", \"atMost\")";
    if (e.has("absent") && !e["absent"].isBool())
        return "\"absent\" is true or false";
    if (e.has("equals") && !e["equals"].isNumber() && !e["equals"].isString())
        return "\"equals\" is a number or a string";
    return compares ? checkComparisons(e, "pref", true) : std::string();
}

std::string checkLogWant(const Value& e) {
    return !e.has("absent") || e["absent"].isBool() ? std::string() : "\"absent\" is true or false";
}

std::string checkActiveWant(const Value& e) {
    return e["equals"].isBool() ? std::string() : "\"active\" needs \"equals\": true or false";
}

std::string checkFieldWant(const Value& e) {
    return checkComparisons(e, "field", true);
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

// Reads the text without resolving it. The search for "[" starts at the "#", so "@Row[2]#Door"
// passes and "#Door[0]" does not, since an index would pick one component out of those to be
// counted.
std::string checkCountWant(const Value& e) {
    const std::string& t = e["count"].asString();
    const auto hash = t.find('#');
    if (hash == std::string::npos || t.find('[', hash) != std::string::npos)
        return "\"count\" names components by type: \"#Type\" or \"@Path#Type\"";
    if (e.has("active") && !e["active"].isBool())
        return "\"active\" is true or false";
    return checkComparisons(e, "count", false);
}

} // namespace

// Function-local table: modules register their kinds from static initialisers, which may run
// before this file's.
const std::vector<BuiltinKind>& builtinExpectations() {
    // Rows follow the same order as the step table: allowed keys, targets, non-empty strings,
    // further check. "at" is not among the keys, so an expectation that has it is refused for an
    // unknown key. "count" lists "active", which is what lets kindOf() treat "active" as a filter
    // there and not as a second kind.
    static const std::vector<BuiltinKind> kinds = {
        {"pref",
         expectPref,
         {{"pref", "equals", "below", "above", "atLeast", "atMost", "absent"}, {}, {"pref"}, checkPrefWant}},
        {"log", expectLog, {{"log", "absent"}, {}, {"log"}, checkLogWant}},
        {"active", expectActive, {{"active", "equals"}, {"active"}, {}, checkActiveWant}},
        {"field",
         expectField,
         {{"field", "name", "equals", "below", "above", "atLeast", "atMost"},
          {"field"},
          {"name"},
          checkFieldWant}},
        {"position", expectPosition, {{"position", "near", "within"}, {"position"}, {}, checkNear}},
        {"scene", expectScene, {{"scene"}, {}, {"scene"}}},
        {"timescale", expectTimescale, {{"timescale"}, {}, {}, checkTimescale}},
        {"file", expectFile, {{"file", "exists"}, {}, {"file"}, checkFileWant}},
        {"count",
         expectCount,
         {{"count", "active", "equals", "below", "above", "atLeast", "atMost"},
          {"count"},
          {},
          checkCountWant}},
    };
    return kinds;
}

} // namespace engine::script
