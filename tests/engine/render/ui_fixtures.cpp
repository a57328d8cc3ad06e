/*
 * Builds small interface trees by hand, so that drawing can be tested without loading a scene
 * file. Each tree starts with a canvas object, and elements are hung below it with a size and an
 * offset from their parent. The two builders at the end put images, texts and controls on those
 * elements and return plain pointers to the parts a test wants to inspect. The engine owns the
 * objects, so the returned structs must not be used after it is gone.
 */
#include "tests/engine/render/ui_fixtures.h"

#include "engine/core/game_object.h"
#include "engine/input/touch_controls.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace engine::testing {

GameObject& makeUiCanvas(Engine& engine, const std::string& name) {
    GameObject& g = engine.createObject(name);
    g.addComponent<RectTransform>();
    g.addComponent<Canvas>();
    return g;
}

// Leaves anchors and pivot at their defaults, so the offset runs from the parent's centre to the
// element's centre. A caller that wants other anchors has to set the size and offset again
// afterwards.
GameObject& makeUiElement(Engine& engine, GameObject& parent, const std::string& name, Vec2 anchored,
                          Vec2 size) {
    GameObject& g = engine.createObject(name, &parent);
    auto& rt = g.addComponent<RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(anchored);
    return g;
}

namespace {

Text& addText(GameObject& g, const std::string& s, int size, Color c) {
    Text& t = g.addComponent<Text>();
    t.text = s;
    t.fontSize = size;
    t.color = c;
    // Texts do not catch pointer hits, so a press on a label reaches the button behind it.
    t.raycastTarget = false;
    return t;
}

} // namespace

MenuFixture buildMainMenu(Engine& engine) {
    MenuFixture m;
    GameObject& canvas = makeUiCanvas(engine, "MainMenu");
    m.canvas = &canvas;
    GameObject& bg = makeUiElement(engine, canvas, "Background", {0.0f, 0.0f}, {1280.0f, 720.0f});
    bg.addComponent<Image>().color = kMenuBackground;
    GameObject& title = makeUiElement(engine, canvas, "Title", {0.0f, 230.0f}, {900.0f, 110.0f});
    addText(title, "<b>KARVOSSA</b>", 64, Color(1.0f, 0.85f, 0.30f, 1.0f));
    const char* labels[] = {"Play", "Settings", "Quit"};
    // The buttons are centred at y = 60, -70 and -200. At a height of 90 that leaves a gap of 40
    // between them.
    for (int i = 0; i < 3; ++i) {
        GameObject& b = makeUiElement(engine, canvas, std::string(labels[i]) + "Button",
                                      {0.0f, 60.0f - 130.0f * static_cast<float>(i)}, {360.0f, 90.0f});
        Image& img = b.addComponent<Image>();
        img.sprite = "UISprite";
        img.color = kButtonColor;
        b.addComponent<Button>();
        GameObject& label = makeUiElement(engine, b, "Text", {0.0f, 0.0f}, {340.0f, 80.0f});
        addText(label, labels[i], 40, Color::white());
        m.buttons.push_back(&b);
        m.labels.emplace_back(labels[i]);
    }
    return m;
}

HudFixture buildHud(Engine& engine, float health) {
    HudFixture h;
    GameObject& canvas = makeUiCanvas(engine, "HUD");
    h.canvas = &canvas;
    // On the 1280×720 canvas this centre is the screen point (260, 670), so the bar covers x from
    // 60 to 460 and y from 652 to 688.
    GameObject& bar = makeUiElement(engine, canvas, "HealthBar", {-380.0f, 310.0f}, {400.0f, 36.0f});
    bar.addComponent<Image>().color = kHealthBack;
    GameObject& fill = makeUiElement(engine, bar, "Fill", {0.0f, 0.0f}, {0.0f, 0.0f});
    auto& fillRect = *fill.getComponent<RectTransform>();
    // With anchors on opposite corners the size is counted relative to the parent, so a size delta
    // of zero means exactly as large as the bar. The pivot sits on the left edge.
    fillRect.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    fillRect.setPivot({0.0f, 0.5f});
    fillRect.setSizeDelta({0.0f, 0.0f});
    fillRect.setAnchoredPosition({0.0f, 0.0f});
    fill.addComponent<Image>().color = kHealthFill;
    Slider& slider = bar.addComponent<Slider>();
    slider.fillRect = &fillRect;
    // The range is set before the value, so health is taken on the scale from 0 to 100 and not on
    // the slider's default range.
    slider.setMinValue(0.0f);
    slider.setMaxValue(100.0f);
    slider.setValue(health);
    h.health = &slider;
    h.healthBar = &bar;

    GameObject& cash = makeUiElement(engine, canvas, "Cash", {480.0f, 310.0f}, {260.0f, 50.0f});
    addText(cash, "$ <color=#7CFC00>1250</color>", 32, Color::white());

    GameObject& stick = makeUiElement(engine, canvas, "Stick", {-470.0f, -200.0f}, {220.0f, 220.0f});
    Image& ring = stick.addComponent<Image>();
    ring.sprite = "Ring";
    ring.color = Color(1.0f, 1.0f, 1.0f, 0.5f);
    GameObject& knob = makeUiElement(engine, stick, "Knob", {0.0f, 0.0f}, {90.0f, 90.0f});
    Image& k = knob.addComponent<Image>();
    k.sprite = "Knob";
    k.color = Color(1.0f, 1.0f, 1.0f, 0.8f);
    TouchStick& ts = stick.addComponent<TouchStick>();
    ts.handle = knob.getComponent<RectTransform>();
    h.stick = &stick;

    GameObject& fire = makeUiElement(engine, canvas, "Fire", {500.0f, -220.0f}, {150.0f, 150.0f});
    Image& f = fire.addComponent<Image>();
    f.sprite = "Knob";
    f.color = Color(0.9f, 0.3f, 0.2f, 0.8f);
    fire.addComponent<TouchButton>().key = 101;
    GameObject& fireText = makeUiElement(engine, fire, "Text", {0.0f, 0.0f}, {150.0f, 60.0f});
    addText(fireText, "FIRE", 30, Color::white());
    h.fire = &fire;
    return h;
}

// The object must have a RectTransform, as the result of getComponent is used without a check.
Rect screenRectOf(GameObject& obj) {
    return obj.getComponent<RectTransform>()->screenRect();
}

} // namespace engine::testing
