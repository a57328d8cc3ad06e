// The bytes of the business save file: the GameData graph in the record format of the .NET
// runtime's BinaryFormatter, with the class and member names a .NET build of the game writes, so
// that either can read the other's file. Pure functions; the file side is SaveLoadData.
#pragma once

#include "game/business/game_data.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The scripts of a game built for the .NET runtime are compiled into this library, and every class
// record of the file names it. Only its simple name (before the first comma) is checked on reading.
inline constexpr std::string_view kGameDataLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

enum class GameDataDecodeStatus : std::uint8_t {
    Ok,
    Unreadable,  // not a readable graph, or one that is not made of the saved records
    NotGameData, // a readable graph whose root is not a GameData
};

struct GameDataDecodeResult {
    GameDataDecodeStatus status = GameDataDecodeStatus::Ok;
    std::string message;            // what is wrong and where; empty when Ok
    std::shared_ptr<GameData> data; // set only when Ok
};

std::vector<std::uint8_t> encodeGameData(const GameData& data);

GameDataDecodeResult decodeGameData(std::span<const std::uint8_t> bytes);

// The same through the generic record graph of engine/serial, which the direct writer and
// reader above are held to (byte for byte, result for result): for diagnostics and tests.
// The encoding is empty only if the graph could not be built, which would be a bug here.
std::vector<std::uint8_t> encodeGameDataThroughGraph(const GameData& data);
GameDataDecodeResult decodeGameDataThroughGraph(std::span<const std::uint8_t> bytes);

} // namespace game
