// The controls table: which physical input (a key, a mouse button, the wheel, mouse motion, a
// gamepad button, stick or trigger) drives which virtual input (a named axis or button, a key
// of the game such as E for an attack, or a move of the menu focus) in each context of play
// (on foot, weapon out, in a car, in the chase turret, in menus, in cut-scenes and dialogue).
// It is data: the "controls" section of content/settings.json, so remapping needs no code.
// Within one context a physical input does one job; the reader refuses a second binding of
// it with a log line naming the context, the input and both rows.
//
//   "controls": {"contexts": [
//       {"name": "OnFoot", "label": "On foot", "rows": [
//           {"label": "Move", "axis": "Vertical", "positive": ["W", "UpArrow"],
//            "negative": ["S", "DownArrow"], "analog": ["PadLeftY"]},
//           {"label": "Jump", "button": "Jump", "inputs": ["Space", "PadA"]},
//           {"label": "Attack", "key": "E", "inputs": ["Mouse0", "PadX"]},
//           {"label": "Pause", "button": "Pause", "inputs": ["Escape", "P", "PadStart"]}]},
//       {"name": "WeaponOut", "label": "Weapon out", "extends": "OnFoot", "rows": [...]},
//       {"name": "Menu", "label": "In menus", "pointer": true,
//        "rows": [{"label": "Move the focus", "ui": "Up", "inputs": ["UpArrow", "PadUp"]}, ...]}]}
//
// A context that extends another takes over the other's rows, less the rows it replaces (same
// label) and less the inputs its own rows bind. "pointer": true marks a context in which the
// mouse is a free pointer (menus); in the others mouse motion can look.
// Depends on engine/core only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// Physical inputs are numbered: keys and mouse and gamepad buttons by their key codes
// (key_code.h; gamepad buttons from 330: A, B, X, Y, LB, RB, View, Start, left and right
// stick presses, then the d-pad at 343..346), and the inputs below.
namespace physical {
inline constexpr int PadDpadUp = 343, PadDpadDown = 344, PadDpadLeft = 345, PadDpadRight = 346;
inline constexpr int WheelUp = 600;
inline constexpr int WheelDown = 601;
inline constexpr int MouseX = 610; // motion of a captured mouse
inline constexpr int MouseY = 611;
inline constexpr int PadAxis0 = 620;         // a whole stick axis, -1..1 (0 left x ... 3 right y)
inline constexpr int PadAxisPositive0 = 640; // one half of an axis, 0..1 (triggers are 4 and 5)
inline constexpr int PadAxisNegative0 = 660;
inline constexpr int PadAxisCount = 8;

bool isKey(int input); // keys and buttons
bool isPadAxis(int input);
bool isHalfAxis(int input);
bool isMotion(int input);
// "E", "Space", "Mouse0", "WheelUp", "MouseX", "PadA", "PadLeftX", "PadLeftUp", "PadRT"...
std::optional<int> parse(std::string_view name);
std::string name(int input);
// How a player would call it: "Left mouse button", "Esc", "Shift", "Right stick", "RT".
std::string label(int input);
bool isGamepad(int input);
} // namespace physical

enum class ControlTarget { Axis, Button, Key, Ui };

// The moves of the menu focus a row can drive.
enum class UiAction { Up, Down, Left, Right, Submit, Cancel };
std::optional<UiAction> parseUiAction(std::string_view name);

struct ControlRow {
    std::string label;
    ControlTarget target = ControlTarget::Button;
    std::string name; // the axis or button, the key's name, or the menu action
    int key = 0;      // Key rows: the game's key code
    UiAction ui = UiAction::Submit;
    std::vector<int> inputs;   // digital inputs; on axis rows the positive side
    std::vector<int> negative; // axis rows
    std::vector<int> analog;   // axis rows: signed analog inputs (sticks, mouse motion)
};

struct ControlContext {
    std::string name;
    std::string label;
    bool pointer = false;
    std::vector<ControlRow> rows;

    // Where an input goes in this context: the row, and for axis rows the side (+1, -1, or
    // 0 for a signed analog input).
    struct Route {
        int row = -1;
        int sign = 0;
    };
    std::optional<Route> route(int input) const;
    // Every input bound in this context.
    const std::unordered_map<int, Route>& routes() const { return routes_; }
    void index();

private:
    std::unordered_map<int, Route> routes_;
};

// One line of the controls page: what the player does, and the keyboard-and-mouse and the
// gamepad inputs that do it.
struct ControlLine {
    std::string action;
    std::string keyboard;
    std::string gamepad;
};

class ControlsTable {
public:
    // Reads a "controls" section (JSON text). Bad rows and second bindings are logged with
    // their place and left out. False when no context is usable.
    bool parse(const std::string& json, const std::string& source);

    bool empty() const { return contexts_.empty(); }
    const std::vector<ControlContext>& contexts() const { return contexts_; }
    const ControlContext* find(std::string_view name) const;

    // The lines of a context's page, rows of the same label joined. lookHeld says how the
    // mouse looks ("Mouse, right button held" or "Mouse").
    std::vector<ControlLine> lines(const ControlContext& context, bool lookHeld) const;
    // Every context as a Markdown table (the README shows it).
    std::string markdown() const;

private:
    std::vector<ControlContext> contexts_;
};

} // namespace engine
