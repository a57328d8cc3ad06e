// Value constructors and accessors, and the graph's table helpers.
#include "engine/serial/nrbf.h"

#include <bit>

namespace engine::nrbf {

Value Value::int32(std::int32_t v) {
    // Sign-extended to 64 bits, so -1 sets all of them and asInt64 also reads it as -1.
    return primitive(PrimitiveType::Int32, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

Value Value::int64(std::int64_t v) {
    return primitive(PrimitiveType::Int64, static_cast<std::uint64_t>(v));
}

Value Value::float64(double v) {
    // Keeps the exact bit pattern, so 1.0 is stored as 0x3FF0000000000000. Comparing two values
    // therefore compares bits: 0.0 and -0.0 differ.
    return primitive(PrimitiveType::Double, std::bit_cast<std::uint64_t>(v));
}

std::optional<bool> Value::asBool() const {
    if (kind != ValueKind::Primitive || type != PrimitiveType::Boolean)
        return std::nullopt;
    return bits != 0;
}

std::optional<std::int32_t> Value::asInt32() const {
    // Takes Int32 alone and does not narrow or widen other integers; asInt64 is the accessor for
    // mixed widths.
    if (kind != ValueKind::Primitive || type != PrimitiveType::Int32)
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(bits));
}

std::optional<std::int64_t> Value::asInt64() const {
    if (kind != ValueKind::Primitive)
        return std::nullopt;
    switch (type) {
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        // The bits are already extended, so one cast serves all widths. A UInt64 above the signed
        // range comes out negative: its largest value reads as -1.
        return static_cast<std::int64_t>(bits);
    default:
        return std::nullopt;
    }
}

std::optional<double> Value::asDouble() const {
    if (kind != ValueKind::Primitive)
        return std::nullopt;
    if (type == PrimitiveType::Double)
        return std::bit_cast<double>(bits);
    // A Single uses only the low 32 bits, and widening it to double is exact.
    if (type == PrimitiveType::Single)
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return std::nullopt;
}

std::uint32_t Graph::addClass(ClassInfo info) {
    classes.push_back(std::move(info));
    return static_cast<std::uint32_t>(classes.size() - 1);
}

std::uint32_t Graph::addObject(Object object) {
    // The index is known only once the object is in the table, so a cycle is closed by filling in
    // its values afterwards.
    objects.push_back(std::move(object));
    return static_cast<std::uint32_t>(objects.size() - 1);
}

std::uint32_t Graph::addString(std::string text) {
    // Equal texts are not merged; each call adds an entry.
    strings.push_back(std::move(text));
    return static_cast<std::uint32_t>(strings.size() - 1);
}

const ClassInfo* Graph::classOf(std::uint32_t objectIndex) const {
    if (objectIndex >= objects.size())
        return nullptr;
    const Object& o = objects[objectIndex];
    if (o.kind != ObjectKind::Class || o.classIndex >= classes.size())
        return nullptr;
    // Points into the table, so adding another class may invalidate it.
    return &classes[o.classIndex];
}

std::optional<Value> Graph::member(std::uint32_t objectIndex, std::string_view name) const {
    const ClassInfo* info = classOf(objectIndex);
    if (!info)
        return std::nullopt;
    const Object& o = objects[objectIndex];
    // Stops at the shorter of the two lists, so an object with fewer values than its class has
    // members gives nothing for the rest. The first member with the name wins.
    for (std::size_t i = 0; i < info->members.size() && i < o.values.size(); ++i) {
        if (info->members[i].name == name)
            return o.values[i];
    }
    return std::nullopt;
}

const std::string* Graph::stringOf(const Value& v) const {
    // A Decimal also keeps its text in the string table, but its kind is Primitive, so it gets
    // nullptr here.
    if (v.kind != ValueKind::String || v.index() >= strings.size())
        return nullptr;
    return &strings[v.index()];
}

} // namespace engine::nrbf
