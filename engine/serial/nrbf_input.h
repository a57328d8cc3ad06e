// The reader's byte cursor: little-endian fields, counts and lengths checked against the limits
// and the bytes left, strings checked as UTF-8, primitives decoded. The first failure is kept with
// its offset and reason; callers stop at the first false. Internal to this module.
#pragma once

#include "engine/serial/nrbf.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine::nrbf::wire {

class Input {
public:
    Input(std::span<const std::uint8_t> bytes, const ReadLimits& limits) : in_(bytes), limits_(limits) {}

    bool fail(ReadStatus status, std::string reason, std::size_t at);
    bool fail(ReadStatus status, std::string reason) { return fail(status, std::move(reason), pos_); }

    std::size_t remaining() const { return in_.size() - pos_; }
    bool need(std::size_t n, const char* what);
    bool u8(std::uint8_t& out, const char* what);
    bool le(std::uint64_t& out, std::size_t n, const char* what);
    bool i32(std::int32_t& out, const char* what);
    // A count or length: not negative, within `limit`.
    bool count(std::int32_t& out, std::size_t limit, const char* what);
    // An object or library id, which is never 0.
    bool id(std::int32_t& out, const char* what);
    bool lengthPrefixedString(std::string& out, const char* what);
    bool primitiveCode(PrimitiveType& out);
    bool binaryTypeCode(BinaryType& out);
    // A Decimal's text goes into the graph's string table.
    bool primitive(PrimitiveType t, Value& out, Graph& graph);

protected:
    std::span<const std::uint8_t> in_;
    const ReadLimits& limits_;
    std::size_t pos_ = 0;

    ReadStatus status_ = ReadStatus::Ok;
    std::size_t failOffset_ = 0;
    std::string reason_;
};

} // namespace engine::nrbf::wire
