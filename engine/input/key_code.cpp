/*
 * Turns the text name of a key, mouse button or gamepad button into its code and back. Parsing
 * tries one character, then a whole number, then the name table, then a prefix with a number, and
 * gives nothing when none fits. Both directions share the table.
 */
#include "engine/input/key_code.h"

#include <cctype>
#include <charconv>

namespace engine {

namespace {
struct Named {
    const char* name;
    int code;
};
// Where two names share a code, keyName prints the first: 13 comes out as "Return", though "Enter"
// parses too.
constexpr Named kNamed[] = {
    {"Backspace", keys::Backspace},     {"Tab", keys::Tab},
    {"Return", keys::Return},           {"Enter", keys::Return},
    {"Escape", keys::Escape},           {"Space", keys::Space},
    {"Delete", keys::Delete},           {"UpArrow", keys::UpArrow},
    {"DownArrow", keys::DownArrow},     {"RightArrow", keys::RightArrow},
    {"LeftArrow", keys::LeftArrow},     {"RightShift", keys::RightShift},
    {"LeftShift", keys::LeftShift},     {"RightControl", keys::RightControl},
    {"LeftControl", keys::LeftControl}, {"RightAlt", keys::RightAlt},
    {"LeftAlt", keys::LeftAlt},
};

// Reads the digits after prefix as an index below count: "Mouse2" with base 323 gives 325. The
// number must use up the rest of the name, so "Mouse", "Mouse2x" and "Mouse7" are refused.
std::optional<int> numberAfter(std::string_view name, std::string_view prefix, int base, int count) {
    if (name.rfind(prefix, 0) != 0)
        return std::nullopt;
    const std::string_view n = name.substr(prefix.size());
    int v = -1;
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    if (n.empty() || ec != std::errc() || p != n.data() + n.size() || v < 0 || v >= count)
        return std::nullopt;
    return base + v;
}
} // namespace

std::optional<int> parseKey(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    // Tested before the number reading, so "5" is the digit key, code 53, and not code 5. tolower
    // makes "E" and "e" both 101.
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (c < 32 || c > 126)
            return std::nullopt;
        return std::tolower(c);
    }
    int v = 0;
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    if (ec == std::errc() && p == name.data() + name.size())
        return v > 0 && v < keys::Count ? std::optional<int>(v) : std::nullopt;
    for (const Named& n : kNamed)
        if (name == n.name)
            return n.code;
    if (auto k = numberAfter(name, "Mouse", keys::Mouse0, 7))
        return k;
    if (auto k = numberAfter(name, "JoystickButton", keys::JoystickButton0, 20))
        return k;
    if (auto k = numberAfter(name, "Alpha", '0', 10))
        return k;
    // The base is one below F1 so that "F1" lands on 282; "F0" passes the count check and is
    // refused for falling below F1.
    if (name[0] == 'F')
        if (auto k = numberAfter(name, "F", keys::F1 - 1, 13); k && *k >= keys::F1)
            return k;
    return std::nullopt;
}

std::string keyName(int code) {
    for (const Named& n : kNamed)
        if (n.code == code)
            return n.name;
    if (code > 32 && code < 127)
        return std::string(1, static_cast<char>(std::toupper(code)));
    if (code >= keys::Mouse0 && code < keys::Mouse0 + 7)
        return "Mouse" + std::to_string(code - keys::Mouse0);
    if (code >= keys::JoystickButton0 && code < keys::JoystickButton0 + 20)
        return "JoystickButton" + std::to_string(code - keys::JoystickButton0);
    if (code >= keys::F1 && code < keys::F1 + 12)
        return "F" + std::to_string(code - keys::F1 + 1);
    return std::to_string(code);
}

} // namespace engine
