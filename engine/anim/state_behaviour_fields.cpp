// Values of state callback fields from graph files, written through the reflection registry:
// numbers, strings, enums by name, vectors, rotations as Euler degrees, colours, lists,
// records (by value or shared) and assets through the graph asset loader.
#include "engine/anim/state_behaviour_fields.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/json_internal.h"
#include "engine/reflect/registry.h"
#include "engine/reflect/types.h"

#include <cmath>

namespace engine {

namespace {

using json = nlohmann::json;

using json_util::inQuotes;
using json_util::isFiniteNumber;

// Kept as a function-local static so it is constructed on first use, whichever caller comes first.
// It stays empty until setGraphAssetLoader fills it, and writeAsset reports an empty one as an
// error.
GraphAssetLoader& assetLoader() {
    static GraphAssetLoader loader;
    return loader;
}

// Writing authored values into reflected fields of a state callback.
class FieldWriter {
public:
    // Holds the first failure only; see fail.
    std::string error;

    // Fields with an address are written in place. The others go through a temporary: make one,
    // load the current value, write the JSON into it, then hand it to the setter. The path in
    // where grows on the way down, for example from "state" to "state.offset".
    bool writeField(const reflect::FieldInfo& f, void* owner, const json& v, const std::string& where) {
        if (f.readOnly || (!f.address && !f.set))
            return fail(where + ": field " + inQuotes(f.name) + " is read-only");
        const reflect::TypeInfo* type = f.type();
        if (f.address)
            return write(*type, f.address(owner), v, where + "." + f.name);
        if (!type->make)
            return fail(where + ": field " + inQuotes(f.name) + " cannot be written in a graph file");
        auto tmp = type->make();
        // Starting from the current value matters for records: if the JSON names only one of two
        // fields, the other keeps its value instead of being reset by the setter.
        if (f.get)
            f.get(owner, tmp.get());
        if (!write(*type, tmp.get(), v, where + "." + f.name))
            return false;
        // Reached only once the whole value has been written, so a bad value never gets to the
        // setter.
        f.set(owner, tmp.get());
        return true;
    }

    // Fields the object leaves out keep their values, and an unknown key is an error. It stops at
    // the first failure, with the fields before it already written. nlohmann::json iterates keys
    // in sorted order, so fields are not set in the order of the file.
    bool writeRecord(const reflect::ClassInfo& cls, void* owner, const json& v, const std::string& where) {
        if (!v.is_object())
            return fail(where + ": expected an object of fields");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const reflect::FieldInfo* f = cls.findField(it.key());
            if (!f)
                return fail(where + ": " + cls.name + " has no field " + inQuotes(it.key()));
            if (!writeField(*f, owner, it.value(), where))
                return false;
        }
        return true;
    }

private:
    bool fail(const std::string& msg) {
        // The innermost message is recorded first and is the most precise, so later ones from
        // callers are dropped. It returns false so that callers can fail and return in one
        // statement.
        if (error.empty())
            error = msg;
        return false;
    }

    // out must have room for n consecutive floats. Elements before a bad one have already been
    // stored when this fails.
    bool floats(const json& v, float* out, std::size_t n, const std::string& where) {
        if (!v.is_array() || v.size() != n)
            return fail(where + ": expected an array of " + std::to_string(n) + " numbers");
        for (std::size_t i = 0; i < n; ++i) {
            if (!isFiniteNumber(v[i]))
                return fail(where + ": expected an array of " + std::to_string(n) + " numbers");
            out[i] = v[i].get<float>();
        }
        return true;
    }

    // A string is looked up among the type's names, while a whole number is taken directly as the
    // value. The target is set only after the input has been accepted.
    bool writeEnum(const reflect::TypeInfo& t, void* p, const json& v, const std::string& where) {
        int value = 0;
        if (v.is_string()) {
            if (!t.enumValue(v.get<std::string>(), value))
                return fail(where + ": " + t.name + " has no value " + inQuotes(v.get<std::string>()));
        } else if (v.is_number_integer()) {
            value = v.get<int>();
        } else {
            return fail(where + ": expected a name of " + t.name);
        }
        t.enumSet(p, value);
        return true;
    }

    bool writeList(const reflect::TypeInfo& t, void* p, const json& v, const std::string& where) {
        if (!v.is_array())
            return fail(where + ": expected a list");
        // Sized before the loop so that t.at has a slot for every element. If element 2 fails, the
        // error path ends in "[2]" and the list keeps its new length.
        t.resize(p, v.size());
        const reflect::TypeInfo& elem = *t.element();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (!write(elem, t.at(p, i), v[i], where + "[" + std::to_string(i) + "]"))
                return false;
        return true;
    }

    // An asset by name ("asset:" may lead), through the graph asset loader; null or "" clears it.
    bool writeAsset(const reflect::TypeInfo& t, void* p, const json& v, const std::string& where) {
        if (v.is_null()) {
            t.assetSet(p, {}, nullptr);
            return true;
        }
        if (!v.is_string())
            return fail(where + ": expected an asset name");
        std::string name = v.get<std::string>();
        // Searching backwards from position 0 can match only at the very start, so "asset:hero"
        // becomes "hero" while a later "asset:" in the name is left alone.
        if (name.rfind("asset:", 0) == 0)
            name.erase(0, 6);
        // Tested after the prefix is removed, so a bare "asset:" clears the field too, and before
        // the loader is needed, so clearing works without one.
        if (name.empty()) {
            t.assetSet(p, {}, nullptr);
            return true;
        }
        if (!assetLoader())
            return fail(where + ": asset " + inQuotes(name) + " cannot be loaded here (no asset loader)");
        std::string why;
        std::shared_ptr<void> asset = assetLoader()(t.assetType, name, why);
        if (!asset)
            return fail(where + ": asset " + inQuotes(name) + (why.empty() ? " not found" : ": " + why));
        t.assetSet(p, name, std::move(asset));
        return true;
    }

    // Dispatches on the kind and recurses through lists and records. p must point to a live value
    // of exactly the type t describes, because the casts below are unchecked.
    bool write(const reflect::TypeInfo& t, void* p, const json& v, const std::string& where) {
        using reflect::Kind;
        switch (t.kind) {
        case Kind::Bool:
            if (!v.is_boolean())
                return fail(where + ": expected true or false");
            *static_cast<bool*>(p) = v.get<bool>();
            return true;
        case Kind::Int:
            // A number written with a fraction, even 2.0, is parsed as floating point and refused
            // here.
            if (!v.is_number_integer())
                return fail(where + ": expected a whole number");
            *static_cast<int*>(p) = v.get<int>();
            return true;
        case Kind::Float:
            if (!isFiniteNumber(v))
                return fail(where + ": expected a number");
            *static_cast<float*>(p) = v.get<float>();
            return true;
        case Kind::String:
            if (!v.is_string())
                return fail(where + ": expected a string");
            *static_cast<std::string*>(p) = v.get<std::string>();
            return true;
        case Kind::Enum:
            return writeEnum(t, p, v, where);
        case Kind::Vec2:
            return floats(v, &static_cast<Vec2*>(p)->x, 2, where);
        case Kind::Vec3:
            return floats(v, &static_cast<Vec3*>(p)->x, 3, where);
        case Kind::Vec4:
            return floats(v, &static_cast<Vec4*>(p)->x, 4, where);
        // The angles are read into a local first, so a bad array leaves the rotation as it was.
        case Kind::Rotation: {
            Vec3 e;
            if (!floats(v, &e.x, 3, where))
                return false;
            *static_cast<Quat*>(p) = euler(e);
            return true;
        }
        case Kind::Color: {
            // Alpha starts at 1, so a three-number colour is opaque: [1, 0, 0] gives (1, 0, 0, 1).
            float c[4] = {1, 1, 1, 1};
            // The size is checked before floats runs, which keeps it from writing past the four
            // entries of c. If an element is bad, the message from floats is the one kept.
            if (!v.is_array() || (v.size() != 3 && v.size() != 4) || !floats(v, c, v.size(), where))
                return fail(where + ": expected an array of 3 or 4 numbers");
            *static_cast<Color*>(p) = Color(c[0], c[1], c[2], c[3]);
            return true;
        }
        case Kind::List:
            return writeList(t, p, v, where);
        case Kind::Record: {
            const reflect::ClassInfo* cls = t.record();
            if (!cls)
                return fail(where + ": the record type is not registered");
            return writeRecord(*cls, p, v, where);
        }
        case Kind::SharedRecord: {
            // null drops the shared record, while an empty object {} goes on to the reset below
            // and writes no fields.
            if (v.is_null()) {
                t.sharedClear(p);
                return true;
            }
            const reflect::ClassInfo* cls = t.record();
            if (!cls)
                return fail(where + ": the record type is not registered");
            // Must come before sharedGet, whose result is the object the fields are written into.
            t.sharedReset(p);
            return writeRecord(*cls, t.sharedGet(p), v, where);
        }
        case Kind::Asset:
            return writeAsset(t, p, v, where);
        default:
            return fail(where + ": a " + std::string(reflect::kindName(t.kind)) +
                        " cannot be written in a graph file");
        }
    }
};

} // namespace

// Replaces the loader for later writes only; values already written are not loaded again.
void setGraphAssetLoader(GraphAssetLoader loader) {
    assetLoader() = std::move(loader);
}

// Without a type it returns false and leaves error untouched. On other failures the instance may
// hold some of the new values, so callers should discard it, as instantiateStateBehaviour does.
bool applyStateBehaviourFields(const AuthoredStateBehaviour& authored, Component& instance,
                               const std::string& where, std::string& error) {
    if (!authored.type)
        return false;
    try {
        const json fields = json::parse(authored.fieldsJson);
        FieldWriter writer;
        // ownerOf turns the Component into the pointer that the type's field accessors expect.
        if (writer.writeRecord(*authored.type, authored.type->ownerOf(&instance), fields, where))
            return true;
        error = writer.error;
    } catch (const json::exception& e) {
        // Malformed JSON text, or a failed conversion while writing, throws and is turned into an
        // ordinary error here.
        error = where + ": " + e.what();
    }
    return false;
}

std::unique_ptr<StateMachineBehaviour> instantiateStateBehaviour(const AuthoredStateBehaviour& authored) {
    if (!authored.type || !authored.type->create)
        return nullptr;
    std::unique_ptr<Component> made = authored.type->create();
    // The registry hands back a plain Component, so the real type is checked here; this is what
    // makes the static_cast at the end valid.
    if (!dynamic_cast<StateMachineBehaviour*>(made.get()))
        return nullptr;
    // The values were checked when the graph was read.
    std::string error;
    if (!applyStateBehaviourFields(authored, *made, authored.type->name, error))
        return nullptr;
    // Ownership is released only after every check has passed; on the earlier returns, made still
    // destroys the instance.
    return std::unique_ptr<StateMachineBehaviour>(static_cast<StateMachineBehaviour*>(made.release()));
}

} // namespace engine
