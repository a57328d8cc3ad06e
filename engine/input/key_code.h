// Key codes of keyboard keys, mouse buttons and gamepad buttons. Letters are their lower-case
// ASCII codes (E = 101, F = 102, R = 114), digits and punctuation their ASCII codes; the
// other keys follow the usual game-engine numbering (arrows 273-276, shifts 303/304, mouse
// buttons from 323, gamepad buttons from 330).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

namespace keys {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int A = 97;
inline constexpr int D = 100;
inline constexpr int E = 101;
inline constexpr int F = 102;
inline constexpr int Q = 113;
inline constexpr int R = 114;
inline constexpr int S = 115;
inline constexpr int W = 119;
inline constexpr int Delete = 127;
inline constexpr int UpArrow = 273;
inline constexpr int DownArrow = 274;
inline constexpr int RightArrow = 275;
inline constexpr int LeftArrow = 276;
inline constexpr int F1 = 282; // to F12 = 293
inline constexpr int RightShift = 303;
inline constexpr int LeftShift = 304;
inline constexpr int RightControl = 305;
inline constexpr int LeftControl = 306;
inline constexpr int RightAlt = 307;
inline constexpr int LeftAlt = 308;
inline constexpr int Mouse0 = 323;          // to Mouse6 = 329
inline constexpr int JoystickButton0 = 330; // to JoystickButton19 = 349
inline constexpr int Count = 512;
} // namespace keys

// A key by name ("E", "e", "Space", "LeftShift", "Mouse0", "JoystickButton3") or by its
// number ("101"); empty for anything else.
std::optional<int> parseKey(std::string_view name);
std::string keyName(int code);

} // namespace engine
