/*
 * Builds interface objects inside a TestWorld: makeCanvas gives a root carrying a RectTransform
 * and a Canvas, and makeElement hangs sized, positioned children under that root or under another
 * element.
 */
#include "tests/support/ui_support.h"

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine::testing {

GameObject& makeCanvas(TestWorld& w, const std::string& name) {
    GameObject& g = w.create(name);
    g.addComponent<RectTransform>();
    g.addComponent<Canvas>();
    return g;
}

GameObject& makeElement(TestWorld& w, GameObject& parent, const std::string& name, Vec2 anchored, Vec2 size) {
    GameObject& g = w.create(name, &parent);
    auto& rt = g.addComponent<RectTransform>();
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(anchored);
    return g;
}

} // namespace engine::testing
