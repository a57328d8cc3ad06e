// The business save straight to and from its bytes, without the generic record graph of
// engine/serial: a writer that fills one buffer with exactly the bytes the generic writer gives,
// and a reader that parses the record stream into flat tables the codec decodes from. Private to
// game/business (game_data_codec.cpp is the only user).
//
// The reader takes the records these classes are saved with, whoever wrote them (this game or the
// .NET runtime). Everything it does not take, and every flaw it meets, makes it give up (false);
// the codec then reads the bytes with the generic, strict reader, which gives the verdict and its
// message. So it never accepts what that reader refuses, and what it accepts it reads alike.
#pragma once

#include "engine/serial/nrbf.h"
#include "game/business/game_data.h"

#include <cstdint>
#include <span>
#include <vector>

namespace game::wire {

struct WireObject {
    bool array = false;
    std::uint32_t classIndex = 0;  // class objects: into WireGraph::classes
    std::uint32_t elementType = 0; // arrays: into WireGraph::elementTypes
    std::uint32_t first = 0;       // its values: values[first, first + count)
    std::uint32_t count = 0;
};

// The objects of a save as the generic reader would number them, with their values in one table.
struct WireGraph {
    std::vector<engine::nrbf::ClassInfo> classes;
    std::vector<engine::nrbf::TypeInfo> elementTypes;
    std::vector<WireObject> objects;
    std::vector<engine::nrbf::Value> values;
    std::uint32_t root = 0;
};

bool readWireGraph(std::span<const std::uint8_t> bytes, WireGraph& out);

std::vector<std::uint8_t> writeGameData(const GameData& data);

} // namespace game::wire
