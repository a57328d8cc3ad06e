// The save file on disk: atomic replacement, the backup of the previous save and the file moved
// aside when it does not read.
#include "game/business/save_load_data.h"

#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/business/game_data_codec.h"

#include <filesystem>
#include <optional>

namespace game {
namespace {

// Far above any real save (a thousand mails take about 30 KB); a larger file is not read at all.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

struct Loaded {
    std::shared_ptr<GameData> data;
    std::string problem; // why the file did not load, when it exists
};

Loaded readSave(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return {nullptr, "it cannot be read (" + ec.message() + ")"};
    if (size > kMaxFileBytes)
        return {nullptr, "it is " + std::to_string(size) + " bytes, more than a save can be"};
    std::optional<std::vector<std::uint8_t>> bytes = engine::readBinaryFile(path);
    if (!bytes)
        return {nullptr, "it cannot be read"};
    GameDataDecodeResult decoded = decodeGameData(*bytes);
    if (decoded.status != GameDataDecodeStatus::Ok)
        return {nullptr, decoded.message};
    return {std::move(decoded.data), {}};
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

std::shared_ptr<GameData> SaveLoadData::LoadData() {
    const std::string path = FilePath();
    if (FileCheck()) {
        Loaded loaded = readSave(path);
        if (loaded.data)
            return std::move(loaded.data);
        std::string moved;
        if (engine::renameFile(path, BadFilePath(), &moved))
            moved = "it is kept as " + BadFilePath();
        engine::Log::warning("The save file " + path + " is not a readable save: " + loaded.problem + "; " +
                             moved);
        return BackupCheck() ? loadBackup("did not load") : nullptr;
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
    // The file about to be replaced becomes the backup, but only when it reads as a save: a
    // damaged file must not push out a good backup.
    if (FileCheck()) {
        std::optional<std::vector<std::uint8_t>> previous = engine::readBinaryFile(path);
        std::string error;
        if (previous && decodeGameData(*previous).status == GameDataDecodeStatus::Ok &&
            !engine::writeFileAtomic(BackupPath(), *previous, &error))
            engine::Log::warning("The previous save could not be kept as " + BackupPath() + ": " + error);
    }
    std::string error;
    if (!engine::writeFileAtomic(path, bytes, &error)) {
        engine::Log::error("The save file " + path + " could not be written (" + error +
                           "); the previous file is kept");
        return false;
    }
    return true;
}

} // namespace game
