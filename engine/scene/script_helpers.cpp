// Helpers the script steps of every module share: numbers and points as messages write them,
// points given as targets or as [x, y, z], optional numbers.
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/scene/script_ext.h"

#include <charconv>
#include <cmath>

namespace engine::script {

// Infinities and NaN are turned into words before to_chars is reached, so a message spells them
// the same way on every platform.
std::string numberText(float value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    // Negative zero compares equal to 0.0f, so this assignment replaces either zero with the
    // positive one.
    if (value == 0.0f)
        value = 0.0f; // no "-0"
    char buf[32];
    // to_chars writes no terminating null, so the string has to be built from the range that ends
    // at res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string pointText(Vec3 p) {
    return "[" + numberText(p.x) + ", " + numberText(p.y) + ", " + numberText(p.z) + "]";
}

namespace {

// Holds for exactly three finite numbers: [1, 2] and [1, 2, "3"] both fail. pointOf indexes 0 to 2
// only after this has held.
bool isPoint(const Value& v) {
    if (!v.isList() || v.size() != 3)
        return false;
    for (const Value& c : v.asList())
        if (!c.isNumber() || !std::isfinite(c.asNumber()))
            return false;
    return true;
}

} // namespace

std::string checkTargetOrPoint(const Value& value, const char* key) {
    if (isPoint(value))
        return {};
    // Only the first character is judged here. Whether the target exists is found out by pointOf,
    // when the step runs.
    if (value.isString() && !value.asString().empty() &&
        (value.asString()[0] == '@' || value.asString()[0] == '#'))
        return {};
    return std::string("\"") + key + "\" is a target (\"@Path\", \"#Type\") or a point [x, y, z]";
}

std::optional<Vec3> pointOf(Context& ctx, const Value& value, std::string& error) {
    if (isPoint(value))
        return Vec3(value[0].asFloat(), value[1].asFloat(), value[2].asFloat());
    if (!value.isString()) {
        error = value.dump() + " is neither a target nor a point [x, y, z]";
        return std::nullopt;
    }
    const std::string& target = value.asString();
    auto r = ctx.resolve(target, error);
    if (!r)
        return std::nullopt;
    // Without a type the resolved object itself gives the position. With one, the target has led
    // to a value: a reference is followed to its object, and a component stands for the game
    // object that owns it. An unset reference casts to null and ends in the error below.
    GameObject* g = r->object;
    if (r->type && r->address &&
        (r->type->kind == reflect::Kind::ObjectRef || r->type->kind == reflect::Kind::ComponentRef)) {
        Object* o = r->type->refGet(r->address);
        if (auto* c = dynamic_cast<Component*>(o))
            g = &c->gameObject();
        else
            g = dynamic_cast<GameObject*>(o);
    } else if (r->type) {
        // A value that is not a reference, such as a number, has no position, even though the
        // object holding it does.
        g = nullptr;
    }
    if (!g) {
        error = target + " names no scene object";
        return std::nullopt;
    }
    return g->transform().position();
}

// Expects a value that checkTargetOrPoint has accepted, since anything but a string is indexed as
// a point without a test.
std::string pointName(const Value& value) {
    return value.isString() ? value.asString()
                            : pointText(Vec3(value[0].asFloat(), value[1].asFloat(), value[2].asFloat()));
}

std::string checkOptionalNumber(const Value& step, const char* key, const char* what) {
    if (!step.has(key))
        return {};
    const Value& v = step[key];
    if (!v.isNumber() || !std::isfinite(v.asNumber()) || v.asNumber() < 0)
        return std::string("\"") + key + "\" is " + what + ", 0 or more";
    return {};
}

// The type is not tested here, so run checkOptionalNumber on the same key first.
double numberOr(const Value& step, const char* key, double fallback) {
    return step.has(key) ? step[key].asNumber() : fallback;
}

} // namespace engine::script
