// Reflected values to and from JSON.
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/template_ref.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/assets.h"
#include "engine/scene/script_ext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;
using reflect::Kind;
using reflect::TypeInfo;

namespace {

constexpr int kMaxDepth = 32;

std::string shortText(const json& v) {
    std::string s = v.dump();
    if (s.size() > 60)
        s = s.substr(0, 57) + "...";
    return s;
}

// The shortest decimal that reads back as the same float, so dumps show 0.3, not 0.30000001.
json floatJson(float f) {
    if (!std::isfinite(f))
        return nullptr;
    if (f == 0.0f)
        f = 0.0f; // no "-0.0" in dumps
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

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
    return "a value";
}

bool hexColor(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9)
        return false;
    if (s[0] != '#')
        return false;
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, v, 16);
        if (ec != std::errc() || p != s.data() + 3 + i * 2)
            return false;
        c[i] = static_cast<float>(v) / 255.0f;
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

bool numbers(const json& v, std::size_t minN, std::size_t maxN, float* out) {
    if (!v.is_array() || v.size() < minN || v.size() > maxN)
        return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number())
            return false;
        out[i] = v[i].get<float>();
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}

std::string describeObject(Object* o) {
    const reflect::ClassInfo* c = o ? classOfObject(*o) : nullptr;
    return targetString(o) + " (a " + (c ? c->name : std::string("unregistered component")) + ")";
}

std::string join(const std::string& place, const std::string& message) {
    return place.empty() ? message : place + ": " + message;
}

std::string child(const std::string& place, const std::string& name) {
    return place.empty() ? name : place + "." + name;
}

class Reader {
public:
    explicit Reader(ReferenceResolver& refs) : refs_(refs) {}

    bool read(const json& v, const TypeInfo& t, void* a, const std::string& place, std::string& error,
              int depth = 0) {
        if (depth > kMaxDepth) {
            error = join(place, "nested too deeply");
            return false;
        }
        auto mismatch = [&] {
            error = join(place, "expects " + expects(t) + ", got " + shortText(v));
            return false;
        };
        switch (t.kind) {
        case Kind::Bool:
            if (!v.is_boolean())
                return mismatch();
            *static_cast<bool*>(a) = v.get<bool>();
            return true;
        case Kind::Int: {
            double d = 0;
            if (v.is_number_integer()) {
                const auto i = v.get<long long>();
                if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
                    return mismatch();
                *static_cast<int*>(a) = static_cast<int>(i);
                return true;
            }
            if (!v.is_number_float())
                return mismatch();
            d = v.get<double>();
            if (std::floor(d) != d || d < std::numeric_limits<int>::min() ||
                d > std::numeric_limits<int>::max())
                return mismatch();
            *static_cast<int*>(a) = static_cast<int>(d);
            return true;
        }
        case Kind::Float:
            if (!v.is_number())
                return mismatch();
            *static_cast<float*>(a) = v.get<float>();
            return true;
        case Kind::String:
            if (!v.is_string())
                return mismatch();
            *static_cast<std::string*>(a) = v.get<std::string>();
            return true;
        case Kind::Enum: {
            int value = 0;
            if (v.is_string()) {
                if (!t.enumValue(v.get<std::string>(), value))
                    return mismatch();
            } else if (v.is_number_integer()) {
                value = v.get<int>();
                if (t.enumName(value).empty())
                    return mismatch();
            } else {
                return mismatch();
            }
            t.enumSet(a, value);
            return true;
        }
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Vec4: {
            const std::size_t n = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
            float f[4] = {};
            if (!numbers(v, n, n, f))
                return mismatch();
            for (std::size_t i = 0; i < n; ++i)
                static_cast<float*>(a)[i] = f[i];
            return true;
        }
        case Kind::Rotation: {
            float f[3] = {};
            if (!numbers(v, 3, 3, f))
                return mismatch();
            *static_cast<Quat*>(a) = euler(Vec3(f[0], f[1], f[2]));
            return true;
        }
        case Kind::Color: {
            float f[4] = {1, 1, 1, 1};
            Color c;
            if (v.is_string()) {
                if (!hexColor(v.get<std::string>(), c))
                    return mismatch();
            } else if (numbers(v, 3, 4, f)) {
                c = Color(f[0], f[1], f[2], f[3]);
            } else {
                return mismatch();
            }
            *static_cast<Color*>(a) = c;
            return true;
        }
        case Kind::List: {
            if (!v.is_array())
                return mismatch();
            // A list given is the whole list: its items start from their defaults.
            t.resize(a, 0);
            t.resize(a, v.size());
            const TypeInfo& e = *t.element();
            for (std::size_t i = 0; i < v.size(); ++i)
                if (!read(v[i], e, t.at(a, i), place + "[" + std::to_string(i) + "]", error, depth + 1))
                    return false;
            return true;
        }
        case Kind::Record:
            if (!v.is_object())
                return mismatch();
            return readRecord(v, t, a, place, error, depth);
        case Kind::SharedRecord:
            if (v.is_null()) {
                t.sharedClear(a);
                return true;
            }
            if (!v.is_object())
                return mismatch();
            if (!t.sharedGet(a))
                t.sharedReset(a);
            return readRecord(v, t, t.sharedGet(a), place, error, depth);
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            if (v.is_null()) {
                t.refSet(a, nullptr);
                return true;
            }
            if (!v.is_string() || v.get<std::string>().empty() ||
                (v.get<std::string>()[0] != '@' && v.get<std::string>()[0] != '#'))
                return mismatch();
            std::string why;
            Object* o = refs_.resolveReference(v.get<std::string>(), why);
            if (!o) {
                error = join(place, why);
                return false;
            }
            o = fitReference(t, o);
            if (!t.refSet(a, o)) {
                error = join(place, "expects a reference to a " + referenceTypeName(t) + "; " +
                                        describeObject(o) + " is not one");
                return false;
            }
            return true;
        }
        case Kind::Template: {
            auto& ref = *static_cast<TemplateRef*>(a);
            if (v.is_null()) {
                ref = TemplateRef{};
                return true;
            }
            if (!v.is_string())
                return mismatch();
            const std::string s = v.get<std::string>();
            if (s.rfind("template:", 0) == 0) {
                const std::string name = s.substr(9);
                std::string why;
                if (!refs_.acceptTemplate(name, why)) {
                    error = join(place, why);
                    return false;
                }
                ref = TemplateRef{name, {}};
                return true;
            }
            if (s.empty() || s[0] != '@')
                return mismatch();
            std::string why;
            Object* o = refs_.resolveReference(s, why);
            if (!o) {
                error = join(place, why);
                return false;
            }
            auto* g = dynamic_cast<GameObject*>(fitReference(*reflect::typeOf<Ref<GameObject>>(), o));
            ref = TemplateRef{{}, Ref<GameObject>(g)};
            return true;
        }
        case Kind::Asset: {
            if (v.is_null()) {
                t.assetSet(a, {}, nullptr);
                return true;
            }
            if (!v.is_string() || v.get<std::string>().rfind("asset:", 0) != 0)
                return mismatch();
            const std::string name = v.get<std::string>().substr(6);
            std::string why;
            auto asset = Assets::of(refs_.engine()).load(t.assetType, name, why);
            if (!asset) {
                error = join(place, why);
                return false;
            }
            t.assetSet(a, name, std::move(asset));
            return true;
        }
        case Kind::Event:
            return readEvent(v, t, a, place, error);
        }
        return mismatch();
    }

private:
    bool readRecord(const json& v, const TypeInfo& t, void* rec, const std::string& place, std::string& error,
                    int depth) {
        const reflect::ClassInfo* cls = t.record();
        if (!cls) {
            error = join(place, "the record type is not registered");
            return false;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            void* owner = nullptr;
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
        auto tmp = t.make();
        f.get(owner, tmp.get());
        if (!read(v, t, tmp.get(), place, error, depth))
            return false;
        f.set(owner, tmp.get());
        return true;
    }

private:
    bool readEvent(const json& v, const TypeInfo& t, void* a, const std::string& place, std::string& error) {
        if (!v.is_array()) {
            error = join(place, "expects " + expects(t) + ", got " + shortText(v));
            return false;
        }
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
            if (!c.is_object() || !c.contains("target") || !c.contains("op") || !c["target"].is_string() ||
                !c["op"].is_string()) {
                error = join(
                    at, "a call is {\"target\": \"@Path#Type\", \"op\": \"Name\"} with an optional \"arg\"");
                return false;
            }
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
            PreparedCall call = std::move(b.call);
            t.eventAdd(a, std::move(b.info), Ref<Object>(b.target),
                       [call](const void* evArgValue) { call.invoke(evArgValue); });
        }
        return true;
    }

    ReferenceResolver& refs_;
};

class Writer {
public:
    json write(const TypeInfo& t, const void* a, int depth = 0) const {
        if (depth > kMaxDepth)
            return nullptr;
        switch (t.kind) {
        case Kind::Bool:
            return *static_cast<const bool*>(a);
        case Kind::Int:
            return *static_cast<const int*>(a);
        case Kind::Float:
            return floatJson(*static_cast<const float*>(a));
        case Kind::String:
            return *static_cast<const std::string*>(a);
        case Kind::Enum: {
            const int v = t.enumGet(a);
            const std::string n = t.enumName(v);
            return n.empty() ? json(v) : json(n);
        }
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Vec4: {
            const std::size_t n = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
            json out = json::array();
            for (std::size_t i = 0; i < n; ++i)
                out.push_back(floatJson(static_cast<const float*>(a)[i]));
            return out;
        }
        case Kind::Rotation: {
            // Euler angles come back from a quaternion with float noise: 1e-4 degrees is
            // below anything that can be seen, and 89.99999 reads better as 90.
            const Vec3 e = eulerAngles(*static_cast<const Quat*>(a));
            auto clean = [](float deg) {
                float r = std::round(deg * 1e4f) / 1e4f;
                return r >= 360.0f ? r - 360.0f : r;
            };
            return json::array({floatJson(clean(e.x)), floatJson(clean(e.y)), floatJson(clean(e.z))});
        }
        case Kind::Color: {
            const Color& c = *static_cast<const Color*>(a);
            return json::array({floatJson(c.r), floatJson(c.g), floatJson(c.b), floatJson(c.a)});
        }
        case Kind::List: {
            json out = json::array();
            const std::size_t n = t.size(a);
            const TypeInfo& e = *t.element();
            for (std::size_t i = 0; i < n; ++i)
                out.push_back(write(e, t.at(const_cast<void*>(a), i), depth + 1));
            return out;
        }
        case Kind::Record:
            return writeRecord(t, const_cast<void*>(a), depth);
        case Kind::SharedRecord: {
            void* rec = t.sharedGet(a);
            return rec ? writeRecord(t, rec, depth) : json(nullptr);
        }
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            Object* o = t.refGet(a);
            return o ? json(targetString(o)) : json(nullptr);
        }
        case Kind::Template: {
            const auto& ref = *static_cast<const TemplateRef*>(a);
            if (!ref.path.empty())
                return "template:" + ref.path;
            if (GameObject* g = ref.object.get())
                return targetString(g);
            return nullptr;
        }
        case Kind::Asset: {
            const std::string& name = t.assetName(a);
            return name.empty() ? json(nullptr) : json("asset:" + name);
        }
        case Kind::Event: {
            json out = json::array();
            const std::size_t n = t.eventCallCount(a);
            for (std::size_t i = 0; i < n; ++i) {
                const EventCallInfo& info = t.eventCallInfo(a, i);
                json c = {{"target", info.target}, {"op", info.operation}};
                if (!info.argument.empty())
                    c["arg"] = json::parse(info.argument, nullptr, false);
                out.push_back(std::move(c));
            }
            return out;
        }
        }
        return nullptr;
    }

    json writeRecord(const TypeInfo& t, void* rec, int depth) const {
        const reflect::ClassInfo* cls = t.record();
        json out = json::object();
        if (!cls)
            return out;
        std::vector<const reflect::ClassInfo*> chain;
        for (const reflect::ClassInfo* c = cls; c; c = c->base())
            chain.push_back(c);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& f : (*it)->fields)
                out[f.name] = writeField(f, rec, depth + 1);
        return out;
    }

    json writeField(const reflect::FieldInfo& f, void* owner, int depth = 0) const {
        const TypeInfo& t = *f.type();
        if (f.address)
            return write(t, f.address(owner), depth);
        if (!f.get || !t.make)
            return nullptr;
        auto tmp = t.make();
        f.get(owner, tmp.get());
        return write(t, tmp.get(), depth);
    }
};

} // namespace

nlohmann::json valueToJson(const reflect::TypeInfo& type, const void* address) {
    return Writer().write(type, address);
}

bool valueFromJson(const nlohmann::json& value, const reflect::TypeInfo& type, void* address,
                   ReferenceResolver& refs, std::string& error) {
    Reader reader(refs);
    return reader.read(value, type, address, "", error);
}

// Field values of components and records by name, for the scene loader and dumps.
bool fieldFromJson(const nlohmann::json& value, const reflect::FieldInfo& field, void* owner,
                   ReferenceResolver& refs, const std::string& place, std::string& error) {
    Reader reader(refs);
    return reader.readField(value, field, owner, place, error);
}

nlohmann::json fieldToJson(const reflect::FieldInfo& field, void* owner) {
    return Writer().writeField(field, owner);
}

} // namespace engine
