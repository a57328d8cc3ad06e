// A stream the .NET runtime's BinaryFormatter wrote (runtime_sample.cs under Mono), and a builder
// for small hand-made streams.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karvossa_test {

inline constexpr std::uint8_t kRuntimeSample[] = {
#include "tests/engine/serial/runtime_sample.inc"
};

inline std::span<const std::uint8_t> runtimeSample() {
    return kRuntimeSample;
}

// Little-endian bytes of a stream, written by hand.
struct StreamBuilder {
    std::vector<std::uint8_t> bytes;

    StreamBuilder& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    StreamBuilder& i32(std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
        return *this;
    }
    StreamBuilder& str(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    StreamBuilder& header(std::int32_t rootId = 1) { return u8(0).i32(rootId).i32(-1).i32(1).i32(0); }
    StreamBuilder& library(std::int32_t id, const std::string& name) { return u8(12).i32(id).str(name); }
    StreamBuilder& end() { return u8(11); }
    // A class of one Int32 member "v" in library 2.
    StreamBuilder& intClass(std::int32_t id, std::int32_t value) {
        return u8(5).i32(id).str("C").i32(1).str("v").u8(0).u8(8).i32(2).i32(value);
    }
    // A one-member class "Box" whose member "o" is of type object; the value follows.
    StreamBuilder& boxClass(std::int32_t id) { return u8(5).i32(id).str("Box").i32(1).str("o").u8(2).i32(2); }
};

} // namespace karvossa_test
