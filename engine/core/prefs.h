// The key-value preference store: int, float and string values under string keys, kept in
// prefs.json in the data directory. It is written atomically at the end of every frame that
// changed it and at exit. A corrupt file is moved aside as prefs.json.bad and the game
// starts with defaults.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class PrefStore {
public:
    using Value = std::variant<int, float, std::string>;

    // Loads from the file (missing: empty store). Does not write anything.
    void load(const std::string& path);
    // Writes when something changed since the last save; false when the write failed.
    bool saveIfDirty();
    bool save();

    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();
    std::optional<Value> get(const std::string& key) const;

    bool dirty() const { return dirty_; }
    const std::string& path() const { return path_; }
    const std::map<std::string, Value>& values() const { return values_; }

private:
    std::string path_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

// Static access to the running engine's store, as game code uses it.
class Prefs {
public:
    static int getInt(const std::string& key, int fallback = 0);
    static float getFloat(const std::string& key, float fallback = 0.0f);
    static std::string getString(const std::string& key, const std::string& fallback = {});
    static void setInt(const std::string& key, int value);
    static void setFloat(const std::string& key, float value);
    static void setString(const std::string& key, const std::string& value);
    static bool hasKey(const std::string& key);
    static void deleteKey(const std::string& key);
    static void deleteAll();
    static void save();
    static PrefStore& store();
};

} // namespace engine
