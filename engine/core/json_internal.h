// Helpers the engine's file readers and writers share. Internal: only the .cpp files of engine
// modules that read or write their own files include it (it brings nlohmann-json), never a
// header and never game code, so JSON stays behind those modules' own types.
#pragma once

#include "engine/core/log.h"
#include "engine/core/value.h"
#include "engine/math/math.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// Plain values to JSON and back (value.cpp).
nlohmann::json toJson(const Value& v);
Value fromJson(const nlohmann::json& j);

namespace json_util {

using json = nlohmann::json;

// A parse error's text without nlohmann's "[json.exception.parse_error.101] " prefix.
inline std::string parseErrorText(const char* what) {
    std::string s(what);
    const auto close = s.find("] ");
    return close == std::string::npos ? s : s.substr(close + 2);
}

// A value as messages quote it, cut to 60 characters.
inline std::string shortText(const json& v) {
    std::string s = v.dump();
    if (s.size() > 60)
        s = s.substr(0, 57) + "...";
    return s;
}

inline bool isFiniteNumber(const json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

// A name as messages quote it: 'Idle'.
inline std::string inQuotes(const std::string& s) {
    return "'" + s + "'";
}

// Reads the optional fields of one file's objects, with the file and the field's path
// ("layers[1].envelope.attack") in every message. A missing field keeps what out holds; a
// field of the wrong kind is an error; an unknown one is a warning. Readers with a policy of
// their own for numbers (clamping, refusing) add it on top.
class FieldReader {
public:
    FieldReader(const std::string& file, std::string& error) : file_(file), error_(error) {}

    bool fail(const std::string& path, const std::string& what) {
        error_ = file_ + ": " + path + ": " + what;
        return false;
    }
    void warn(const std::string& path, const std::string& what) {
        Log::warning(file_ + ": " + path + ": " + what);
    }
    static std::string join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    bool boolean(const json& obj, const char* key, const std::string& path, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        if (!it->is_boolean())
            return fail(join(path, key), "expected true or false");
        out = it->get<bool>();
        return true;
    }
    // A required string must be there and not be empty.
    bool string(const json& obj, const char* key, const std::string& path, std::string& out, bool required) {
        auto it = obj.find(key);
        const std::string field = join(path, key);
        if (it == obj.end())
            return required ? fail(field, "missing") : true;
        if (!it->is_string())
            return fail(field, "expected a string");
        out = it->get<std::string>();
        if (required && out.empty())
            return fail(field, "empty");
        return true;
    }
    // A string among choices, its index in out.
    bool choice(const json& obj, const char* key, const std::string& path,
                std::initializer_list<const char*> names, int& out, const char* what) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        const std::string field = join(path, key);
        if (!it->is_string())
            return fail(field, "expected a string");
        const std::string v = it->get<std::string>();
        int i = 0;
        std::string list;
        for (const char* n : names) {
            if (v == n) {
                out = i;
                return true;
            }
            list += (i ? ", " : "") + std::string(n);
            ++i;
        }
        return fail(field, std::string("unknown ") + what + " \"" + v + "\" (" + list + ")");
    }
    bool vec3(const json& obj, const char* key, const std::string& path, Vec3& out) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        if (!it->is_array() || it->size() != 3 || !std::all_of(it->begin(), it->end(), isFiniteNumber))
            return fail(join(path, key), "expected three numbers [x, y, z]");
        out = Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        return true;
    }
    bool color(const json& obj, const char* key, const std::string& path, Color& out) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        if (!it->is_array() || it->size() < 3 || it->size() > 4 ||
            !std::all_of(it->begin(), it->end(), isFiniteNumber))
            return fail(join(path, key), "expected a colour of 3 or 4 numbers [r, g, b, a]");
        out = Color((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                    it->size() == 4 ? (*it)[3].get<float>() : 1.0f);
        return true;
    }
    void unknownKeys(const json& obj, const std::string& path, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
                warn(join(path, it.key()), "unknown field, ignored");
    }

private:
    const std::string& file_;
    std::string& error_;
};

} // namespace json_util

} // namespace engine
