// Comparing reflected values with expected JSON, and operation calls with one constant argument.
#include "engine/core/game_object.h"
#include "engine/core/json_internal.h"
#include "engine/core/transform.h"
#include "engine/reflect/template_ref.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/script_ext.h"
#include "engine/scene/value_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;
using reflect::Kind;
using reflect::TypeInfo;

namespace {

// Inclusive limit for an absolute difference; it does not scale with the size of the numbers.
constexpr double kTolerance = 1e-4;

using json_util::shortText;

// The expected value read as the actual value's type (vectors, rotations and colours are
// compared as values, not as JSON).
bool readAs(const TypeInfo& t, const json& e, void* out, ReferenceResolver& refs) {
    // The reason is dropped: expected JSON that cannot be read as this type simply counts as a
    // mismatch.
    std::string ignored;
    return valueFromJson(e, t, out, refs, ignored);
}

bool near(double a, double b) {
    // A NaN on either side makes the comparison false, so NaN matches nothing, not even another
    // NaN.
    return std::fabs(a - b) <= kTolerance;
}

// Declared ahead because lists and records call back into it for their elements and fields.
bool matches(const TypeInfo& t, const void* a, const json& e, ReferenceResolver& refs, int depth);

bool matchesEnum(const TypeInfo& t, const void* a, const json& e) {
    const int v = t.enumGet(a);
    if (e.is_string())
        return e.get<std::string>() == t.enumName(v);
    // Only a JSON integer is compared by number; 2.0 does not match an enum value of 2.
    return e.is_number_integer() && e.get<int>() == v;
}

bool matchesVector(const TypeInfo& t, const void* a, const json& e, ReferenceResolver& refs) {
    const std::size_t n = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
    // A Vec4 has room for the smaller vectors as well; only the first n components are read and
    // compared.
    Vec4 want{0.0f};
    if (!readAs(t, e, &want, refs))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!near(want[static_cast<int>(i)], static_cast<const float*>(a)[i]))
            return false;
    return true;
}

bool matchesColor(const TypeInfo& t, const Color& x, const json& e, ReferenceResolver& refs) {
    Color c;
    if (!readAs(t, e, &c, refs))
        return false;
    // Hex colours carry 1/255 steps.
    const double tol = e.is_string() ? 0.5 / 255.0 + kTolerance : kTolerance;
    // A string gets half a colour step more: 0.5 / 255 + 0.0001 is about 0.00206. A channel of 0.5
    // thus matches hex 80, which is 128 / 255 = 0.50196, while the same number given in an array
    // would be too far off.
    return std::fabs(c.r - x.r) <= tol && std::fabs(c.g - x.g) <= tol && std::fabs(c.b - x.b) <= tol &&
           std::fabs(c.a - x.a) <= tol;
}

bool matchesList(const TypeInfo& t, const void* a, const json& e, ReferenceResolver& refs, int depth) {
    // Lists must agree in length and order; unlike records, they have no partial match.
    if (!e.is_array() || e.size() != t.size(a))
        return false;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (!matches(*t.element(), t.at(const_cast<void*>(a), i), e[i], refs, depth + 1))
            return false;
    return true;
}

// A record matches on the fields given; the others may hold anything.
bool matchesRecord(const TypeInfo& t, const void* a, const json& e, ReferenceResolver& refs, int depth) {
    // A Record lies at the address itself, while a SharedRecord is reached through its pointer and
    // may be absent. An expected null therefore matches only an empty shared record.
    void* rec = t.kind == Kind::Record ? const_cast<void*>(a) : t.sharedGet(a);
    if (e.is_null())
        return rec == nullptr;
    // An empty object passes this check and the loop below, so {} matches any record that exists.
    if (!e.is_object() || !rec || !t.record())
        return false;
    for (auto it = e.begin(); it != e.end(); ++it) {
        void* owner = nullptr;
        // An unknown field name is a mismatch and is not skipped, so a misspelled expectation
        // cannot pass. The lookup also yields the owner that the field's accessors need, which is
        // why rec is not used for them.
        const reflect::FieldInfo* f = findFieldOf(*t.record(), it.key(), nullptr, rec, owner);
        if (!f)
            return false;
        const TypeInfo& ft = *f->type();
        if (f->address) {
            if (!matches(ft, f->address(owner), it.value(), refs, depth + 1))
                return false;
        } else {
            if (!ft.make || !f->get)
                return false;
            // A property has no address, so its getter fills a temporary that is compared in its
            // place.
            auto tmp = ft.make();
            f->get(owner, tmp.get());
            if (!matches(ft, tmp.get(), it.value(), refs, depth + 1))
                return false;
        }
    }
    return true;
}

bool matchesReference(const TypeInfo& t, const void* a, const json& e, ReferenceResolver& refs) {
    Object* actual = t.refGet(a);
    if (e.is_null())
        return actual == nullptr;
    if (!e.is_string())
        return false;
    std::string why;
    Object* want = fitReference(t, refs.resolveReference(e.get<std::string>(), why));
    // The test on want matters when the target does not resolve: without it, a wrong target string
    // would equal an empty reference, as both are null. Only an explicit null may match an empty
    // reference.
    return want && want == actual;
}

bool matchesTemplate(const TemplateRef& ref, const json& e, ReferenceResolver& refs) {
    if (e.is_null())
        return !ref.isSet();
    if (!e.is_string())
        return false;
    const std::string s = e.get<std::string>();
    // Tests for the prefix at position 0; 9 is its length, so "template:Door" is compared as
    // "Door".
    if (s.rfind("template:", 0) == 0)
        return ref.path == s.substr(9);
    std::string why;
    Object* want = refs.resolveReference(s, why);
    // A template reference holds a game object, so a target that names a component stands for the
    // object it sits on.
    if (auto* c = dynamic_cast<Component*>(want))
        want = &c->gameObject();
    // A reference with a path never matches an object target; it can only be matched by its
    // template name.
    return want && ref.path.empty() && ref.object.get() == want;
}

bool matches(const TypeInfo& t, const void* a, const json& e, ReferenceResolver& refs, int depth) {
    // Values nested beyond the limit count as different, even if they are equal.
    if (depth > kMaxValueDepth)
        return false;
    switch (t.kind) {
    case Kind::Bool:
        return e.is_boolean() && e.get<bool>() == *static_cast<const bool*>(a);
    case Kind::Int:
        // A number may be written with a fraction: 3 and 3.0 both match an int 3, and 3.5 does
        // not. An integer must also agree exactly.
        return e.is_number() && near(e.get<double>(), *static_cast<const int*>(a)) &&
               (!e.is_number_integer() || e.get<long long>() == *static_cast<const int*>(a));
    case Kind::Float:
        return e.is_number() && near(e.get<double>(), *static_cast<const float*>(a));
    case Kind::String:
        return e.is_string() && e.get<std::string>() == *static_cast<const std::string*>(a);
    case Kind::Enum:
        return matchesEnum(t, a, e);
    case Kind::Vec2:
    case Kind::Vec3:
    case Kind::Vec4:
        return matchesVector(t, a, e, refs);
    case Kind::Rotation: {
        Quat want = kIdentity;
        // Compared as rotations: Euler triples that name the same rotation are equal.
        return readAs(t, e, &want, refs) && angle(*static_cast<const Quat*>(a), want) <= 0.01f;
    }
    case Kind::Color:
        return matchesColor(t, *static_cast<const Color*>(a), e, refs);
    case Kind::List:
        return matchesList(t, a, e, refs, depth);
    case Kind::Record:
    case Kind::SharedRecord:
        return matchesRecord(t, a, e, refs, depth);
    case Kind::ObjectRef:
    case Kind::ComponentRef:
        return matchesReference(t, a, e, refs);
    case Kind::Template:
        return matchesTemplate(*static_cast<const TemplateRef*>(a), e, refs);
    case Kind::Asset: {
        const std::string& name = t.assetName(a);
        // Null stands for an unset asset; otherwise the string must carry the "asset:" prefix,
        // since a bare name does not match.
        if (e.is_null())
            return name.empty();
        return e.is_string() && e.get<std::string>() == "asset:" + name;
    }
    case Kind::Event:
        // Events are compared in their written form, so the calls must agree in number, order and
        // keys. Targets are compared as text here and not resolved, so another spelling of the
        // same target is a mismatch.
        return valueToJson(t, a) == e;
    }
    return false;
}

// The preference order of argument kinds for a JSON value; a reference string prefers a
// reference overload, a number an int, then a float.
std::vector<Kind> kindsFor(const json& v) {
    if (v.is_boolean())
        return {Kind::Bool};
    if (v.is_number_integer())
        return {Kind::Int, Kind::Float, Kind::Enum};
    if (v.is_number_float())
        return {Kind::Float, Kind::Int};
    if (v.is_null())
        return {Kind::ObjectRef, Kind::ComponentRef};
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // A leading '@' or '#' marks a possible reference. String stays in the list behind the
        // references, so the text can still reach a string overload when no reference overload
        // takes it.
        if (!s.empty() && (s[0] == '@' || s[0] == '#'))
            return {Kind::ComponentRef, Kind::ObjectRef, Kind::String, Kind::Enum};
        return {Kind::String, Kind::Enum};
    }
    // What is left is an array or an object. Several of these kinds can read the same array, so
    // the order decides between them. SharedRecord, Template, Asset and Event appear in no list,
    // so a JSON argument never selects an operation that takes one of those.
    return {Kind::Record, Kind::List, Kind::Vec2, Kind::Vec3, Kind::Vec4, Kind::Color, Kind::Rotation};
}

} // namespace

bool valueMatches(const reflect::TypeInfo& type, const void* address, const nlohmann::json& expected,
                  ReferenceResolver& refs, std::string& found) {
    if (matches(type, address, expected, refs, 0))
        return true;
    // Written only on a mismatch; after a match, found keeps whatever the caller had in it.
    found = valueToJson(type, address).dump();
    return false;
}

// Does nothing if no operation was prepared. The event's argument is only borrowed, so it must
// stay valid during the call and be of the type that prepareCall was given; a prepared constant is
// owned by arg and can be used for repeated calls.
void PreparedCall::invoke(const void* eventArg) const {
    if (op)
        op->call(owner, passesEventArg ? eventArg : arg.get());
}

bool prepareCall(Object& target, const std::string& opName, const nlohmann::json* arg,
                 ReferenceResolver& refs, const reflect::TypeInfo* eventArg, PreparedCall& out,
                 std::string& error) {
    const reflect::ClassInfo* cls = classOfObject(target);
    if (!cls) {
        error = targetString(&target) + " is not a registered type";
        return false;
    }
    struct Candidate {
        const reflect::OpInfo* op;
        const reflect::ClassInfo* declaring;
    };
    // Collected from the most derived class up to its bases, so among overloads with the same
    // argument kind the derived one is tried first. The entries point into the class infos and do
    // not copy the operations.
    std::vector<Candidate> overloads;
    for (const reflect::ClassInfo* c = cls; c; c = c->base())
        for (const auto& o : c->ops)
            if (o.name == opName)
                overloads.push_back({&o, c});
    if (overloads.empty()) {
        error = cls->name + " has no operation \"" + opName + "\"";
        return false;
    }
    // The operation may come from a base class, so the owner is worked out for the class that
    // declares it and not for the target's own class. Only the fields a call needs are set, so out
    // is expected to arrive freshly constructed.
    auto take = [&](const Candidate& c) {
        out.op = c.op;
        out.owner = ownerFor(*c.declaring, target);
    };
    auto argKinds = [&] {
        std::string s;
        for (const auto& c : overloads) {
            std::string one = "no argument";
            if (c.op->arg) {
                const TypeInfo& t = *c.op->arg();
                one = t.kind == Kind::ObjectRef || t.kind == Kind::ComponentRef
                          ? referenceTypeName(t) + " reference"
                          : t.name;
            }
            s += (s.empty() ? "" : " or ") + one;
        }
        return s;
    };
    // Without an argument, an overload that takes none wins. Only if there is none may an overload
    // take the event's own argument, and then its C++ type must be the same as the event's, with
    // no conversion.
    if (!arg) {
        for (const auto& c : overloads)
            if (!c.op->arg) {
                take(c);
                return true;
            }
        if (eventArg)
            for (const auto& c : overloads)
                if (c.op->arg && c.op->arg()->cpp == eventArg->cpp) {
                    take(c);
                    out.passesEventArg = true;
                    return true;
                }
        error = cls->name + "." + opName + " takes " + argKinds() + "; the call gives no argument";
        return false;
    }
    std::string firstError;
    // Kinds form the outer loop, so the preference for a kind outweighs where an overload is
    // declared. For the argument 5, an int overload in a base class is chosen before a float
    // overload in the derived class.
    for (Kind k : kindsFor(*arg)) {
        for (const auto& c : overloads) {
            if (!c.op->arg || c.op->arg()->kind != k)
                continue;
            const TypeInfo& t = *c.op->arg();
            if (!t.make)
                continue;
            auto value = t.make();
            std::string why;
            // A failed conversion is not final: the temporary is dropped and the next candidate is
            // tried. Only the first reason is kept, which belongs to the most preferred kind that
            // was attempted.
            if (valueFromJson(*arg, t, value.get(), refs, why)) {
                take(c);
                out.arg = std::move(value);
                return true;
            }
            if (firstError.empty())
                firstError = why;
        }
    }
    error = cls->name + "." + opName + " takes " + argKinds() + "; got " + shortText(*arg) +
            (firstError.empty() ? std::string() : " (" + firstError + ")");
    return false;
}

Object* ContextResolver::resolveReference(const std::string& text, std::string& error) {
    auto r = ctx_.resolve(text, error);
    if (!r)
        return nullptr;
    // The component is checked first, so a target that resolves to both yields the more specific
    // one. Text that resolves to neither gets its own error, since the lookup itself succeeded.
    if (r->component)
        return r->component;
    if (r->object)
        return r->object;
    error = text + " names a value, not an object or component";
    return nullptr;
}

} // namespace engine
