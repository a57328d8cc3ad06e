/*
 * Reads the controls section into contexts of rows, and answers from them both input lookups and
 * the text of the controls page. The physical functions translate between the names in the data,
 * the input numbers and the words shown to a player. Parsing goes through fixed stages: read the
 * rows, drop second bindings, merge inherited rows, then index, so that routes point into the
 * finished row lists. The page text is built from the same rows, grouped by label and split into
 * keyboard and gamepad.
 */
#include "engine/input/controls_table.h"

#include "engine/core/log.h"
#include "engine/input/key_code.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace engine {

using json = nlohmann::json;

namespace physical {

namespace {

struct Named {
    const char* name;
    int input;
};

constexpr int kPad = keys::JoystickButton0;
// Serves both directions: parse searches it by name and name by number. Both look here before
// turning to the key names, so a pad button is written as PadA and the like.
constexpr Named kPadNames[] = {
    {"PadA", kPad + 0},           {"PadB", kPad + 1},
    {"PadX", kPad + 2},           {"PadY", kPad + 3},
    {"PadLB", kPad + 4},          {"PadRB", kPad + 5},
    {"PadView", kPad + 6},        {"PadStart", kPad + 7},
    {"PadLS", kPad + 8},          {"PadRS", kPad + 9},
    {"PadUp", PadDpadUp},         {"PadDown", PadDpadDown},
    {"PadLeft", PadDpadLeft},     {"PadRight", PadDpadRight},
    {"WheelUp", WheelUp},         {"WheelDown", WheelDown},
    {"MouseX", MouseX},           {"MouseY", MouseY},
    {"PadLeftX", PadAxis0 + 0},   {"PadLeftY", PadAxis0 + 1},
    {"PadRightX", PadAxis0 + 2},  {"PadRightY", PadAxis0 + 3},
    {"PadLeftRight", PadAxisPositive0 + 0}, {"PadLeftLeft", PadAxisNegative0 + 0},
    {"PadLeftUp", PadAxisPositive0 + 1},    {"PadLeftDown", PadAxisNegative0 + 1},
    {"PadRightRight", PadAxisPositive0 + 2}, {"PadRightLeft", PadAxisNegative0 + 2},
    {"PadRightUp", PadAxisPositive0 + 3},   {"PadRightDown", PadAxisNegative0 + 3},
    {"PadLT", PadAxisPositive0 + 4},        {"PadRT", PadAxisPositive0 + 5},
};

} // namespace

bool isKey(int input) {
    return input > 0 && input < keys::Count;
}
bool isPadAxis(int input) {
    return input >= PadAxis0 && input < PadAxis0 + PadAxisCount;
}
// The two ranges are 640 to 647 for positive halves and 660 to 667 for negative ones; numbers
// between them are not inputs.
bool isHalfAxis(int input) {
    return (input >= PadAxisPositive0 && input < PadAxisPositive0 + PadAxisCount) ||
           (input >= PadAxisNegative0 && input < PadAxisNegative0 + PadAxisCount);
}
bool isMotion(int input) {
    return input == MouseX || input == MouseY;
}

// Names in the table must match exactly, including case; whatever is not found there is left to
// parseKey.
std::optional<int> parse(std::string_view n) {
    for (const Named& p : kPadNames)
        if (n == p.name)
            return p.input;
    if (auto k = parseKey(n))
        return *k;
    return std::nullopt;
}

std::string name(int input) {
    for (const Named& p : kPadNames)
        if (p.input == input)
            return p.name;
    return keyName(input);
}

// Twenty codes from 330 are taken as pad buttons, which takes in the d-pad at 343 to 346.
bool isGamepad(int input) {
    return (input >= kPad && input < kPad + 20) || isPadAxis(input) || isHalfAxis(input);
}

// Several inputs may share a label, as the left and right Shift do; joinLabels relies on this to
// show the word once.
std::string label(int input) {
    switch (input) {
    case keys::Escape:
        return "Esc";
    case keys::Return:
        return "Enter";
    case keys::LeftShift:
    case keys::RightShift:
        return "Shift";
    case keys::LeftAlt:
    case keys::RightAlt:
        return "Alt";
    case keys::LeftControl:
    case keys::RightControl:
        return "Ctrl";
    case keys::UpArrow:
        return "Up";
    case keys::DownArrow:
        return "Down";
    case keys::LeftArrow:
        return "Left";
    case keys::RightArrow:
        return "Right";
    case keys::Mouse0:
        return "Left mouse button";
    case keys::Mouse0 + 1:
        return "Right mouse button";
    case keys::Mouse0 + 2:
        return "Middle mouse button";
    case WheelUp:
        return "Wheel up";
    case WheelDown:
        return "Wheel down";
    case MouseX:
    case MouseY:
        return "Mouse";
    case kPad + 6:
        return "View";
    case kPad + 7:
        return "Start";
    case kPad + 8:
        return "Left stick press";
    case kPad + 9:
        return "Right stick press";
    case PadDpadUp:
        return "D-pad up";
    case PadDpadDown:
        return "D-pad down";
    case PadDpadLeft:
        return "D-pad left";
    case PadDpadRight:
        return "D-pad right";
    case PadAxisPositive0 + 4:
        return "LT";
    case PadAxisPositive0 + 5:
        return "RT";
    default:
        break;
    }
    // View, Start and the stick presses have returned from the switch above, so the array needs
    // just the first six buttons.
    if (input >= kPad && input < kPad + 6) {
        static const char* const names[] = {"A", "B", "X", "Y", "LB", "RB"};
        return names[input - kPad];
    }
    auto stickOf = [](int axis) { return axis < 2 ? std::string("Left stick") : std::string("Right stick"); };
    if (isPadAxis(input))
        return stickOf(input - PadAxis0);
    if (isHalfAxis(input)) {
        // The negative range starts 20 above the positive one, so the remainder gives the same
        // axis for both halves: 641 gives 1, and 661 gives 21 % 20 = 1. Moving either range breaks
        // this.
        const int axis = (input - PadAxisPositive0) % 20;
        return axis < 4 ? stickOf(axis) : "Trigger " + std::to_string(axis);
    }
    return keyName(input);
}

} // namespace physical

std::optional<UiAction> parseUiAction(std::string_view n) {
    if (n == "Up")
        return UiAction::Up;
    if (n == "Down")
        return UiAction::Down;
    if (n == "Left")
        return UiAction::Left;
    if (n == "Right")
        return UiAction::Right;
    if (n == "Submit")
        return UiAction::Submit;
    if (n == "Cancel")
        return UiAction::Cancel;
    return std::nullopt;
}

// Finds nothing until index has run, even when rows is filled.
std::optional<ControlContext::Route> ControlContext::route(int input) const {
    auto it = routes_.find(input);
    if (it == routes_.end())
        return std::nullopt;
    return it->second;
}

// Must run again after any change to rows, since a route holds a row's position in the list. If an
// input occurs twice, emplace keeps the earlier row.
void ControlContext::index() {
    routes_.clear();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ControlRow& row = rows[r];
        // On axis rows the sign tells the sides apart: +1 for inputs, -1 for negative and 0 for
        // analog. Rows of other kinds also give 0, so 0 means analog only when the row's target is
        // an axis.
        const int side = row.target == ControlTarget::Axis ? 1 : 0;
        for (int i : row.inputs)
            routes_.emplace(i, Route{static_cast<int>(r), side});
        for (int i : row.negative)
            routes_.emplace(i, Route{static_cast<int>(r), -1});
        for (int i : row.analog)
            routes_.emplace(i, Route{static_cast<int>(r), 0});
    }
}

namespace {

std::string describeTarget(const ControlRow& row) {
    switch (row.target) {
    case ControlTarget::Axis:
        return "axis \"" + row.name + "\"";
    case ControlTarget::Button:
        return "button \"" + row.name + "\"";
    case ControlTarget::Key:
        return "key " + row.name;
    case ControlTarget::Ui:
        return "menu " + row.name;
    }
    return row.name;
}

// A missing list is fine and leaves out as it was. A bad entry fails the whole list, though the
// entries before it are already in out, so the caller must discard the row on false.
bool readInputs(const json& row, const char* key, const std::string& where, std::vector<int>& out) {
    if (!row.contains(key))
        return true;
    const json& v = row[key];
    if (!v.is_array()) {
        Log::error(where + "." + key + ": expected a list of inputs such as [\"E\", \"PadY\"], found " + v.dump());
        return false;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        // An entry that is not a string, such as 5, leaves this empty and is reported like an
        // unknown name.
        std::optional<int> in;
        if (v[i].is_string())
            in = physical::parse(v[i].get<std::string>());
        if (!in) {
            Log::error(where + "." + key + "[" + std::to_string(i) + "]: unknown input " + v[i].dump());
            return false;
        }
        out.push_back(*in);
    }
    return true;
}

// Gives back either a complete row or nothing, with the reason logged; a row is never taken over
// in part.
std::optional<ControlRow> readRow(const json& r, const std::string& where) {
    if (!r.is_object()) {
        Log::error(where + ": a row is an object, found " + r.dump());
        return std::nullopt;
    }
    // Unknown keys are refused so that a misspelt list, such as "input" for "inputs", is reported
    // and does not quietly leave a row without bindings.
    static const std::set<std::string> known = {"label", "axis", "button", "key", "ui",
                                                "inputs", "positive", "negative", "analog"};
    for (auto it = r.begin(); it != r.end(); ++it)
        if (!known.count(it.key())) {
            Log::error(where + ": unknown key \"" + it.key() + "\"");
            return std::nullopt;
        }
    ControlRow row;
    row.label = r.value("label", std::string());
    int targets = 0;
    // The target decides how the rest of the row is read, so none and two are both refused.
    for (const char* k : {"axis", "button", "key", "ui"})
        if (r.contains(k))
            ++targets;
    if (targets != 1 || row.label.empty()) {
        Log::error(where + ": a row needs a \"label\" and one of \"axis\", \"button\", \"key\" or \"ui\"");
        return std::nullopt;
    }
    auto text = [&](const char* k) -> std::optional<std::string> {
        if (!r[k].is_string() || r[k].get<std::string>().empty()) {
            Log::error(where + "." + k + ": expected a name, found " + r[k].dump());
            return std::nullopt;
        }
        return r[k].get<std::string>();
    };
    bool ok = true;
    if (r.contains("axis")) {
        row.target = ControlTarget::Axis;
        auto n = text("axis");
        ok = n.has_value();
        row.name = n.value_or("");
        // The chain stops at the first failure, so later lists of a faulty row are not checked or
        // reported.
        ok = ok && readInputs(r, "positive", where, row.inputs) && readInputs(r, "negative", where, row.negative) &&
             readInputs(r, "analog", where, row.analog);
        if (ok && r.contains("inputs")) {
            Log::error(where + ": an axis row lists \"positive\", \"negative\" and \"analog\" inputs");
            ok = false;
        }
    } else {
        if (r.contains("button")) {
            row.target = ControlTarget::Button;
            auto n = text("button");
            ok = n.has_value();
            row.name = n.value_or("");
        } else if (r.contains("key")) {
            row.target = ControlTarget::Key;
            auto n = text("key");
            std::optional<int> k = n ? parseKey(*n) : std::nullopt;
            if (n && !k)
                Log::error(where + ".key: unknown key \"" + *n + "\"");
            ok = k.has_value();
            row.key = k.value_or(0);
            // The name is made from the code, so messages show the key the same way however the
            // data spelt it.
            row.name = k ? keyName(*k) : "";
        } else {
            row.target = ControlTarget::Ui;
            auto n = text("ui");
            std::optional<UiAction> a = n ? parseUiAction(*n) : std::nullopt;
            if (n && !a)
                Log::error(where + ".ui: expected Up, Down, Left, Right, Submit or Cancel, found \"" + *n + "\"");
            ok = a.has_value();
            // The fallback action never leaves this function: without a valid action ok is false
            // and the row is dropped below.
            row.ui = a.value_or(UiAction::Submit);
            row.name = n.value_or("");
        }
        ok = ok && readInputs(r, "inputs", where, row.inputs);
        if (ok && (r.contains("positive") || r.contains("negative") || r.contains("analog"))) {
            Log::error(where + ": only an axis row has \"positive\", \"negative\" and \"analog\" inputs");
            ok = false;
        }
        // A whole axis has a signed position and no pressed state, so PadLeftX is refused here
        // while PadLeftUp, one half of an axis, passes.
        if (ok)
            for (int i : row.inputs)
                if (physical::isPadAxis(i) || physical::isMotion(i)) {
                    Log::error(where + ".inputs: " + physical::name(i) +
                               " is a whole axis; a button needs a key, a button or half an axis");
                    ok = false;
                }
    }
    if (!ok)
        return std::nullopt;
    return row;
}

// Drops the inputs bound before in the same context, with one line for each.
void dropSecondBindings(ControlContext& c, const std::string& source) {
    // Maps each input to the first row that lists it. Rows go in order, and within a row inputs
    // comes before negative and analog, so an input repeated inside one row is caught too. A row
    // that loses all its inputs stays in the context, and its label still replaces a base row.
    std::unordered_map<int, std::size_t> owner;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        ControlRow& row = c.rows[r];
        for (std::vector<int>* list : {&row.inputs, &row.negative, &row.analog}) {
            for (auto it = list->begin(); it != list->end();) {
                // When the input is already known, emplace changes nothing and at points to the
                // first owner.
                auto [at, fresh] = owner.emplace(*it, r);
                if (!fresh) {
                    const ControlRow& first = c.rows[at->second];
                    Log::error(source + ": controls: context \"" + c.name + "\": " + physical::name(*it) +
                               " is bound to \"" + first.label + "\" (" + describeTarget(first) + ") and to \"" +
                               row.label + "\" (" + describeTarget(row) + "); the second binding is left out");
                    // Erasing returns the next element, so the iterator is stepped forward only in
                    // the other branch.
                    it = list->erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
}

} // namespace

// The present contexts are replaced only near the end, so text without a usable list of contexts
// leaves the old table in place. A valid list from which no context can be read empties the table
// and returns false.
bool ControlsTable::parse(const std::string& text, const std::string& source) {
    // The last two arguments make a syntax error yield a discarded value, not an exception, and
    // allow comments in the text.
    const json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("contexts") || !doc["contexts"].is_array()) {
        Log::error(source + ": controls: expected an object with a list of \"contexts\"");
        return false;
    }
    // The name of the base is needed only while reading, so it is kept beside the context and not
    // in it.
    struct Pending {
        ControlContext context;
        std::string extends;
    };
    std::vector<Pending> read;
    const json& list = doc["contexts"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = source + ": controls.contexts[" + std::to_string(i) + "]";
        const json& c = list[i];
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string() ||
            c["name"].get<std::string>().empty()) {
            Log::error(where + ": a context needs a \"name\"");
            continue;
        }
        Pending p;
        p.context.name = c["name"].get<std::string>();
        if (std::any_of(read.begin(), read.end(), [&](const Pending& o) { return o.context.name == p.context.name; })) {
            Log::error(where + ": a second context named \"" + p.context.name + "\" is left out");
            continue;
        }
        // A label of the wrong type falls back to the name, and a pointer of the wrong type to
        // false, without a log line.
        p.context.label = c.contains("label") && c["label"].is_string() ? c["label"].get<std::string>() : p.context.name;
        p.context.pointer = c.contains("pointer") && c["pointer"].is_boolean() && c["pointer"].get<bool>();
        if (c.contains("extends") && c["extends"].is_string())
            p.extends = c["extends"].get<std::string>();
        if (c.contains("rows") && c["rows"].is_array())
            for (std::size_t r = 0; r < c["rows"].size(); ++r)
                if (auto row = readRow(c["rows"][r], where + ".rows[" + std::to_string(r) + "]"))
                    p.context.rows.push_back(std::move(*row));
        // Done before inheritance, so a context's own rows are already free of repeats when their
        // inputs are collected for the merge.
        dropSecondBindings(p.context, source);
        read.push_back(std::move(p));
    }
    // Inherited rows come after the context's own, without what the context binds itself.
    for (Pending& p : read) {
        if (p.extends.empty())
            continue;
        const Pending* base = nullptr;
        // A base may not extend anything itself. The merge therefore never alters a base, and the
        // order of contexts in the data does not matter; a context that extends itself is refused
        // by the same test.
        for (const Pending& o : read)
            if (o.context.name == p.extends && o.extends.empty())
                base = &o;
        if (!base) {
            Log::error(source + ": controls: context \"" + p.context.name + "\" extends \"" + p.extends +
                       "\", which is not a context of its own (no chains)");
            // The context stays in the table with just its own rows.
            continue;
        }
        // The two sets filter differently: a shared label drops the whole base row, a shared input
        // drops that input alone. Both hold the context's own rows only, so base rows that share a
        // label with each other are all taken over.
        std::set<int> own;
        std::set<std::string> labels;
        for (const ControlRow& row : p.context.rows) {
            labels.insert(row.label);
            for (const std::vector<int>* l : {&row.inputs, &row.negative, &row.analog})
                own.insert(l->begin(), l->end());
        }
        // Works on a copy, since other contexts may extend the same base.
        for (ControlRow row : base->context.rows) {
            if (labels.count(row.label))
                continue;
            // If the context binds E itself and a base row lists E and PadY, the inherited row
            // keeps PadY. A row left with no input at all is not added.
            for (std::vector<int>* l : {&row.inputs, &row.negative, &row.analog})
                l->erase(std::remove_if(l->begin(), l->end(), [&](int i) { return own.count(i) > 0; }), l->end());
            if (!row.inputs.empty() || !row.negative.empty() || !row.analog.empty())
                p.context.rows.push_back(std::move(row));
        }
    }
    contexts_.clear();
    for (Pending& p : read) {
        // Indexing waits for the merge, because inherited rows need routes as well.
        p.context.index();
        contexts_.push_back(std::move(p.context));
    }
    return !contexts_.empty();
}

// The pointer leads into the table's own list, so it must not be kept across another parse.
const ControlContext* ControlsTable::find(std::string_view name) const {
    for (const ControlContext& c : contexts_)
        if (c.name == name)
            return &c;
    return nullptr;
}

namespace {

// The labels of a set of inputs, short where a player knows the group: "WASD", "Arrows",
// "1-4", "D-pad"; each label once, in the order of the table.
std::string joinLabels(const std::vector<int>& inputs, bool lookHeld) {
    // The set answers whether an input is present, while the vector keeps the order for the
    // output.
    std::set<int> has(inputs.begin(), inputs.end());
    std::vector<std::string> out;
    auto add = [&](const std::string& s) {
        if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    };
    auto all = [&](std::initializer_list<int> group) {
        return std::all_of(group.begin(), group.end(), [&](int i) { return has.count(i) > 0; });
    };
    // A group gets its short name only when complete: W, A and S without D are listed one by one.
    const bool wasd = all({'w', 'a', 's', 'd'});
    const bool arrows = all({keys::UpArrow, keys::DownArrow, keys::LeftArrow, keys::RightArrow});
    const bool dpad = all({physical::PadDpadUp, physical::PadDpadDown, physical::PadDpadLeft, physical::PadDpadRight});
    // Finds the lowest and highest digit present; the test below then asks for every digit between
    // them. 1, 2 and 3 become "1-3", but 1, 2 and 4 are listed singly, as is a lone digit.
    int firstDigit = -1, lastDigit = -1;
    for (int d = '1'; d <= '9'; ++d)
        if (has.count(d)) {
            if (firstDigit < 0)
                firstDigit = d;
            lastDigit = d;
        }
    const bool digitRun = firstDigit >= 0 && lastDigit > firstDigit &&
                          [&] {
                              for (int d = firstDigit; d <= lastDigit; ++d)
                                  if (!has.count(d))
                                      return false;
                              return true;
                          }();
    // The first member of a group sets the place of its short name, and add ignores the repeats
    // from the others.
    for (int i : inputs) {
        if (wasd && (i == 'w' || i == 'a' || i == 's' || i == 'd')) {
            add("WASD");
        } else if (arrows && (i == keys::UpArrow || i == keys::DownArrow || i == keys::LeftArrow ||
                              i == keys::RightArrow)) {
            // This range test needs the four d-pad codes to stay consecutive, with up first and
            // right last.
            add("Arrows");
        } else if (dpad && i >= physical::PadDpadUp && i <= physical::PadDpadRight) {
            add("D-pad");
        } else if (digitRun && i >= firstDigit && i <= lastDigit) {
            add(std::string(1, static_cast<char>(firstDigit)) + "-" + std::string(1, static_cast<char>(lastDigit)));
        } else if (physical::isMotion(i)) {
            add(lookHeld ? "Mouse (right button held)" : "Mouse");
        } else {
            add(physical::label(i));
        }
    }
    std::string s;
    for (const std::string& o : out)
        s += (s.empty() ? "" : " / ") + o;
    return s;
}

} // namespace

std::vector<ControlLine> ControlsTable::lines(const ControlContext& context, bool lookHeld) const {
    // Keeps labels in order of first appearance, which the unordered maps cannot do.
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<int>> keyboard, pad;
    for (const ControlRow& row : context.rows) {
        if (std::find(order.begin(), order.end(), row.label) == order.end())
            order.push_back(row.label);
        // An axis shows its two sides in pairs: "W / S / Up / Down".
        std::vector<int> all;
        // Runs to the longer list, so unequal sides lose nothing: W and Up against S give W, S,
        // Up. Rows other than axis rows have no negative inputs and come out in their own order.
        for (std::size_t i = 0; i < std::max(row.inputs.size(), row.negative.size()); ++i) {
            if (i < row.inputs.size())
                all.push_back(row.inputs[i]);
            if (i < row.negative.size())
                all.push_back(row.negative[i]);
        }
        all.insert(all.end(), row.analog.begin(), row.analog.end());
        for (int i : all)
            (physical::isGamepad(i) ? pad : keyboard)[row.label].push_back(i);
    }
    std::vector<ControlLine> out;
    // Looking up a label that has no input on one device creates an empty list, which gives an
    // empty string for that column.
    for (const std::string& label : order)
        out.push_back({label, joinLabels(keyboard[label], lookHeld), joinLabels(pad[label], lookHeld)});
    return out;
}

std::string ControlsTable::markdown() const {
    std::string s;
    for (const ControlContext& c : contexts_) {
        // The context's label heads the first column, and the blank line added after its rows ends
        // the table so that the next context starts a new one.
        s += "| " + c.label + " | Keyboard and mouse | Gamepad |\n|---|---|---|\n";
        for (const ControlLine& l : lines(c, true))
            s += "| " + l.action + " | " + (l.keyboard.empty() ? "-" : l.keyboard) + " | " +
                 (l.gamepad.empty() ? "-" : l.gamepad) + " |\n";
        s += "\n";
    }
    return s;
}

} // namespace engine
