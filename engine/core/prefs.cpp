#include "engine/core/prefs.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace engine {

using json = nlohmann::json;

void PrefStore::load(const std::string& path) {
    path_ = path;
    values_.clear();
    dirty_ = false;
    if (!fileExists(path))
        return;
    auto text = readTextFile(path);
    std::string problem;
    if (!text) {
        problem = "cannot be read";
    } else {
        // Values are stored with their kind so that a float 1.0 stays a float.
        json doc = json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            problem = "is not a JSON object";
        } else {
            for (auto& [key, entry] : doc.items()) {
                if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") ||
                    !entry["type"].is_string()) {
                    problem = "has a malformed entry \"" + key + "\"";
                    break;
                }
                const std::string type = entry["type"];
                const json& v = entry["value"];
                if (type == "int" && v.is_number_integer()) {
                    const auto n = v.get<long long>();
                    if (n < INT32_MIN || n > INT32_MAX) {
                        problem = "has an out-of-range int \"" + key + "\"";
                        break;
                    }
                    values_[key] = static_cast<int>(n);
                } else if (type == "float" && v.is_number()) {
                    values_[key] = v.get<float>();
                } else if (type == "string" && v.is_string()) {
                    values_[key] = v.get<std::string>();
                } else {
                    problem = "has a malformed entry \"" + key + "\"";
                    break;
                }
            }
        }
    }
    if (!problem.empty()) {
        values_.clear();
        const std::string aside = path + ".bad";
        renameFile(path, aside);
        Log::warning("preferences file " + path + " " + problem + "; moved aside as " + aside +
                     ", starting with defaults");
    }
}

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
    std::string error;
    if (!writeFileAtomic(path_, doc.dump(2) + "\n", &error)) {
        Log::error("cannot save preferences to " + path_ + ": " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

bool PrefStore::saveIfDirty() { return dirty_ ? save() : true; }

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

void PrefStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
}
void PrefStore::setFloat(const std::string& key, float value) {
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
void Prefs::save() { store().save(); }

} // namespace engine
