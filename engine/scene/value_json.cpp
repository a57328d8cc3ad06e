// Reflected values from JSON: scene files, templates, assets and the set step.
#include "engine/scene/value_json.h"
#include "engine/core/game_object.h"
#include "engine/core/json_internal.h"
#include "engine/core/transform.h"
#include "engine/reflect/template_ref.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/assets.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;
using reflect::Kind;
using reflect::TypeInfo;

namespace {

using json_util::shortText;

// The wording completes "expects ..., got ..." in the error messages, so each text is a noun
// phrase that shows the JSON form the readers below accept. For an enum with the enumerators Off
// and On the list becomes "(Off, On, or its number)". Change a text here whenever the matching
// reader accepts something new.
std::string expects(const TypeInfo& t) {
    switch (t.kind) {
    case Kind::Bool:
        return "true or false";
    case Kind::Int:
        return "a whole number";
    case Kind::Float:
        return "a number";
    case Kind::String:
        return "a string";
    case Kind::Enum: {
        std::string names;
        for (const auto& [n, v] : t.enumerators)
            names += (names.empty() ? "" : ", ") + n;
        return "a " + t.name + " (" + names + ", or its number)";
    }
    case Kind::Vec2:
        return "[x, y]";
    case Kind::Vec3:
        return "[x, y, z]";
    case Kind::Vec4:
        return "[x, y, z, w]";
    case Kind::Rotation:
        return "Euler degrees [x, y, z]";
    case Kind::Color:
        return "[r, g, b] or [r, g, b, a] (0..1), or \"#RRGGBB\" / \"#RRGGBBAA\"";
    case Kind::List:
        return "a list";
    case Kind::Record:
    case Kind::SharedRecord: {
        const reflect::ClassInfo* r = t.record();
        return std::string("an object of ") + (r ? r->name : std::string("record")) + " fields" +
               (t.kind == Kind::SharedRecord ? ", or null" : "");
    }
    case Kind::ObjectRef:
        return "an object reference \"@Path\", or null";
    case Kind::ComponentRef:
        return "a reference to a " + referenceTypeName(t) + " (\"@Path#" + referenceTypeName(t) +
               "\"), or null";
    case Kind::Template:
        return "\"template:NAME\", a scene object \"@Path\", or null";
    case Kind::Asset:
        return "\"asset:NAME\", or null";
    case Kind::Event:
        return "a list of calls [{\"target\": \"@Path#Type\", \"op\": \"Name\", \"arg\": ...}]";
    }
    // Reached only for a kind value outside the cases above.
    return "a value";
}

// Accepts exactly six or eight hex digits after the "#". "#FF8000" gives 1, 128/255 (about 0.502)
// and 0. out is written only once every pair has parsed.
bool hexColor(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9)
        return false;
    if (s[0] != '#')
        return false;
    // Alpha starts at 1, so the six-digit form, whose loop ends after three pairs, is opaque.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, v, 16);
        // from_chars stops at the first character that is not a hex digit and still reports
        // success for "1G", so the end pointer must also show that both digits were used.
        if (ec != std::errc() || p != s.data() + 3 + i * 2)
            return false;
        c[i] = static_cast<float>(v) / 255.0f;
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

// out needs room for maxN floats. Entries past the array's length keep what the caller put there,
// which readColor uses for its default alpha. On false some entries may already be written, so
// callers pass a scratch buffer and not the real value.
bool numbers(const json& v, std::size_t minN, std::size_t maxN, float* out) {
    if (!v.is_array() || v.size() < minN || v.size() > maxN)
        return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number())
            return false;
        out[i] = v[i].get<float>();
        // A JSON number too large for a float, such as 1e39, turns infinite in the conversion and
        // is refused here.
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Names the object in the error for a reference of the wrong type, for example "@Shop (a
// GameObject)".
std::string describeObject(Object* o) {
    const reflect::ClassInfo* c = o ? classOfObject(*o) : nullptr;
    return targetString(o) + " (a " + (c ? c->name : std::string("unregistered component")) + ")";
}

// The place is empty for the outermost value read through valueFromJson, and the message then
// stands without a leading colon.
std::string join(const std::string& place, const std::string& message) {
    return place.empty() ? message : place + ": " + message;
}

// Extends the path shown in errors: "items[2]" and "price" give "items[2].price".
std::string child(const std::string& place, const std::string& name) {
    return place.empty() ? name : place + "." + name;
}

// Always returns false, so that a reader can set the error and leave in one return statement.
bool mismatch(const json& v, const TypeInfo& t, const std::string& place, std::string& error) {
    error = join(place, "expects " + expects(t) + ", got " + shortText(v));
    return false;
}

bool fail(const std::string& place, const std::string& why, std::string& error) {
    error = join(place, why);
    return false;
}

// The plain kinds: numbers, strings, enums, vectors, rotations, colours. False when v does not
// fit (the caller reports the mismatch).
bool readInt(const json& v, int& out) {
    if (v.is_number_integer()) {
        // Read as 64 bits first, so that a value like 3000000000 is refused by the range check
        // instead of being cut down to an int.
        const auto i = v.get<long long>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(i);
        return true;
    }
    if (!v.is_number_float())
        return false;
    const double d = v.get<double>();
    // A number written with a fraction part counts as whole when nothing follows the point: 3.0 is
    // read as 3, 2.5 is refused. The range test must come before the cast, because converting an
    // out-of-range double to int is undefined.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

// Takes an enumerator by name or by number. Both ways end in enumSet, because only the type
// description knows how the enum behind the untyped address is stored.
bool readEnum(const json& v, const TypeInfo& t, void* a) {
    int value = 0;
    if (v.is_string()) {
        if (!t.enumValue(v.get<std::string>(), value))
            return false;
    } else if (v.is_number_integer()) {
        value = v.get<int>();
        // A number is accepted only when it belongs to a named enumerator.
        if (t.enumName(value).empty())
            return false;
    } else {
        return false;
    }
    t.enumSet(a, value);
    return true;
}

// Called for the three vector kinds only, so whatever is not Vec2 or Vec3 has four components. The
// array must have exactly that many numbers.
bool readVector(const json& v, const TypeInfo& t, void* a) {
    const std::size_t n = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
    // The numbers go to a buffer first, so a bad third item does not leave a vector with two new
    // components. The copy below relies on the vector types holding their components as
    // consecutive floats.
    float f[4] = {};
    if (!numbers(v, n, n, f))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        static_cast<float*>(a)[i] = f[i];
    return true;
}

// Only three Euler angles are accepted; an array of four quaternion components fails the length
// check.
bool readRotation(const json& v, Quat& out) {
    float f[3] = {};
    if (!numbers(v, 3, 3, f))
        return false;
    out = euler(Vec3(f[0], f[1], f[2]));
    return true;
}

bool readColor(const json& v, Color& out) {
    // With [r, g, b] the fourth entry is not touched by numbers and alpha stays 1.
    float f[4] = {1, 1, 1, 1};
    Color c;
    if (v.is_string()) {
        if (!hexColor(v.get<std::string>(), c))
            return false;
    } else if (numbers(v, 3, 4, f)) {
        c = Color(f[0], f[1], f[2], f[3]);
    } else {
        return false;
    }
    out = c;
    return true;
}

// The address must point to a value of exactly the type t.kind stands for, since the casts are
// unchecked. JSON types are not converted into each other: 1 is not a bool and "5" is not a
// number, though a Float field takes a whole number.
bool readPlain(const json& v, const TypeInfo& t, void* a) {
    switch (t.kind) {
    case Kind::Bool:
        if (!v.is_boolean())
            return false;
        *static_cast<bool*>(a) = v.get<bool>();
        return true;
    case Kind::Int:
        return readInt(v, *static_cast<int*>(a));
    case Kind::Float:
        if (!v.is_number())
            return false;
        *static_cast<float*>(a) = v.get<float>();
        return true;
    case Kind::String:
        if (!v.is_string())
            return false;
        *static_cast<std::string*>(a) = v.get<std::string>();
        return true;
    case Kind::Enum:
        return readEnum(v, t, a);
    case Kind::Vec2:
    case Kind::Vec3:
    case Kind::Vec4:
        return readVector(v, t, a);
    case Kind::Rotation:
        return readRotation(v, *static_cast<Quat*>(a));
    case Kind::Color:
        return readColor(v, *static_cast<Color*>(a));
    // The remaining kinds are handled by Reader::read before it falls back to this function.
    default:
        return false;
    }
}

// Walks a JSON value and its type description side by side and writes straight into the target
// memory. Lists, records and fields call back into read for their parts. The first error ends the
// walk, and what was read before it stays written, so after false a list or record may be partly
// filled.
class Reader {
public:
    explicit Reader(ReferenceResolver& refs) : refs_(refs) {}

    // place is the path put in front of errors. depth grows by one for each list item and each
    // record field: starting from a record at 0, items is at 1, items[2] at 2 and items[2].price
    // at 3.
    bool read(const json& v, const TypeInfo& t, void* a, const std::string& place, std::string& error,
              int depth = 0) {
        // Bounds the recursion, so that deeply nested input ends in an error instead of exhausting
        // the stack.
        if (depth > kMaxValueDepth)
            return fail(place, "nested too deeply", error);
        switch (t.kind) {
        case Kind::List:
            return readList(v, t, a, place, error, depth);
        case Kind::Record:
            // Must be checked before readRecord, which asks the iterator for keys; the JSON
            // library throws on that for anything but an object.
            if (!v.is_object())
                return mismatch(v, t, place, error);
            return readRecord(v, t, a, place, error, depth);
        case Kind::SharedRecord:
            if (v.is_null()) {
                t.sharedClear(a);
                return true;
            }
            if (!v.is_object())
                return mismatch(v, t, place, error);
            // A record that already exists is filled in place, so fields the JSON does not name
            // keep their values. A new one is made only when the pointer is empty.
            if (!t.sharedGet(a))
                t.sharedReset(a);
            return readRecord(v, t, t.sharedGet(a), place, error, depth);
        case Kind::ObjectRef:
        case Kind::ComponentRef:
            return readReference(v, t, a, place, error);
        case Kind::Template:
            return readTemplate(v, t, *static_cast<TemplateRef*>(a), place, error);
        case Kind::Asset:
            return readAsset(v, t, a, place, error);
        case Kind::Event:
            return readEvent(v, t, a, place, error);
        default:
            return readPlain(v, t, a) || mismatch(v, t, place, error);
        }
    }

private:
    bool readList(const json& v, const TypeInfo& t, void* a, const std::string& place, std::string& error,
                  int depth) {
        if (!v.is_array())
            return mismatch(v, t, place, error);
        // A list given is the whole list: its items start from their defaults.
        t.resize(a, 0);
        // Growing again from zero matters for lists of records: without the shrink, [{"price": 5}]
        // written over an existing item would keep that item's other old fields.
        t.resize(a, v.size());
        const TypeInfo& e = *t.element();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (!read(v[i], e, t.at(a, i), place + "[" + std::to_string(i) + "]", error, depth + 1))
                return false;
        return true;
    }

    bool readReference(const json& v, const TypeInfo& t, void* a, const std::string& place,
                       std::string& error) {
        if (v.is_null()) {
            t.refSet(a, nullptr);
            return true;
        }
        // The string test has to come first, because get<std::string>() throws for other JSON
        // types. Whether a "#" target is allowed is left to the resolver.
        if (!v.is_string() || v.get<std::string>().empty() ||
            (v.get<std::string>()[0] != '@' && v.get<std::string>()[0] != '#'))
            return mismatch(v, t, place, error);
        std::string why;
        Object* o = refs_.resolveReference(v.get<std::string>(), why);
        if (!o)
            return fail(place, why, error);
        // Done before the type check in refSet, so "@Player" can fill a Transform field and a
        // component target can fill an object field.
        o = fitReference(t, o);
        if (!t.refSet(a, o))
            return fail(place,
                        "expects a reference to a " + referenceTypeName(t) + "; " + describeObject(o) +
                            " is not one",
                        error);
        return true;
    }

    // The result holds either a template name or a scene object, with the other part empty; null
    // empties both.
    bool readTemplate(const json& v, const TypeInfo& t, TemplateRef& ref, const std::string& place,
                      std::string& error) {
        if (v.is_null()) {
            ref = TemplateRef{};
            return true;
        }
        if (!v.is_string())
            return mismatch(v, t, place, error);
        const std::string s = v.get<std::string>();
        std::string why;
        if (s.rfind("template:", 0) == 0) {
            // 9 is the length of "template:", so "template:Coin" gives "Coin".
            const std::string name = s.substr(9);
            if (!refs_.acceptTemplate(name, why))
                return fail(place, why, error);
            ref = TemplateRef{name, {}};
            return true;
        }
        // Only the "@" form names a scene object here; unlike readReference, a "#" target is a
        // mismatch.
        if (s.empty() || s[0] != '@')
            return mismatch(v, t, place, error);
        Object* o = refs_.resolveReference(s, why);
        if (!o)
            return fail(place, why, error);
        // A target that ends at a component is turned into its game object, since a template
        // reference holds objects only.
        auto* g = dynamic_cast<GameObject*>(fitReference(*reflect::typeOf<Ref<GameObject>>(), o));
        ref = TemplateRef{{}, Ref<GameObject>(g)};
        return true;
    }

    bool readAsset(const json& v, const TypeInfo& t, void* a, const std::string& place, std::string& error) {
        if (v.is_null()) {
            t.assetSet(a, {}, nullptr);
            return true;
        }
        if (!v.is_string() || v.get<std::string>().rfind("asset:", 0) != 0)
            return mismatch(v, t, place, error);
        // 6 is the length of "asset:".
        const std::string name = v.get<std::string>().substr(6);
        std::string why;
        // The lookup uses the asset type of the field along with the name. A null result is an
        // error, and the field then keeps its previous asset.
        auto asset = Assets::of(refs_.engine()).load(t.assetType, name, why);
        if (!asset)
            return fail(place, why, error);
        t.assetSet(a, name, std::move(asset));
        return true;
    }

    // Writes only the fields the JSON names; the others are left as they are. An unknown key is an
    // error, so a misspelt field name does not go unnoticed.
    bool readRecord(const json& v, const TypeInfo& t, void* rec, const std::string& place, std::string& error,
                    int depth) {
        const reflect::ClassInfo* cls = t.record();
        if (!cls) {
            error = join(place, "the record type is not registered");
            return false;
        }
        // nlohmann::json keeps object keys sorted, so property setters run in key order and not in
        // the order written in the file.
        for (auto it = v.begin(); it != v.end(); ++it) {
            void* owner = nullptr;
            // owner is set to the pointer that fits the class declaring the field, which for an
            // inherited field is the base part of rec. The field must be accessed through owner,
            // not rec.
            const reflect::FieldInfo* f = findFieldOf(*cls, it.key(), nullptr, rec, owner);
            const std::string at = child(place, it.key());
            if (!f) {
                error = join(at, cls->name + " has no field \"" + it.key() + "\"");
                return false;
            }
            if (!readField(it.value(), *f, owner, at, error, depth + 1))
                return false;
        }
        return true;
    }

public:
    // A field with an address is read in place; a property goes through a temporary value and its
    // setter.
    bool readField(const json& v, const reflect::FieldInfo& f, void* owner, const std::string& place,
                   std::string& error, int depth = 0) {
        if (f.readOnly || (!f.address && !f.set)) {
            error = join(place, "is read-only");
            return false;
        }
        const TypeInfo& t = *f.type();
        if (f.address)
            return read(v, t, f.address(owner), place, error, depth);
        if (!t.make) {
            error = join(place, "cannot be written");
            return false;
        }
        // The temporary starts with the property's current value, so a record property for which
        // the JSON names one field keeps the others. The setter runs once, after the whole value
        // has been read, and not at all on an error.
        auto tmp = t.make();
        f.get(owner, tmp.get());
        if (!read(v, t, tmp.get(), place, error, depth))
            return false;
        f.set(owner, tmp.get());
        return true;
    }

private:
    // Works in two passes: every call is checked and bound first, then the event's list is
    // replaced. A bad third call therefore leaves the old calls untouched. An empty array clears
    // the event, while null is refused.
    bool readEvent(const json& v, const TypeInfo& t, void* a, const std::string& place, std::string& error) {
        if (!v.is_array()) {
            error = join(place, "expects " + expects(t) + ", got " + shortText(v));
            return false;
        }
        // Null for an event without an argument; prepareCall gets it to bind the operation against
        // what the event passes.
        const TypeInfo* evArg = t.eventArg ? t.eventArg() : nullptr;
        struct Bound {
            EventCallInfo info;
            Object* target;
            PreparedCall call;
        };
        std::vector<Bound> calls;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const json& c = v[i];
            const std::string at = place + "[" + std::to_string(i) + "]";
            // The order matters: indexing a const JSON object with a missing key is undefined, so
            // contains comes before each lookup.
            if (!c.is_object() || !c.contains("target") || !c.contains("op") || !c["target"].is_string() ||
                !c["op"].is_string()) {
                error = join(
                    at, "a call is {\"target\": \"@Path#Type\", \"op\": \"Name\"} with an optional \"arg\"");
                return false;
            }
            // Without this check a typo such as "args" would bind the call without its argument.
            for (auto k = c.begin(); k != c.end(); ++k)
                if (k.key() != "target" && k.key() != "op" && k.key() != "arg") {
                    error = join(at, "unknown key \"" + k.key() + "\" in a call");
                    return false;
                }
            std::string why;
            Object* target = refs_.resolveReference(c["target"].get<std::string>(), why);
            if (!target) {
                error = join(at, why);
                return false;
            }
            // A missing "arg" gives a null pointer, whereas "arg": null gives a pointer to a JSON
            // null. The stored text keeps them apart too: "" for the first, "null" for the second.
            const json* arg = c.contains("arg") ? &c["arg"] : nullptr;
            PreparedCall call;
            if (!prepareCall(*target, c["op"].get<std::string>(), arg, refs_, evArg, call, why)) {
                error = join(at, why);
                return false;
            }
            calls.push_back(
                {EventCallInfo{targetString(target), c["op"].get<std::string>(), arg ? arg->dump() : ""},
                 target, std::move(call)});
        }
        // The configured calls are replaced only once every call is known to bind.
        t.eventClear(a);
        for (auto& b : calls) {
            // The lambda captures its own copy of the prepared call, because it is run after the
            // local list of calls is gone.
            PreparedCall call = std::move(b.call);
            t.eventAdd(a, std::move(b.info), Ref<Object>(b.target),
                       [call](const void* evArgValue) { call.invoke(evArgValue); });
        }
        return true;
    }

    // Not owned: the resolver must outlive the reader, which holds since each reader lives for one
    // call of the functions below.
    ReferenceResolver& refs_;
};

} // namespace

bool valueFromJson(const nlohmann::json& value, const reflect::TypeInfo& type, void* address,
                   ReferenceResolver& refs, std::string& error) {
    // The place starts empty, so errors name only the path inside the value, such as "[1].price:
    // ...".
    Reader reader(refs);
    return reader.read(value, type, address, "", error);
}

// Field values of components and records by name, for the scene loader and dumps.
bool fieldFromJson(const nlohmann::json& value, const reflect::FieldInfo& field, void* owner,
                   ReferenceResolver& refs, const std::string& place, std::string& error) {
    // Entering through readField instead of read gives the field's read-only check and the getter
    // and setter path for properties.
    Reader reader(refs);
    return reader.readField(value, field, owner, place, error);
}

} // namespace engine
