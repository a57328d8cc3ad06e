// The key-value preference store: int, float and string values under string keys, kept in
// prefs.json in the data directory. It is written atomically at the end of every frame that
// changed it and at exit; the file each save replaces is kept as prefs.json.bak.
//
// Bad input loses nothing that can be kept: a malformed entry is dropped with a warning naming
// it (the others load, and the file as it was is kept aside as prefs.json.bad); a file that is
// not preferences at all is moved aside and the backup is loaded instead. Floats are finite:
// NaN and infinity are refused on set and on load. A save that fails is reported once and
// retried with a growing pause; its recovery is reported once too.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class PrefStore {
public:
    using Value = std::variant<int, float, std::string>;

    // Loads from the file (missing: empty store). Writes nothing but the copies kept aside.
    void load(const std::string& path);
    // Writes when something changed since the last save and no retry of a failed save is due
    // later than now (seconds of any steady clock); false when nothing could be written.
    bool saveIfDirty(double now);
    // Writes now; false when the write failed.
    bool save();
    // Whether the last save failed (and a retry is pending).
    bool failing() const { return failing_; }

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
    std::string readText(const std::string& text, const std::string& source, bool& entryProblems);

    std::string path_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    std::string onDisk_; // the text of the file when it is known to hold good preferences
    bool failing_ = false;
    double retryAt_ = 0;
    double retryPause_ = 0;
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
