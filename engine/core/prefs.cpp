/*
 * Keeps typed preferences in memory and moves them to and from a JSON file with a backup beside
 * it. Loading tries the file, then the backup, then starts empty. Changes only mark the store as
 * dirty; a save writes the text out, and saveIfDirty retries failed saves with growing pauses. The
 * store remembers the last text known to be good on disk, which decides both whether a write is
 * needed and what becomes the backup. The static functions at the end forward to the current
 * engine's store.
 */
#include "engine/core/prefs.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace engine {

using json = nlohmann::json;

namespace {

// Both pauses are in the unit of the time passed to saveIfDirty().
constexpr double kFirstRetryPause = 1.0;
constexpr double kLongestRetryPause = 30.0;

// Only for values that are not finite: an ordinary 2.5 would come out as infinity.
std::string numberText(float v) {
    return std::isnan(v) ? "NaN" : (v > 0 ? "infinity" : "-infinity");
}

} // namespace

// Reads a whole preferences text into values_: empty when it did, else why the text as a whole
// is unusable. A bad entry is dropped with a warning; entryProblems tells whether one was.
std::string PrefStore::readText(const std::string& text, const std::string& source, bool& entryProblems) {
    entryProblems = false;
    json doc;
    std::string why;
    // Values are stored with their kind so that a float 1.0 stays a float.
    if (!json_util::parseText(text, doc, why, false))
        return "is not valid JSON (" + why + ")";
    if (!doc.is_object())
        return "is not a JSON object";
    // Cleared only once the text has parsed as an object, so an unusable text leaves the values as
    // they were.
    values_.clear();
    for (auto& [key, entry] : doc.items()) {
        std::string bad;
        // Indexing adds a null value when the entry has none, so such an entry falls through to
        // the last branch. For an entry that is no object the pointer is null, but the type is
        // then empty and no branch reads through it.
        const json* v = entry.is_object() ? &entry["value"] : nullptr;
        const std::string type =
            entry.is_object() && entry.contains("type") && entry["type"].is_string() ? entry["type"].get<std::string>()
                                                                                     : "";
        if (type == "int" && v->is_number_integer()) {
            // Numbers above the signed 64-bit range would wrap when read as signed:
            // 18446744073709551615 would become -1 and pass the range check.
            const bool huge = v->is_number_unsigned() && v->get<std::uint64_t>() > INT32_MAX;
            const std::int64_t n = huge ? 0 : v->get<std::int64_t>();
            if (huge || n < INT32_MIN || n > INT32_MAX)
                bad = "is out of the range of an int";
            else
                values_[key] = static_cast<int>(n);
        } else if (type == "float" && v->is_number()) {
            // A whole number is accepted here too. 1e300 fits a double but not a float, so the
            // check comes after narrowing.
            const float f = static_cast<float>(v->get<double>());
            if (std::isfinite(f))
                values_[key] = f;
            else
                bad = "is not a finite float";
        } else if (type == "string" && v->is_string()) {
            values_[key] = v->get<std::string>();
        } else {
            bad = "is not an int, a float or a string";
        }
        if (!bad.empty()) {
            entryProblems = true;
            Log::warning("preferences file " + source + ": entry \"" + key + "\" " + bad + " (" +
                         json_util::shortText(entry) + "); dropped, the other entries are kept");
        }
    }
    return {};
}

void PrefStore::load(const std::string& path) {
    path_ = path;
    values_.clear();
    dirty_ = false;
    onDisk_.clear();
    failing_ = false;
    retryPause_ = 0;
    std::error_code ec;
    // symlink_status does not follow links, so a link to nowhere counts as present and is not
    // mistaken for a first run.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return; // a first run
    auto text = fileExists(path) ? readTextFile(path) : std::nullopt;
    std::string problem = text ? "" : (fileExists(path) ? "cannot be read" : "is not a file");
    bool entryProblems = false;
    if (text)
        problem = readText(*text, path, entryProblems);
    if (problem.empty()) {
        if (!entryProblems) {
            // Set only for a file read without problems, so a file with dropped entries does not
            // become the backup.
            onDisk_ = *text;
            return;
        }
        // The next save drops the bad entries for good; the file as it was stays aside.
        std::string aside, error;
        if (keepCopyAside(path, &aside, &error))
            Log::warning("preferences file " + path + ": the file as it was is kept as " + aside);
        else
            Log::warning("preferences file " + path + ": the file as it was could not be kept aside: " + error);
        return;
    }
    values_.clear();
    std::string aside, error;
    const bool moved = moveAside(path, &aside, &error);
    Log::warning("preferences file " + path + " " + problem + "; " +
                 (moved ? "moved aside as " + aside : "it could not be moved aside: " + error));
    const std::string backup = path + ".bak";
    auto saved = fileExists(backup) ? readTextFile(backup) : std::nullopt;
    if (!saved) {
        Log::warning("preferences file " + path + ": no backup to load; starting with defaults");
        return;
    }
    // onDisk_ stays empty on this path, so the next save leaves the backup just loaded in place
    // instead of overwriting it.
    problem = readText(*saved, backup, entryProblems);
    if (!problem.empty()) {
        values_.clear();
        Log::warning("the preferences backup " + backup + " " + problem + " too; starting with defaults");
        return;
    }
    Log::warning("preferences file " + path + ": loaded the backup " + backup);
    dirty_ = true; // the next save puts a good file in place again
}

// True means the file holds the current values, even if nothing had to be written. On failure
// dirty_ is left as it was, so a pending change stays pending.
bool PrefStore::save() {
    if (path_.empty())
        return false;
    json doc = json::object();
    for (const auto& [key, value] : values_) {
        if (auto* i = std::get_if<int>(&value))
            doc[key] = {{"type", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&value))
            doc[key] = {{"type", "float"}, {"value", *f}};
        else
            doc[key] = {{"type", "string"}, {"value", std::get<std::string>(value)}};
    }
    // Text that is not UTF-8 would make dump throw; the replace handler writes a substitute
    // character instead.
    const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string error;
    // After a failure the write is tried even if the text matches, because a completed write is
    // what clears the failing state.
    if (text == onDisk_ && !failing_) {
        dirty_ = false;
        return true;
    }
    // The file about to be replaced becomes the backup, but only when it is known to be good.
    if (!onDisk_.empty() && !writeFileAtomic(path_ + ".bak", onDisk_, &error) && !failing_)
        Log::warning("the preferences backup " + path_ + ".bak could not be written: " + error);
    // Reached even when the backup could not be written: saving the current values matters more.
    if (!writeFileAtomic(path_, text, &error)) {
        if (!failing_)
            Log::error("cannot save preferences to " + path_ + ": " + error +
                       "; trying again now and then, without repeating this line");
        failing_ = true;
        return false;
    }
    onDisk_ = text;
    dirty_ = false;
    if (failing_) {
        failing_ = false;
        retryPause_ = 0;
        Log::info("preferences saved again to " + path_);
    }
    return true;
}

bool PrefStore::saveIfDirty(double now) {
    if (!dirty_)
        return true;
    // Only this polling path waits; a direct call to save() tries at once.
    if (failing_ && now < retryAt_)
        return false;
    if (save())
        return true;
    // Failing at time 10 sets the next try to 11, and failing again then sets it to 13. The pauses
    // run 1, 2, 4, 8, 16 and then stay at 30 until a save succeeds.
    retryPause_ = retryPause_ <= 0 ? kFirstRetryPause : std::min(retryPause_ * 2, kLongestRetryPause);
    retryAt_ = now + retryPause_;
    return false;
}

// Kinds are not converted: a key stored as a float gives the fallback here, even when it holds
// 1.0.
int PrefStore::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    if (auto* i = std::get_if<int>(&it->second))
        return *i;
    return fallback;
}

float PrefStore::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    if (auto* f = std::get_if<float>(&it->second))
        return *f;
    return fallback;
}

std::string PrefStore::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    if (auto* s = std::get_if<std::string>(&it->second))
        return *s;
    return fallback;
}

// Marks the store dirty even for an equal value; save() can then find the same text and skip the
// write.
void PrefStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
}
void PrefStore::setFloat(const std::string& key, float value) {
    // A file cannot hold NaN or infinity; stored, they would make the whole file unreadable.
    if (!std::isfinite(value)) {
        Log::warning("preference \"" + key + "\": " + numberText(value) + " is not a finite number; not stored");
        return;
    }
    values_[key] = value;
    dirty_ = true;
}
void PrefStore::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_ = true;
}
bool PrefStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }
void PrefStore::deleteKey(const std::string& key) {
    if (values_.erase(key))
        dirty_ = true;
}
void PrefStore::deleteAll() {
    // Tested before the clear, since afterwards the store is empty either way.
    if (!values_.empty())
        dirty_ = true;
    values_.clear();
}
std::optional<PrefStore::Value> PrefStore::get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

PrefStore& Prefs::store() { return Engine::current().prefs(); }
int Prefs::getInt(const std::string& k, int f) { return store().getInt(k, f); }
float Prefs::getFloat(const std::string& k, float f) { return store().getFloat(k, f); }
std::string Prefs::getString(const std::string& k, const std::string& f) { return store().getString(k, f); }
void Prefs::setInt(const std::string& k, int v) { store().setInt(k, v); }
void Prefs::setFloat(const std::string& k, float v) { store().setFloat(k, v); }
void Prefs::setString(const std::string& k, const std::string& v) { store().setString(k, v); }
bool Prefs::hasKey(const std::string& k) { return store().hasKey(k); }
void Prefs::deleteKey(const std::string& k) { store().deleteKey(k); }
void Prefs::deleteAll() { store().deleteAll(); }
// The result is dropped here, so a caller that must know whether the save worked needs the store's
// own save().
void Prefs::save() { store().save(); }

} // namespace engine
