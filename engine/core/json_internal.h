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
#include <string_view>
#include <vector>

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

// Text from outside (content, scripts, preferences, settings) nests at most this deep. Every
// reader walks what it parsed recursively, and so do messages and dumps; the bound keeps a
// hostile or broken file from overflowing the stack.
inline constexpr int kMaxJsonDepth = 256;

// "line 3, column 7" of a byte offset into text.
inline std::string placeInText(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// The offset of the first bracket that opens a level deeper than maxDepth, skipping strings and
// comments; npos when there is none. Only used to place an error the parser has already found.
inline std::size_t firstTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// Builds the document of a parse without recursion and stops at the depth bound. The parser
// hands every error it finds here (syntax, and numbers out of range, which it would otherwise
// throw as a different exception than its syntax errors) with the offset it happened at.
template <class J>
class BoundedBuilder {
public:
    using number_integer_t = typename J::number_integer_t;
    using number_unsigned_t = typename J::number_unsigned_t;
    using number_float_t = typename J::number_float_t;
    using string_t = typename J::string_t;
    using binary_t = typename J::binary_t;

    BoundedBuilder(J& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

    bool null() { return put(J(nullptr)) != nullptr; }
    bool boolean(bool v) { return put(J(v)) != nullptr; }
    bool number_integer(number_integer_t v) { return put(J(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return put(J(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return put(J(v)) != nullptr; }
    bool string(string_t& v) { return put(J(std::move(v))) != nullptr; }
    bool binary(binary_t& v) { return put(J::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return open(J::object()); }
    bool start_array(std::size_t) { return open(J::array()); }
    bool key(string_t& k) {
        slot_ = &(*stack_.back())[k];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t offset, const std::string& token, const nlohmann::detail::exception& e) {
        errorOffset_ = offset >= token.size() ? offset - token.size() : 0; // where the token starts
        error_ = parseErrorText(e.what());
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    std::size_t errorOffset() const { return errorOffset_; }
    const std::string& error() const { return error_; }

private:
    J* put(J&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        J& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool open(J&& v) {
        if (static_cast<int>(stack_.size()) >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        stack_.push_back(put(std::move(v)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    J& root_;
    int maxDepth_;
    std::vector<J*> stack_;
    J* slot_ = nullptr;
    bool tooDeep_ = false;
    std::size_t errorOffset_ = 0;
    std::string error_;
};

// Parses text from outside into out. Never throws: false, out null, and in error the place and
// the reason ("parse error at line 1, column 3: syntax error ...", "at line 2, column 9: number
// overflow parsing '1e400'", "at line 1, column 257: nested deeper than 256 levels"). Readers
// add the file. comments allows // and /* */ comments, as content files and scripts do.
template <class J = json>
bool parseText(std::string_view text, J& out, std::string& error, bool comments = true,
               int maxDepth = kMaxJsonDepth) {
    out = J();
    BoundedBuilder<J> builder(out, maxDepth);
    bool ok = false;
    try {
        ok = J::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true,
                          comments);
    } catch (const std::exception& e) { // the parser reports through the builder; this is a net
        error = parseErrorText(e.what());
        out = J();
        return false;
    }
    if (ok)
        return true;
    if (builder.tooDeep()) {
        error = "at " + placeInText(text, firstTooDeep(text, maxDepth)) + ": nested deeper than " +
                std::to_string(maxDepth) + " levels";
    } else if (builder.error().rfind("parse error", 0) == 0) {
        error = builder.error(); // already says where
    } else {
        error = "at " + placeInText(text, builder.errorOffset()) + ": " + builder.error();
    }
    out = J();
    return false;
}

namespace detail {
// Appends v to out until out holds more than limit characters. Every level writes at least one
// character, so the recursion is never deeper than the limit.
template <class J>
void appendShort(const J& v, std::string& out, std::size_t limit) {
    if (out.size() > limit)
        return;
    if (v.is_array() || v.is_object()) {
        out += v.is_array() ? '[' : '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= limit; ++it) {
            if (!first)
                out += ',';
            first = false;
            if (v.is_object()) {
                appendShort(J(it.key()), out, limit);
                out += ':';
            }
            appendShort(*it, out, limit);
        }
        out += v.is_array() ? ']' : '}';
    } else if (v.is_string()) {
        const auto& s = v.template get_ref<const typename J::string_t&>();
        out += J(s.substr(0, limit + 1)).dump(-1, ' ', false, J::error_handler_t::replace);
    } else {
        out += v.dump();
    }
}
} // namespace detail

// A value as messages quote it, cut to 60 characters. Only the part shown is walked, so a huge
// or deep value costs no more than a small one.
template <class J>
std::string shortText(const J& v) {
    std::string s;
    detail::appendShort(v, s, 60);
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
