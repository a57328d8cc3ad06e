// MS-NRBF, the record format of the .NET runtime's BinaryFormatter: a small value model of an
// object graph, a strict bounded reader for untrusted bytes and a writer whose output the
// runtime deserializes. The business save file is its only user. Depends on nothing else of ours.
//
// The model keeps objects in one table and lets values point at them by index, so shared and
// cyclic graphs need no ownership web. Strings live in their own table for the same reason and
// to keep a Value at 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::nrbf {

// Wire codes of the record format; the values are the bytes in the file.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

// The declared type of a member or of an array's elements. `className` is set for SystemClass and
// Class; `library` for Class only (the full assembly name); `primitive` for Primitive and
// PrimitiveArray.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;
    std::string className;
    std::string library;

    static TypeInfo ofPrimitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo ofClass(std::string name, std::string lib) {
        return {BinaryType::Class, PrimitiveType::None, std::move(name), std::move(lib)};
    }
    static TypeInfo ofSystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), {}};
    }
    friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

struct Member {
    std::string name;
    TypeInfo type;
    friend bool operator==(const Member&, const Member&) = default;
};

// A class layout. An empty `library` means the runtime's own library (mscorlib), which the format
// writes as a "system class" without a library record.
struct ClassInfo {
    std::string name;
    std::string library;
    std::vector<Member> members;
    friend bool operator==(const ClassInfo&, const ClassInfo&) = default;
};

enum class ValueKind : std::uint8_t { Null, Primitive, String, Object };

// One member value or array element. `bits` holds integers (sign-extended), bools, char code
// points, TimeSpan and DateTime ticks, the bit pattern of floats, the string-table index of a
// string or of a Decimal's text, or the object-table index of an object.
struct Value {
    ValueKind kind = ValueKind::Null;
    PrimitiveType type = PrimitiveType::None;
    std::uint64_t bits = 0;

    static Value null() { return {}; }
    static Value primitive(PrimitiveType t, std::uint64_t raw) { return {ValueKind::Primitive, t, raw}; }
    static Value boolean(bool b) { return primitive(PrimitiveType::Boolean, b ? 1 : 0); }
    static Value int32(std::int32_t v);
    static Value int64(std::int64_t v);
    static Value float64(double v);
    static Value string(std::uint32_t stringIndex) {
        return {ValueKind::String, PrimitiveType::None, stringIndex};
    }
    static Value object(std::uint32_t objectIndex) {
        return {ValueKind::Object, PrimitiveType::None, objectIndex};
    }

    bool isNull() const { return kind == ValueKind::Null; }
    bool isObject() const { return kind == ValueKind::Object; }
    std::uint32_t index() const { return static_cast<std::uint32_t>(bits); }
    std::optional<bool> asBool() const;
    std::optional<std::int32_t> asInt32() const;
    std::optional<std::int64_t> asInt64() const;
    std::optional<double> asDouble() const;
    friend bool operator==(const Value&, const Value&) = default;
};

enum class ObjectKind : std::uint8_t { Class, Array };

struct Object {
    ObjectKind kind = ObjectKind::Class;
    std::uint32_t classIndex = 0; // Class: index into Graph::classes
    TypeInfo elementType;         // Array
    // Written inside the member that holds it, as the runtime writes value types (structs and
    // enums), instead of by reference. The reader sets it for every record it met nested.
    bool inlineValue = false;
    std::vector<Value> values; // class: one per member, in member order; array: the elements
};

struct Graph {
    std::vector<ClassInfo> classes;
    std::vector<Object> objects;
    std::vector<std::string> strings;
    std::uint32_t root = 0;

    std::uint32_t addClass(ClassInfo info);
    std::uint32_t addObject(Object object);
    std::uint32_t addString(std::string text);

    // The class of a class object, or nullptr for an array or an index out of range.
    const ClassInfo* classOf(std::uint32_t objectIndex) const;
    // The value of the named member of a class object, or nothing when there is no such member.
    std::optional<Value> member(std::uint32_t objectIndex, std::string_view name) const;
    const std::string* stringOf(const Value& v) const;
};

struct ReadLimits {
    std::size_t maxInputBytes = 64u << 20;
    std::size_t maxRecords = 1u << 20;
    std::size_t maxStringLength = 1u << 20;
    std::size_t maxMembers = 256;
    std::size_t maxArrayLength = 1u << 20;
    // All array elements of the graph together; bounds what runs of nulls can expand to.
    std::size_t maxTotalElements = 1u << 22;
    std::size_t maxDepth = 32;
};

enum class ReadStatus : std::uint8_t {
    Ok,
    Truncated,     // the input ends inside a record or before the message end
    Malformed,     // a record or value that the format does not allow here
    Unsupported,   // a valid record kind this reader does not take (method calls, untyped classes)
    LimitExceeded, // a count, length or depth over the reader's limits
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::size_t offset = 0;     // where the problem was found
    std::string message;        // "offset 123: unknown record kind 0x2a"
    std::optional<Graph> graph; // set only when status is Ok; never a partial graph
    bool ok() const { return status == ReadStatus::Ok; }
};

ReadResult readGraph(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

enum class WriteStatus : std::uint8_t { Ok, InvalidGraph };

struct WriteResult {
    WriteStatus status = WriteStatus::Ok;
    std::string message;
    std::vector<std::uint8_t> bytes;
    bool ok() const { return status == WriteStatus::Ok; }
};

// Writes the objects reachable from `graph.root`, breadth first in the order of first reference,
// numbering objects and libraries from one counter as the runtime does.
WriteResult writeGraph(const Graph& graph);

} // namespace engine::nrbf
