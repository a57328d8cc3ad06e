// The save file on disk: atomic replacement, the backup of the previous save, the file moved
// aside when it does not read, and the stamp in the preferences that ties each save to the cash
// and the pending supplier order stored beside it.
#include "game/business/save_load_data.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/business/game_data_codec.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace game {
namespace {

// Far above any real save (a thousand mails take about 30 KB); a larger file is not read at all.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// The preference naming the save file written last: the save and the preferences are two files,
// and a crash can come between the two writes. The save is written first and the preferences at
// once after it, so preferences that name an older save than the one on disk mean the game
// stopped in between; the backup then holds the save that goes with them.
constexpr const char* kStampKey = "SaveFileStamp";

std::string stampOf(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    char text[48];
    std::snprintf(text, sizeof text, "%016llx-%zu", static_cast<unsigned long long>(h), bytes.size());
    return text;
}

// The stamp the preferences hold; empty when they hold none (a first run, or lost preferences).
std::string storedStamp() {
    return engine::Engine::hasCurrent() ? engine::Prefs::getString(kStampKey) : std::string();
}

struct Loaded {
    std::shared_ptr<GameData> data;
    std::string problem; // why the file did not load, when it exists
    std::string stamp;
};

Loaded readSave(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return {nullptr, "it cannot be read (" + ec.message() + ")", {}};
    if (size > kMaxFileBytes)
        return {nullptr, "it is " + std::to_string(size) + " bytes, more than a save can be", {}};
    std::optional<std::vector<std::uint8_t>> bytes = engine::readBinaryFile(path);
    if (!bytes)
        return {nullptr, "it cannot be read", {}};
    GameDataDecodeResult decoded = decodeGameData(*bytes);
    if (decoded.status != GameDataDecodeStatus::Ok)
        return {nullptr, decoded.message, {}};
    return {std::move(decoded.data), {}, stampOf(*bytes)};
}

bool somethingAt(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::shared_ptr<GameData> loadBackup(const char* because) {
    const std::string backup = SaveLoadData::BackupPath();
    Loaded loaded = readSave(backup);
    if (!loaded.data) {
        engine::Log::warning("The backup save " + backup + " does not load either: " + loaded.problem);
        return nullptr;
    }
    engine::Log::warning(std::string("The save file ") + SaveLoadData::FilePath() + " " + because +
                         "; loaded the backup " + backup);
    return std::move(loaded.data);
}

} // namespace

std::string SaveLoadData::FilePath() {
    return engine::Application::persistentDataPath() + "/Pallorin.Data";
}
std::string SaveLoadData::BackupPath() {
    return FilePath() + ".bak";
}
std::string SaveLoadData::BadFilePath() {
    return FilePath() + ".bad";
}

bool SaveLoadData::FileCheck() {
    return engine::fileExists(FilePath());
}
bool SaveLoadData::BackupCheck() {
    return engine::fileExists(BackupPath());
}
bool SaveLoadData::PathTaken() {
    return somethingAt(FilePath());
}

std::shared_ptr<GameData> SaveLoadData::LoadData() {
    const std::string path = FilePath();
    if (FileCheck()) {
        Loaded loaded = readSave(path);
        if (loaded.data) {
            const std::string stamp = storedStamp();
            if (stamp.empty() || stamp == loaded.stamp)
                return std::move(loaded.data);
            Loaded backup = BackupCheck() ? readSave(BackupPath()) : Loaded{};
            if (backup.data && backup.stamp == stamp) {
                engine::Log::warning("The save file " + path +
                                     " is newer than the preferences (the game stopped between writing "
                                     "the two); loaded the save they go with, " +
                                     BackupPath());
                return std::move(backup.data);
            }
            engine::Log::warning("The save file " + path +
                                 " is not the one the preferences name; it is loaded as it is");
            return std::move(loaded.data);
        }
        std::string moved;
        if (engine::moveAside(path, &moved, &moved))
            moved = "it is kept as " + moved;
        engine::Log::warning("The save file " + path + " is not a readable save: " + loaded.problem + "; " +
                             moved);
        return BackupCheck() ? loadBackup("did not load") : nullptr;
    }
    if (somethingAt(path)) {
        // A folder (or anything else) where the file should be: said as such, and moved aside so
        // that the next save can write the file.
        std::string moved;
        if (engine::moveAside(path, &moved, &moved))
            moved = "it is kept as " + moved;
        engine::Log::warning("The save file " + path + " is not a file; " + moved);
        return BackupCheck() ? loadBackup("is not a file") : nullptr;
    }
    if (BackupCheck()) {
        if (auto data = loadBackup("is missing"))
            return data;
    }
    engine::Log::error("No File Found");
    return nullptr;
}

bool SaveLoadData::SaveData(const GameData& data) {
    const std::string path = FilePath();
    const std::vector<std::uint8_t> bytes = encodeGameData(data);
    if (bytes.empty()) {
        engine::Log::error("The save data could not be encoded; " + path + " is left as it was");
        return false;
    }
    // The file about to be replaced becomes the backup, but only when it reads as a save and is
    // the one the preferences name: a damaged file, or one a crash left ahead of the
    // preferences, must not push out the backup that goes with them.
    if (FileCheck()) {
        std::optional<std::vector<std::uint8_t>> previous = engine::readBinaryFile(path);
        const std::string stamp = storedStamp();
        std::string error;
        if (previous && decodeGameData(*previous).status == GameDataDecodeStatus::Ok &&
            (stamp.empty() || stamp == stampOf(*previous)) &&
            !engine::writeFileAtomic(BackupPath(), *previous, &error))
            engine::Log::warning("The previous save could not be kept as " + BackupPath() + ": " + error);
    }
    std::string error;
    if (!engine::writeFileAtomic(path, bytes, &error)) {
        engine::Log::error("The save file " + path + " could not be written (" + error +
                           "); the previous file is kept");
        return false;
    }
    // The preferences name the new save at once: with them go the cash and the pending order
    // that belong to this save.
    if (engine::Engine::hasCurrent()) {
        engine::Prefs::setString(kStampKey, stampOf(bytes));
        engine::Prefs::save();
    }
    return true;
}

} // namespace game
