// Record kinds of the MS-NRBF stream, shared by the reader and the writer of this module only.
#pragma once

#include "engine/serial/nrbf.h"

#include <cstddef>
#include <cstdint>

namespace engine::nrbf::wire {

enum class Record : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class ArrayShape : std::uint8_t { Single = 0, Jagged = 1, Rectangular = 2 };

inline bool isValidPrimitive(std::uint8_t code) {
    return code >= 1 && code <= 16 && code != 4;
}

// Bytes a primitive takes at least on the wire; Char and Decimal are variable.
inline std::size_t minPrimitiveSize(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    default:
        return 1;
    }
}

} // namespace engine::nrbf::wire
