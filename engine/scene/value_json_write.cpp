// Reflected values to JSON: dumps, event arguments, and what field expectations report.
#include "engine/core/game_object.h"
#include "engine/reflect/template_ref.h"
#include "engine/scene/value_json.h"

#include <charconv>
#include <cmath>

namespace engine {

using nlohmann::json;
using reflect::Kind;
using reflect::TypeInfo;

namespace {

// The shortest decimal that reads back as the same float, so dumps show 0.3, not 0.30000001.
json floatJson(float f) {
    // JSON has no NaN or infinity, so such a float becomes null instead of a number that could not
    // be written out.
    if (!std::isfinite(f))
        return nullptr;
    if (f == 0.0f)
        f = 0.0f; // no "-0.0" in dumps
    // The shortest form of a float needs far fewer than 32 characters, so the conversion cannot
    // run out of room and its error code is not looked at.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    // Reading the text back as a double is what keeps the output short: widening 0.3f directly
    // gives 0.30000001192..., while parsing "0.3" gives the double that prints as 0.3.
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

// Holds no state: write picks the form by kind, and lists, records and fields call back into it.
// The depth passed along is the only guard against endless nesting, so each new recursive path has
// to raise it.
class Writer {
public:
    json write(const TypeInfo& t, const void* a, int depth = 0) const {
        // The outermost value has depth 0, and each list element or record field adds one. Depth
        // 32 is still written and depth 33 becomes null.
        if (depth > kMaxValueDepth)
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
            // A value without a name is written as its number, which keeps it distinguishable and
            // is a form the reader accepts too.
            return n.empty() ? json(v) : json(n);
        }
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Vec4:
            return writeVector(t, a);
        case Kind::Rotation:
            return writeRotation(*static_cast<const Quat*>(a));
        case Kind::Color: {
            const Color& c = *static_cast<const Color*>(a);
            return json::array({floatJson(c.r), floatJson(c.g), floatJson(c.b), floatJson(c.a)});
        }
        case Kind::List:
            return writeList(t, a, depth);
        case Kind::Record:
            // The const is dropped because the field accessors take a mutable owner pointer.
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
            // A path takes precedence over an object; the object's target string is used only when
            // the path is empty, and null means neither is there.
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
        case Kind::Event:
            return writeEvent(t, a);
        }
        return nullptr;
    }

    static json writeVector(const TypeInfo& t, const void* a) {
        const std::size_t n = t.kind == Kind::Vec2 ? 2 : t.kind == Kind::Vec3 ? 3 : 4;
        json out = json::array();
        // Reads the vector as n consecutive floats, so the vector types must keep their components
        // packed in order from the start.
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(floatJson(static_cast<const float*>(a)[i]));
        return out;
    }

    static json writeRotation(const Quat& q) {
        // Euler angles come back from a quaternion with float noise: 1e-4 degrees is below
        // anything that can be seen, and 89.99999 reads better as 90.
        const Vec3 e = eulerAngles(q);
        auto clean = [](float deg) {
            // Rounds to four decimals, then folds a full turn: 359.99997 rounds to 360 and is
            // written as 0.
            float r = std::round(deg * 1e4f) / 1e4f;
            return r >= 360.0f ? r - 360.0f : r;
        };
        return json::array({floatJson(clean(e.x)), floatJson(clean(e.y)), floatJson(clean(e.z))});
    }

    json writeList(const TypeInfo& t, const void* a, int depth) const {
        json out = json::array();
        const std::size_t n = t.size(a);
        const TypeInfo& e = *t.element();
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(write(e, t.at(const_cast<void*>(a), i), depth + 1));
        return out;
    }

    static json writeEvent(const TypeInfo& t, const void* a) {
        json out = json::array();
        const std::size_t n = t.eventCallCount(a);
        for (std::size_t i = 0; i < n; ++i) {
            const EventCallInfo& info = t.eventCallInfo(a, i);
            json c = {{"target", info.target}, {"op", info.operation}};
            // The stored argument is JSON text, parsed here so that it nests as a value and not as
            // a quoted string. With exceptions off, text that does not parse gives a discarded
            // value instead of throwing. An empty argument leaves the "arg" key out, which differs
            // from an argument of null.
            if (!info.argument.empty())
                c["arg"] = json::parse(info.argument, nullptr, false);
            out.push_back(std::move(c));
        }
        return out;
    }

    json writeRecord(const TypeInfo& t, void* rec, int depth) const {
        const reflect::ClassInfo* cls = t.record();
        json out = json::object();
        if (!cls)
            return out;
        // The chain is collected from derived to base and walked backwards, so base fields are
        // written first. If a derived class repeats a field name, its value is written last and
        // replaces the base's.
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
        // A field with an address is read in place. One without is a property: its getter fills a
        // temporary, which has to live until write has copied it into JSON.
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

nlohmann::json fieldToJson(const reflect::FieldInfo& field, void* owner) {
    return Writer().writeField(field, owner);
}

} // namespace engine
