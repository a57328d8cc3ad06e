// Target strings: how scene files, scripts and dumps name objects, components and values.
//   "@City/Supplier"                 an object by its path ("Root/Child/...")
//   "@Player#Animator"               the first component of a registered type on it ("#Type[n]": the n-th)
//   "#UIManager"                     the first component of that type in the loaded scenes
//   "#UIManager.MissionRewardTxt"    continued with ".Field" and "[i]" segments that follow
//                                    references, lists and nested records
// Scene files use the "@" forms only, as paths within the file; scripts use all of them.
#pragma once

#include "engine/reflect/registry.h"
#include "engine/reflect/types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Engine;
class GameObject;
class Component;
class Object;
} // namespace engine

namespace engine::script {

// What a target string resolved to. object is the scene object the target ends at (for a
// component or a reference to one: its object); component is set when it ends at a
// component; type/address describe the value when it ends at a field or list item.
struct Resolved {
    GameObject* object = nullptr;
    Component* component = nullptr;
    const reflect::TypeInfo* type = nullptr;
    void* address = nullptr;
    std::shared_ptr<void> holder; // keeps a property's temporary value alive
    // The last field stepped through and the object it belongs to: a property (which has no
    // address) is written back through field->set(owner, ...).
    const reflect::FieldInfo* field = nullptr;
    void* owner = nullptr;
    bool viaProperty = false; // the last step read a property: the value is a copy
    bool insideCopy = false;  // an earlier step read a property: writes would be lost
};

} // namespace engine::script

namespace engine {

// Resolves the references a value names while it is read from JSON: a scene file resolves
// paths within the file, a script resolves targets in the loaded scenes.
class ReferenceResolver {
public:
    virtual ~ReferenceResolver() = default;
    virtual Engine& engine() = 0;
    // The object or component a reference names; null and an error text when there is none.
    virtual Object* resolveReference(const std::string& text, std::string& error) = 0;
    // Whether a template file may be named here ("template:NAME"); by default it must exist
    // and parse. A scene load also builds it once to check its fields.
    virtual bool acceptTemplate(const std::string& name, std::string& error);
};

// The parts of a target string. type is empty for a bare object; index is the n of "#Type[n]".
struct TargetParts {
    bool byPath = false; // "@..." (else "#...")
    std::string path;    // object path without the "@"
    const reflect::ClassInfo* type = nullptr;
    int index = 0;
    std::string rest; // the ".Field[i]..." segments that follow
};
// False with an error for a malformed string or an unknown type name.
bool parseTarget(std::string_view text, TargetParts& out, std::string& error);

// Resolves a target in the loaded scenes (scenes still loading are not searched).
std::optional<script::Resolved> resolveTarget(Engine& engine, std::string_view target, std::string& error);
// Follows ".Field" and "[i]" segments from a resolved start.
bool navigate(script::Resolved& at, std::string_view segments, std::string& error);

// The n-th component of a class on an object (subclasses included), or null.
Component* componentOfType(const GameObject& obj, const reflect::ClassInfo& type, int index);
// The target string of an object or component: "@Path", "@Path#Type", "@Path#Type[1]".
std::string targetString(const Object* o);

// A reference made to fit what a field or argument holds: an object or component given where
// a Transform is expected is its Transform, a component where an object is expected its object.
Object* fitReference(const reflect::TypeInfo& refType, Object* o);
// The class a reference type holds ("Shop", "Transform", "GameObject").
std::string referenceTypeName(const reflect::TypeInfo& refType);

// The registry's description of an object or component, and the owner pointer its fields
// and operations expect. GameObject is registered as "GameObject" (name, tag, layer,
// activeSelf, activeInHierarchy; SetActive).
const reflect::ClassInfo* classOfObject(const Object& o);
const reflect::ClassInfo& gameObjectClass();
// A field of a class (own first, then its bases) with the owner pointer for it: a field
// registered on a base class is reached through that base.
const reflect::FieldInfo* findFieldOf(const reflect::ClassInfo& cls, const std::string& name,
                                      Component* component, void* record, void*& owner);
void* ownerFor(const reflect::ClassInfo& declaring, Object& o);

} // namespace engine
