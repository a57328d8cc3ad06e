// Reflected values as JSON, and calls prepared from JSON arguments: the one conversion scene
// files, templates, assets, dumps, the set step and field expectations share. Internal to the
// scene module: only its .cpp files (and its tests) include this header, since it brings
// nlohmann-json; other modules reach values through script_ext.h's engine values.
#pragma once

#include "engine/reflect/types.h"
#include "engine/scene/targets.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// Values nest at most this deep (lists of records of lists...); deeper is an error when read
// and null when written.
inline constexpr int kMaxValueDepth = 32;

// Enums are written by name and read by name or number; rotations are Euler degrees;
// references are target strings; templates are "template:NAME" (or the target string of a
// scene object used as one); assets "asset:NAME"; events are lists of {"target", "op", "arg"}
// calls.
nlohmann::json valueToJson(const reflect::TypeInfo& type, const void* address);
// Reads a value into address; false with an error naming the nested place ("Orders[2].Quantity:
// expects an int, got \"x\"").
bool valueFromJson(const nlohmann::json& value, const reflect::TypeInfo& type, void* address,
                   ReferenceResolver& refs, std::string& error);
// A field of a component or record (owner as findFieldOf gives it); place names the field in
// errors. A property is written through its setter; a read-only one is an error.
bool fieldFromJson(const nlohmann::json& value, const reflect::FieldInfo& field, void* owner,
                   ReferenceResolver& refs, const std::string& place, std::string& error);
nlohmann::json fieldToJson(const reflect::FieldInfo& field, void* owner);
// Whether a value equals an expected JSON value: floats within 1e-4, enums by name or number,
// references by what the expected target resolves to, records by the fields given.
bool valueMatches(const reflect::TypeInfo& type, const void* address, const nlohmann::json& expected,
                  ReferenceResolver& refs, std::string& found);

// An operation picked for a call and its converted argument. The overload is told apart by
// the argument's kind; a component or object given where a Transform is expected resolves to
// its Transform, a component given where an object is expected to its object.
struct PreparedCall {
    const reflect::OpInfo* op = nullptr;
    void* owner = nullptr;
    std::shared_ptr<void> arg;   // null for an operation without argument
    bool passesEventArg = false; // takes the invoking event's own argument
    void invoke(const void* eventArg = nullptr) const;
};
// arg is null when the call gives no argument. eventArg is the argument type of the event the
// call is bound to (null when none, or outside events).
bool prepareCall(Object& target, const std::string& op, const nlohmann::json* arg, ReferenceResolver& refs,
                 const reflect::TypeInfo* eventArg, PreparedCall& out, std::string& error);

} // namespace engine
