// The interface's event system and housekeeping, one per engine:
// - hit-testing: the topmost element (canvas sortingOrder, then hierarchy order, later on
//   top) whose Graphic takes touches, contains the point and is not under a fade group that
//   lets touches through;
// - pointer events from raw pointer input (mouse, touches, scripted pointers), queued by the
//   platform between frames and dispatched at the start of the next frame, in order;
// - list layout before the frame's pointers and after the frame's late updates;
// - the 2D trigger shapes, compared on every physics step;
// - the menu focus for keyboards and gamepads: one selected control (a button or a slider)
//   among those a player can reach now (interactable, drawn, and the element a touch at its
//   centre would reach, so a control under an open panel is out of reach), moved to the
//   nearest one in a direction, pressed by submit; a slider takes left and right as steps of
//   its value. Cancel presses the back button of the topmost open panel (CancelTarget). The
//   focus shows (focusShown) from the first move until the mouse moves the pointer.
// Screen positions are pixels with the origin at the bottom-left corner, +Y up.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class Canvas;
class Collider2D;
class Graphic;
class VerticalLayoutGroup;

struct UiHit {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;
};

class UiSystem final : public Subsystem {
public:
    explicit UiSystem(Engine& engine);
    int order() const override { return -50; }
    void beginFrame() override;
    void fixedStep() override;
    void afterLateUpdate() override;

    // Pixels a pressed pointer must travel before a drag begins.
    float dragThreshold = 10.0f;

    // Raw pointer input, queued and dispatched in order by processPointerEvents (which the
    // start of every frame runs).
    void pointerDown(int pointerId, Vec2 position);
    void pointerMove(int pointerId, Vec2 position);
    void pointerUp(int pointerId, Vec2 position);
    void processPointerEvents();
    bool pointerIsDown(int pointerId) const;

    // The topmost element that blocks touches at a screen position.
    std::optional<UiHit> raycast(Vec2 position);
    // The object a click on this element goes to (itself or the nearest parent with an
    // active click handler), or null.
    static GameObject* clickTargetOf(GameObject* element);
    // The object a drag that starts on this element goes to (itself or the nearest parent
    // with an active drag handler), or null.
    static GameObject* dragTargetOf(GameObject* element);

    // A drag by a scripted pointer: pressed at `from` in the next frame's start, moved
    // linearly to `to` over `seconds` of real time, one move per frame, released there the
    // frame after. Returns an id for scriptedDragDone.
    int startScriptedDrag(Vec2 from, Vec2 to, float seconds);
    bool scriptedDragDone(int id) const;

    // The menu focus. navigate() with no reachable selection picks the control nearest the
    // top-left of the screen and only shows it.
    void navigate(Vec2 direction);
    void submit();
    void cancel();
    GameObject* selected();
    void select(GameObject* control);
    bool focusShown() const { return focusShown_; }
    // The reachable controls, in draw order.
    std::vector<GameObject*> reachableControls();

    // Lays out every list whose rows changed.
    void layoutPass();
    // Screen-space canvases moved by their parents go back on the screen.
    void keepCanvasesOnScreen();

    // Registration by the components themselves.
    void addCanvas(Canvas* c);
    void removeCanvas(Canvas* c);
    void addCollider(Collider2D* c);
    void removeCollider(Collider2D* c);
    void addLayout(VerticalLayoutGroup* l);
    void removeLayout(VerticalLayoutGroup* l);
    void markOrderDirty() { orderDirty_ = true; }

    // Elements in hit-test order (back to front), rebuilt once per frame or when marked.
    const std::vector<Graphic*>& drawOrder();

private:
    struct PointerInput {
        enum Type : std::uint8_t { Down, Move, Up } type;
        int id;
        Vec2 position;
    };
    struct Pointer {
        int id = 0;
        Vec2 position{0.0f};
        Vec2 pressPosition{0.0f};
        bool down = false;
        bool dragging = false;
        Ref<GameObject> hovered;
        Ref<GameObject> pressed;   // object of the down handler
        Ref<GameObject> clickable; // object of the click handler at the press
        Ref<GameObject> dragged;   // object of the drag handler
    };
    struct Overlap {
        Ref<Collider2D> a, b;
        const Collider2D* ida;
        const Collider2D* idb;
        bool seen;
    };
    struct ScriptedDrag {
        int id;
        int pointerId;
        Vec2 from, to;
        float seconds;
        float elapsed;
        int stage; // 0 press next, 1 moving, 2 release next, 3 done
    };

    Pointer& pointer(int id);
    void dispatch(const PointerInput& in);
    void updateHover(Pointer& p, GameObject* hit, const PointerEventData& e);
    void rebuildOrder();
    void collect(GameObject& obj, bool root);
    void advanceScriptedDrags();
    void stepTriggers();

    Engine& engine_;
    std::vector<PointerInput> queue_;
    std::vector<Pointer> pointers_;
    std::vector<Canvas*> canvases_;
    std::vector<Collider2D*> colliders_;
    std::vector<VerticalLayoutGroup*> layouts_;
    std::vector<Graphic*> order_;
    std::vector<Overlap> overlaps_;
    std::vector<Rect> colliderRects_;
    std::vector<ScriptedDrag> drags_;
    int nextDragId_ = 1;
    bool orderDirty_ = true;
    std::uint64_t orderFrame_ = ~0ull;
    bool dispatching_ = false;
    Ref<GameObject> selected_;
    bool focusShown_ = false;
};

} // namespace engine
