// The business save file, "<persistent data directory>/Pallorin.Data", holding the GameData graph
// in the .NET runtime's record format (game_data_codec.h).
//
// Every save replaces the file atomically, so a crash or a full disk leaves the old file or the
// new one, never half of one; the file it replaces is kept as "Pallorin.Data.bak" when it reads
// back as a save. A file that does not read as a save (or a folder in its place) is moved aside
// as "Pallorin.Data.bad" (the earlier ones as ".bad.1" and ".bad.2"), so that the next save
// writes a fresh one; the backup is then loaded when it reads.
//
// The save and the preferences (cash, the pending supplier order) change together, but are two
// files. Each save is followed at once by a write of the preferences naming it (a stamp of its
// bytes); a start that finds a save the preferences do not name, while the backup is the one
// they name, knows the game stopped between the two writes and loads the backup: the state as
// it was saved whole, never half of one with half of the other.
#pragma once

#include "game/business/game_data.h"

#include <memory>
#include <string>

namespace game {

class SaveLoadData {
public:
    static std::string FilePath();
    static std::string BackupPath();
    static std::string BadFilePath();

    // Whether the save file exists.
    static bool FileCheck();
    // Whether a backup exists that could stand in for a missing or unreadable save file.
    static bool BackupCheck();
    // Whether anything, a file or not, is where the save file goes.
    static bool PathTaken();

    // The file's root when it is a GameData. Without a file (and without a readable backup)
    // logs the error "No File Found" and returns nothing.
    static std::shared_ptr<GameData> LoadData();

    // Writes the whole graph, then the preferences that name it; false (with an error logged)
    // when the file could not be written, in which case the previous file is untouched.
    static bool SaveData(const GameData& data);
};

} // namespace game
