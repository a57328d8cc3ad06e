// The controls table: contexts of play route each physical input to one job, the menu focus
// moves by keys and gamepad, and shortcuts press HUD buttons.
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_components.h"
#include "engine/ui/cancel_target.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "tests/support/ui_support.h"

#include <gtest/gtest.h>

#include <set>

using namespace engine;
using engine::testing::makeCanvas;
using engine::testing::makeElement;
using engine::testing::TestWorld;

namespace {

// Adds a button that counts its clicks through the given pointer. The listener keeps that pointer,
// so the counter must live as long as the button can be clicked.
GameObject& makeButton(TestWorld& w, GameObject& parent, const std::string& name, Vec2 at, int* clicks) {
    GameObject& g = makeElement(w, parent, name, at, {160, 60});
    g.addComponent<Image>();
    Button& b = g.addComponent<Button>();
    b.onClick.addListener([clicks] { ++*clicks; });
    return g;
}

} // namespace

TEST(ControlsTable, ASecondBindingOfAnInputInOneContextIsRefusedAndNamed) {
    // Has to exist before the table is parsed, as the refusals are reported through the log.
    LogCapture log;
    ControlsTable t;
    // In a row, "inputs" lists physical inputs, while "button", "key" or "axis" names what the
    // game sees: pressing Mouse0 on foot gives the game its key E. Parsing succeeds in spite of
    // the bad entries, which cost only themselves and not the table.
    ASSERT_TRUE(t.parse(R"({"contexts": [
        {"name": "OnFoot", "rows": [
            {"label": "Interact", "button": "Interact", "inputs": ["E", "PadY"]},
            {"label": "Attack", "key": "E", "inputs": ["Mouse0", "E"]},
            {"label": "Bad", "button": "X", "inputs": ["NoSuchKey"]},
            {"label": "Look", "axis": "Mouse X", "analog": ["MouseX"]}]},
        {"name": "WeaponOut", "extends": "OnFoot", "rows": [
            {"label": "Fire", "key": "F", "inputs": ["Mouse0"]}]}]})",
                        "test"));
    EXPECT_TRUE(log.contains("context \"OnFoot\": E is bound to \"Interact\" (button \"Interact\") and to "
                             "\"Attack\" (key E); the second binding is left out"));
    // The message gives the place in the JSON, counted from zero: first context, third row, first
    // input.
    EXPECT_TRUE(log.contains("controls.contexts[0].rows[2].inputs[0]: unknown input \"NoSuchKey\""));
    const ControlContext* foot = t.find("OnFoot");
    ASSERT_NE(foot, nullptr);
    // A route holds an index into the rows of its own context. The first binding of E wins, and
    // Attack keeps its other input, Mouse0.
    EXPECT_EQ(foot->rows[foot->route(keys::E)->row].label, "Interact");
    EXPECT_EQ(foot->rows[foot->route(keys::Mouse0)->row].label, "Attack");
    // The weapon context takes over the rows, the left button now fires.
    const ControlContext* gun = t.find("WeaponOut");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->rows[gun->route(keys::Mouse0)->row].label, "Fire");
    // What the extending context does not bind itself, such as E and the mouse axis, still comes
    // from the base.
    EXPECT_EQ(gun->rows[gun->route(keys::E)->row].label, "Interact");
    EXPECT_TRUE(gun->route(physical::MouseX).has_value());
}

TEST(ControlsTable, TheContentTableBindsEveryInputOnceAndNamesOnlyKnownInputs) {
    // Created before the world so that messages from loading the controls are caught too.
    LogCapture log;
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    ASSERT_TRUE(in.hasControls());
    for (const LogLine& l : log.lines())
        EXPECT_EQ(l.message.find("controls"), std::string::npos) << l.message;
    std::set<std::string> names;
    for (const ControlContext& c : in.controls().contexts()) {
        names.insert(c.name);
        // Started anew for each context, since one input may serve different contexts. Within a
        // context it may appear once across all rows and all three lists; a second insert returns
        // false.
        std::set<int> seen;
        for (const ControlRow& row : c.rows)
            for (const std::vector<int>* list : {&row.inputs, &row.negative, &row.analog})
                for (int i : *list)
                    EXPECT_TRUE(seen.insert(i).second) << c.name << ": " << physical::name(i) << " twice";
    }
    // These contexts have to exist; further ones are allowed.
    for (const char* needed : {"OnFoot", "WeaponOut", "InCar", "Turret", "Menu", "CutScene", "Dialogue"})
        EXPECT_TRUE(names.count(needed)) << needed;
}

TEST(ControlsTable, TheReadmeShowsTheContentTable) {
    TestWorld w;
    // The README has to hold this generated text character for character, so a change to the table
    // means pasting in the new text, which the failure message prints.
    const std::string table = w->subsystem<InputSystem>().controls().markdown();
    const auto readme = readTextFile(std::string(KARVOSSA_SOURCE_DIR) + "/README.md");
    // Stops the test here if the file cannot be read, before the optional is dereferenced below.
    ASSERT_TRUE(readme.has_value());
    EXPECT_NE(readme->find(table), std::string::npos)
        << "the README's controls table differs from content/settings.json; it should read:\n"
        << table;
}

TEST(Controls, OneKeyDoesOneJobPerContextAndAReleaseGoesWhereItsPressWent) {
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    ASSERT_EQ(in.context(), "OnFoot");
    // The keyboard's E interacts; the left mouse button attacks (the game's key E).
    in.keyDown(keys::E);
    w.step();
    EXPECT_TRUE(in.getButtonDown("Interact"));
    // getKey asks for the game's key E, not the physical one, and the physical E does not drive it
    // in this context.
    EXPECT_FALSE(in.getKey(keys::E));
    in.keyUp(keys::E);
    in.mouseButton(0, true);
    w.step();
    EXPECT_TRUE(in.getKeyDown(keys::E));
    EXPECT_FALSE(in.getButton("Interact"));
    in.mouseButton(0, false);
    w.step();

    // With a weapon out the same button fires (F) and R reloads.
    in.setBaseContext("WeaponOut");
    // The same physical button as before, but the press is now routed through the new base
    // context.
    in.mouseButton(0, true);
    w.step();
    EXPECT_TRUE(in.getKeyDown(keys::F));
    EXPECT_FALSE(in.getKey(keys::E));

    // A menu opens while the button is held: the fire key is let go, and the button stays
    // spent until it is released.
    const int menu = in.pushContext("Menu");
    w.step();
    EXPECT_FALSE(in.getKey(keys::F));
    in.popContext(menu);
    w.step();
    EXPECT_FALSE(in.getKey(keys::F));
    // Release and new press arrive within one frame. The release ends the spent state, so the
    // press counts as a fresh one and the key goes down.
    in.mouseButton(0, false);
    in.mouseButton(0, true);
    w.step();
    EXPECT_TRUE(in.getKeyDown(keys::F));
    in.mouseButton(0, false);

    // Keys and sticks drive the axes; a trigger is half an axis in a car.
    in.setBaseContext("InCar");
    in.gamepadAxis(5, 0.6f);
    in.keyDown(keys::A);
    w.step();
    // The axis value passes through as it is, whereas the key A gives the full -1 on its axis.
    EXPECT_NEAR(in.getAxisRaw("Vertical"), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Horizontal"), -1.0f);
}

TEST(Controls, AClickOnAHudButtonClicksItAndDoesNotAttack) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    int clicks = 0;
    makeButton(w, canvas, "Phone", {400, -200}, &clicks);
    InputSystem& in = w->subsystem<InputSystem>();
    // This point is (640, 360) plus the button's offset (400, -200), so it lies on the button.
    in.mouseMove({1040, 160});
    in.mouseButton(0, true);
    w.step();
    EXPECT_FALSE(in.getKey(keys::E));
    in.mouseButton(0, false);
    w.step();
    EXPECT_EQ(clicks, 1);
    // The release is checked as well: a press taken by the interface must not turn into an attack
    // when it ends.
    EXPECT_FALSE(in.getKeyDown(keys::E));
    // Off the interface the same button attacks.
    in.mouseMove({200, 600});
    in.mouseButton(0, true);
    w.step();
    EXPECT_TRUE(in.getKeyDown(keys::E));
}

TEST(Controls, MenusMoveAVisibleFocusByKeysAndPadAndBackOutOfTheTopPanel) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    int play = 0, quit = 0, resume = 0, covered = 0;
    GameObject& playBtn = makeButton(w, canvas, "Play", {0, 100}, &play);
    GameObject& quitBtn = makeButton(w, canvas, "Quit", {0, -100}, &quit);
    makeButton(w, canvas, "Covered", {300, 0}, &covered);
    // Has the same centre as the Covered button and is larger, 300 by 300 against 160 by 60, so it
    // hides it completely.
    GameObject& panel = makeElement(w, canvas, "Panel", {300, 0}, {300, 300});
    panel.addComponent<Image>();
    GameObject& resumeBtn = makeButton(w, panel, "Resume", {0, 0}, &resume);
    // Names the button that Escape should press while this panel is on top.
    panel.addComponent<CancelTarget>().button = resumeBtn.getComponent<Button>();
    // Puts the world into the Menu context, where arrows, Return and Escape have their menu jobs.
    canvas.addComponent<InputContextScope>().context = "Menu";
    InputSystem& in = w->subsystem<InputSystem>();
    UiSystem& ui = w->subsystem<UiSystem>();
    ASSERT_EQ(in.context(), "Menu");

    // Press and release both arrive before the step, so a tap shorter than a frame has to count.
    auto tap = [&](int key) {
        in.keyDown(key);
        in.keyUp(key);
        w.step();
    };
    // The covered button is out of reach.
    EXPECT_EQ(ui.reachableControls().size(), 3u);
    tap(keys::DownArrow); // the first move shows the focus at the top
    EXPECT_TRUE(ui.focusShown());
    EXPECT_EQ(ui.selected(), &playBtn);
    tap(keys::DownArrow);
    EXPECT_EQ(ui.selected(), &quitBtn);
    // The pad call takes a button number counted from zero, so the base of the joystick range is
    // subtracted from the physical code.
    in.gamepadButton(physical::PadDpadUp - keys::JoystickButton0, true);
    w.step();
    in.gamepadButton(physical::PadDpadUp - keys::JoystickButton0, false);
    EXPECT_EQ(ui.selected(), &playBtn);
    tap(keys::Return);
    EXPECT_EQ(play, 1);
    // Esc presses the back button of the open panel.
    tap(keys::Escape);
    EXPECT_EQ(resume, 1);
    // Checks both counters at once: neither the covered button nor Quit was clicked on the way.
    EXPECT_EQ(covered + quit, 0);
    // The mouse taking over hides the focus.
    in.mouseMove({10, 10});
    in.mouseMove({200, 200});
    w.step();
    EXPECT_FALSE(ui.focusShown());
}

TEST(Controls, ASliderWithTheFocusTakesLeftAndRightAsSteps) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    canvas.addComponent<InputContextScope>().context = "Menu";
    GameObject& s = makeElement(w, canvas, "Volume", {0, 0}, {300, 30});
    s.addComponent<Image>();
    Slider& slider = s.addComponent<Slider>();
    slider.setValue(0.5f);
    InputSystem& in = w->subsystem<InputSystem>();
    in.keyDown(keys::RightArrow); // shows the focus
    in.keyUp(keys::RightArrow);
    w.step();
    // The focus is showing now, so this press moves the slider by one step of 0.1, from 0.5 to
    // 0.6.
    in.keyDown(keys::RightArrow);
    in.keyUp(keys::RightArrow);
    w.step();
    EXPECT_NEAR(slider.value(), 0.6f, 1e-5f);
    // Held, the move repeats.
    in.keyDown(keys::LeftArrow);
    w.stepSeconds(1.0f);
    in.keyUp(keys::LeftArrow);
    // A single step would leave 0.5. Getting below 0.3 from 0.6 takes more than three steps, so
    // the held key must have repeated.
    EXPECT_LT(slider.value(), 0.3f);
}

TEST(ButtonShortcut, AKeyPressesItsHudButtonOnlyWhenThePlayerCouldAndOnlyOne) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    int phone = 0, action = 0, drive = 0;
    GameObject& phoneBtn = makeButton(w, canvas, "Phone", {500, -200}, &phone);
    GameObject& hint = makeElement(w, phoneBtn, "Key", {0, -40}, {60, 30});
    Text& hintText = hint.addComponent<Text>();
    ButtonShortcut& sc = phoneBtn.addComponent<ButtonShortcut>();
    sc.button = "Phone";
    sc.hint = &hintText;
    GameObject& actionBtn = makeButton(w, canvas, "Action", {500, 0}, &action);
    actionBtn.addComponent<ButtonShortcut>().button = "Interact";
    GameObject& driveBtn = makeButton(w, canvas, "Drive", {500, 100}, &drive);
    auto& d = driveBtn.addComponent<ButtonShortcut>();
    d.button = "Interact";
    // Two shortcuts ask for the same button. The action button keeps the default order and comes
    // first; this one is next in line.
    d.order = 1;
    InputSystem& in = w->subsystem<InputSystem>();
    w.step();
    // The hint is filled in from the controls table with the input bound to "Phone", without the
    // test setting any text.
    EXPECT_EQ(hintText.text, "Tab");

    auto tap = [&](int key) {
        in.keyDown(key);
        in.keyUp(key);
        w.step();
    };
    tap(keys::Tab);
    EXPECT_EQ(phone, 1);
    tap(keys::E);
    EXPECT_EQ(action + drive, 1) << "one key presses one button";
    EXPECT_EQ(action, 1);
    // With the first button switched off, the same key passes to the next shortcut in order.
    actionBtn.setActive(false);
    tap(keys::E);
    EXPECT_EQ(drive, 1);
    // A panel over the phone button: Tab does nothing.
    GameObject& cover = makeElement(w, canvas, "Cover", {500, -200}, {300, 200});
    cover.addComponent<Image>();
    tap(keys::Tab);
    EXPECT_EQ(phone, 1);
}
