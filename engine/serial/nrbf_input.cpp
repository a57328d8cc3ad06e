// The reader's byte cursor.
#include "engine/serial/nrbf_input.h"
#include "engine/serial/nrbf_wire.h"

namespace engine::nrbf::wire {
namespace {

// Structural UTF-8 check: no stray continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF. The runtime would silently replace such bytes; a save file never holds them.
bool isValidUtf8(const std::uint8_t* s, std::size_t n) {
    // Bytes below 0x80 stand alone. Any other lead byte fixes the sequence length, and the bits it
    // has left start the code point. Each continuation byte then adds six more.
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t c = s[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // This catches continuation bytes in lead position (0x80 to 0xBF) and leads from 0xF8
            // up.
            return false;
        }
        // Written as a subtraction so that nothing can wrap, and done before the loop below reads
        // s[i + k].
        if (n - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by sequence length; the first two entries are filler, since len is at least 2
        // here. C0 80 decodes to 0, below 0x80, so it is refused as overlong. ED A0 80 decodes to
        // 0xD800, a surrogate, and is refused too.
        static const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace

// The constant false lets a caller record the failure and leave in one statement. A second call
// would overwrite the first, so callers must return at once.
bool Input::fail(ReadStatus status, std::string reason, std::size_t at) {
    status_ = status;
    failOffset_ = at;
    reason_ = std::move(reason);
    return false;
}

// Moves nothing, so the reported offset is where the field that did not fit begins. Comparing
// against remaining() avoids computing pos_ + n, which could wrap.
bool Input::need(std::size_t n, const char* what) {
    if (remaining() < n)
        return fail(ReadStatus::Truncated, std::string("input ends inside ") + what);
    return true;
}

bool Input::u8(std::uint8_t& out, const char* what) {
    if (!need(1, what))
        return false;
    out = in_[pos_++];
    return true;
}

// Builds the value byte by byte, so the host's byte order does not matter: 2C 01 with n = 2 gives
// 0x2C | 0x01 << 8 = 300. n must not exceed 8, the width of out.
bool Input::le(std::uint64_t& out, std::size_t n, const char* what) {
    if (!need(n, what))
        return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k)
        out |= static_cast<std::uint64_t>(in_[pos_ + k]) << (8 * k);
    pos_ += n;
    return true;
}

bool Input::i32(std::int32_t& out, const char* what) {
    std::uint64_t raw;
    if (!le(raw, 4, what))
        return false;
    // Narrowing to 32 bits before the signed cast lets FF FF FF FF come out as -1.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
    return true;
}

bool Input::count(std::int32_t& out, std::size_t limit, const char* what) {
    // The start is saved because i32 moves the cursor, and the error should point at the field
    // itself. The sign test must come first: cast to size_t, a negative number would turn into a
    // huge one.
    std::size_t at = pos_;
    if (!i32(out, what))
        return false;
    if (out < 0)
        return fail(ReadStatus::Malformed, std::string("negative ") + what, at);
    if (static_cast<std::size_t>(out) > limit)
        return fail(ReadStatus::LimitExceeded,
                    std::string(what) + " " + std::to_string(out) + " over the limit of " +
                        std::to_string(limit),
                    at);
    return true;
}

bool Input::id(std::int32_t& out, const char* what) {
    std::size_t at = pos_;
    if (!i32(out, what))
        return false;
    if (out == 0)
        return fail(ReadStatus::Malformed, std::string(what) + " is 0", at);
    return true;
}

// The length comes in groups of seven bits, lowest first, with the top bit marking that more
// follow: AC 02 is 0x2C + (2 << 7) = 300 bytes.
bool Input::lengthPrefixedString(std::string& out, const char* what) {
    std::size_t at = pos_;
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
        std::uint8_t b;
        if (!u8(b, what))
            return false;
        // The fifth byte may only supply bits 28 to 30, so the length stays within 31 bits. The
        // mask also covers the continuation bit, which ends the loop here at the latest.
        if (shift == 28 && (b & 0xF8) != 0)
            return fail(ReadStatus::Malformed, std::string("bad length prefix of ") + what, at);
        length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            break;
    }
    if (length > limits_.maxStringLength)
        return fail(ReadStatus::LimitExceeded,
                    std::string(what) + " of " + std::to_string(length) + " bytes over the limit", at);
    // Both the limit and the bytes left are checked before the text is read or copied.
    if (!need(length, what))
        return false;
    if (!isValidUtf8(in_.data() + pos_, length))
        return fail(ReadStatus::Malformed, std::string(what) + " is not valid UTF-8", at);
    out.assign(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
    return true;
}

bool Input::primitiveCode(PrimitiveType& out) {
    std::size_t at = pos_;
    std::uint8_t code;
    if (!u8(code, "primitive type"))
        return false;
    if (!wire::isValidPrimitive(code))
        return fail(ReadStatus::Malformed, "invalid primitive type " + std::to_string(code), at);
    out = static_cast<PrimitiveType>(code);
    return true;
}

bool Input::binaryTypeCode(BinaryType& out) {
    std::size_t at = pos_;
    std::uint8_t code;
    if (!u8(code, "member type"))
        return false;
    // Accepts every code from 0 up to PrimitiveArray, so the test relies on that being the highest
    // enumerator and on there being no gaps.
    if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
        return fail(ReadStatus::Malformed, "invalid member type " + std::to_string(code), at);
    out = static_cast<BinaryType>(code);
    return true;
}

// Every type is packed into one 64-bit raw value. Signed integers are sign-extended, unsigned ones
// zero-extended, and floating-point values keep their bit pattern.
bool Input::primitive(PrimitiveType t, Value& out, Graph& graph) {
    std::uint64_t raw = 0;
    switch (t) {
    case PrimitiveType::Boolean:
        if (!le(raw, 1, "a boolean"))
            return false;
        // Any nonzero byte counts as true and is normalized to 1.
        raw = raw != 0;
        break;
    case PrimitiveType::Byte:
        if (!le(raw, 1, "a byte"))
            return false;
        break;
    case PrimitiveType::SByte:
        if (!le(raw, 1, "a byte"))
            return false;
        // The detour through int8_t carries the sign into the upper bits: 0xFF becomes -1, not
        // 255.
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(raw)));
        break;
    case PrimitiveType::Int16:
        if (!le(raw, 2, "an int16"))
            return false;
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(raw)));
        break;
    case PrimitiveType::UInt16:
        if (!le(raw, 2, "a uint16"))
            return false;
        break;
    case PrimitiveType::Int32:
        if (!le(raw, 4, "an int32"))
            return false;
        raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(raw)));
        break;
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        if (!le(raw, 4, "a 32-bit value"))
            return false;
        break;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        if (!le(raw, 8, "a 64-bit value"))
            return false;
        break;
    case PrimitiveType::Char: {
        std::size_t at = pos_;
        std::uint8_t lead;
        if (!u8(lead, "a char"))
            return false;
        // A stray continuation byte falls into the length 4 case and is refused by the UTF-8 check
        // below.
        std::size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        // Step back so that the length and UTF-8 checks cover the whole character, lead byte
        // included.
        pos_ = at;
        if (!need(len, "a char"))
            return false;
        if (!isValidUtf8(in_.data() + pos_, len))
            return fail(ReadStatus::Malformed, "char is not valid UTF-8", at);
        // The shifted mask keeps the payload bits of the lead. For E2 82 AC, len is 3, the mask is
        // 0x0F, and the result grows from 2 to 0x82 to 0x20AC.
        std::uint32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (in_[pos_ + k] & 0x3F);
        pos_ += len;
        raw = cp;
        break;
    }
    case PrimitiveType::Decimal: {
        std::string text;
        if (!lengthPrefixedString(text, "a decimal"))
            return false;
        // For a decimal, raw is an index into the graph's strings, not a number.
        raw = graph.addString(std::move(text));
        break;
    }
    default:
        return fail(ReadStatus::Malformed, "invalid primitive type " + std::to_string(static_cast<int>(t)));
    }
    out = Value::primitive(t, raw);
    return true;
}

} // namespace engine::nrbf::wire
