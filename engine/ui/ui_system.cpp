/*
 * Turns queued pointer input into hover, press, drag and click calls on scene objects, and keeps
 * the draw order, list layout and trigger overlaps current. A frame starts by placing canvases,
 * queueing scripted input and laying out lists, so that the hit tests that follow use fresh
 * rectangles. Each pointer remembers the objects found at its press until its release. Those
 * objects are held by Ref and looked up again between calls, because a handler may destroy them.
 * Hit tests read the cached draw order from its end, and changes to canvases or layouts mark that
 * cache dirty.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

#include <algorithm>

namespace engine {

namespace {

// A handler interface says nothing about being enabled, so the component must also be an active
// Behaviour to count. Null in gives null out.
template <class H> H* usableHandler(Component* c) {
    auto* h = dynamic_cast<H*>(c);
    if (!h)
        return nullptr;
    auto* b = dynamic_cast<Behaviour*>(c);
    return b && b->isActiveAndEnabled() ? h : nullptr;
}

template <class H> bool hasHandler(const GameObject& g) {
    for (const auto& c : g.components())
        if (usableHandler<H>(c.get()))
            return true;
    return false;
}

// Returns the nearest object at or above from. Different handler types can settle on different
// objects: a press on a row may find its click handler on the row and its drag handler on the list
// around it.
template <class H> GameObject* findHandlerObject(GameObject* from) {
    for (GameObject* g = from; g; g = g->parent())
        if (hasHandler<H>(*g))
            return g;
    return nullptr;
}

// Calls f on every usable handler of the object; stops when a callee destroys the object.
template <class H, class F> void sendTo(GameObject& g, F&& f) {
    // The count is read again on each turn, since a callee may add or remove components of the
    // object.
    Ref<GameObject> keep(&g);
    for (std::size_t i = 0; keep && i < g.components().size(); ++i)
        if (H* h = usableHandler<H>(g.components()[i].get()))
            f(*h);
}

// Unlike sendTo, this calls disabled behaviours too; only the object itself has to be active, and
// that is checked once before the first call.
template <class F> void sendToBehaviours(Collider2D& self, F&& f) {
    GameObject& g = self.gameObject();
    if (!g.activeInHierarchy())
        return;
    Ref<GameObject> keep(&g);
    for (std::size_t i = 0; keep && i < g.components().size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(g.components()[i].get()))
            f(*b);
}

bool hasArea(const Rect& r) {
    return r.max.x > r.min.x && r.max.y > r.min.y;
}

} // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    queue_.reserve(64);
    pointers_.reserve(8);
}

void UiSystem::keepCanvasesOnScreen() {
    for (std::size_t i = 0; i < canvases_.size(); ++i)
        canvases_[i]->keepOnScreen();
}

void UiSystem::beginFrame() {
    keepCanvasesOnScreen();
    // Must come before processPointerEvents, so that a scripted step queued here is dispatched in
    // this same frame.
    advanceScriptedDrags();
    layoutPass();
    processPointerEvents();
}

void UiSystem::fixedStep() {
    stepTriggers();
}

void UiSystem::afterLateUpdate() {
    // Scripts may have moved canvases or changed rows since beginFrame, so both are put right
    // again.
    keepCanvasesOnScreen();
    layoutPass();
}

void UiSystem::pointerDown(int pointerId, Vec2 position) {
    queue_.push_back({PointerInput::Down, pointerId, position});
}
void UiSystem::pointerMove(int pointerId, Vec2 position) {
    queue_.push_back({PointerInput::Move, pointerId, position});
}
void UiSystem::pointerUp(int pointerId, Vec2 position) {
    queue_.push_back({PointerInput::Up, pointerId, position});
}

// Tells the state after the events dispatched so far; a press still in the queue does not count.
// An unknown pointer is up.
bool UiSystem::pointerIsDown(int pointerId) const {
    for (const Pointer& p : pointers_)
        if (p.id == pointerId)
            return p.down;
    return false;
}

void UiSystem::processPointerEvents() {
    // A handler that calls this returns at once, and the outer loop takes its input. A nested pass
    // could add to pointers_ while dispatch holds a reference into it.
    if (dispatching_)
        return;
    dispatching_ = true;
    // Handlers may queue further input; it is dispatched in this pass, after what came first.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        // A copy, because a handler that queues input can make queue_ reallocate.
        const PointerInput in = queue_[i];
        dispatch(in);
    }
    queue_.clear();
    dispatching_ = false;
}

UiSystem::Pointer& UiSystem::pointer(int id) {
    for (Pointer& p : pointers_)
        if (p.id == id)
            return p;
    Pointer p;
    p.id = id;
    pointers_.push_back(p);
    return pointers_.back();
}

void UiSystem::dispatch(const PointerInput& in) {
    Pointer& p = pointer(in.id);
    PointerEventData e;
    e.pointerId = in.id;
    e.position = in.position;
    // Must be taken before the stored position is overwritten on the next line.
    e.delta = in.position - p.position;
    p.position = in.position;
    const std::optional<UiHit> hit = raycast(in.position);
    GameObject* h = hit ? hit->object : nullptr;
    e.hit = h;

    switch (in.type) {
    case PointerInput::Down: {
        // Hover comes before the press, so a finger, which may land without any move, enters an
        // element before pressing it.
        updateHover(p, h, e);
        p.down = true;
        p.dragging = false;
        p.pressPosition = in.position;
        e.pressPosition = in.position;
        GameObject* downObj = findHandlerObject<PointerDownHandler>(h);
        p.pressed = downObj;
        // The three targets are looked up separately and kept until the release, so moving off the
        // element does not change who gets the drag or the up call.
        p.clickable = findHandlerObject<PointerClickHandler>(h);
        p.dragged = findHandlerObject<DragHandler>(h);
        if (downObj)
            sendTo<PointerDownHandler>(*downObj, [&](PointerDownHandler& x) { x.onPointerDown(e); });
        break;
    }
    case PointerInput::Move: {
        // The mouse taking over hides the keyboard's focus.
        if (in.id == -1 && glm::length(e.delta) > 2.0f)
            focusShown_ = false;
        e.pressPosition = p.pressPosition;
        updateHover(p, h, e);
        if (!p.down)
            break;
        GameObject* d = p.dragged.get();
        if (!d)
            break;
        // Measured straight from the press point, not along the way travelled. With a threshold of
        // 10 and a press at (100, 100), (106, 107) is 9.2 away and does nothing, while (108, 107)
        // is 10.6 away and begins the drag.
        if (!p.dragging && glm::length(in.position - p.pressPosition) >= dragThreshold) {
            p.dragging = true;
            sendTo<BeginDragHandler>(*d, [&](BeginDragHandler& x) { x.onBeginDrag(e); });
        }
        // The move that begins a drag also delivers the first onDrag. The target is read again
        // because onBeginDrag may have destroyed it.
        if (p.dragging && (d = p.dragged.get()))
            sendTo<DragHandler>(*d, [&](DragHandler& x) { x.onDrag(e); });
        break;
    }
    case PointerInput::Up: {
        e.pressPosition = p.pressPosition;
        if (p.down) {
            p.down = false;
            // Saved and cleared before any callback, so handlers already see the pointer as up.
            // They run in the order up, click, end of drag.
            const bool dragged = p.dragging;
            p.dragging = false;
            if (GameObject* up = p.pressed.get())
                sendTo<PointerUpHandler>(*up, [&](PointerUpHandler& x) { x.onPointerUp(e); });
            // A click is a press and a release over the same clickable element without a drag.
            GameObject* clickNow = findHandlerObject<PointerClickHandler>(h);
            // Handler objects are compared, not the elements hit, so pressing a button's icon and
            // releasing on its label is still a click.
            if (!dragged && clickNow && clickNow == p.clickable.get())
                sendTo<PointerClickHandler>(*clickNow, [&](PointerClickHandler& x) { x.onPointerClick(e); });
            if (GameObject* d = p.dragged.get(); dragged && d)
                sendTo<EndDragHandler>(*d, [&](EndDragHandler& x) { x.onEndDrag(e); });
        }
        p.pressed = nullptr;
        p.clickable = nullptr;
        p.dragged = nullptr;
        // A finger (or a scripted pointer) leaves the screen when it is lifted; the mouse stays.
        updateHover(p, in.id == -1 ? h : nullptr, e);
        break;
    }
    }
}

// Sends exits upwards from the old element, then enters upwards from the new one, each stopping at
// a shared ancestor. Moving from a label in button A to button B of the same panel exits the label
// and A and enters B; the panel hears nothing.
void UiSystem::updateHover(Pointer& p, GameObject* hit, const PointerEventData& e) {
    GameObject* old = p.hovered.get();
    if (old == hit)
        return;
    p.hovered = hit;
    Ref<GameObject> keepHit(hit);
    for (GameObject* a = old; a; a = a->parent()) {
        if (hit && keepHit && hit->transform().isChildOf(a->transform()))
            break;
        sendTo<PointerExitHandler>(*a, [&](PointerExitHandler& x) { x.onPointerExit(e); });
    }
    // An exit handler destroyed the new element, so there is nothing left to enter.
    if (!keepHit)
        return;
    Ref<GameObject> keepOld(old);
    for (GameObject* b = hit; b; b = b->parent()) {
        if (keepOld && old->transform().isChildOf(b->transform()))
            break;
        sendTo<PointerEnterHandler>(*b, [&](PointerEnterHandler& x) { x.onPointerEnter(e); });
    }
}

GameObject* UiSystem::clickTargetOf(GameObject* element) {
    return findHandlerObject<PointerClickHandler>(element);
}

GameObject* UiSystem::dragTargetOf(GameObject* element) {
    return findHandlerObject<DragHandler>(element);
}

std::optional<UiHit> UiSystem::raycast(Vec2 position) {
    const std::vector<Graphic*>& ord = drawOrder();
    // Backwards through the draw order, so the first match is the one on top.
    for (std::size_t i = ord.size(); i-- > 0;) {
        Graphic* g = ord[i];
        if (!g->raycastTarget || !g->isActiveAndEnabled())
            continue;
        const Rect& r = g->screenRect();
        // A rectangle of no width or height is skipped even when the point lies on it.
        if (!hasArea(r) || !r.contains(position))
            continue;
        if (!FadeGroup::blocksRaycastsAt(g->gameObject()))
            continue;
        return UiHit{&g->gameObject(), g};
    }
    return std::nullopt;
}

const std::vector<Graphic*>& UiSystem::drawOrder() {
    // The returned reference is to the cache itself, so a later call that rebuilds it changes what
    // the caller holds. Loops that can trigger a rebuild should work on a copy.
    if (orderDirty_ || orderFrame_ != engine_.time().frameCount)
        rebuildOrder();
    return order_;
}

void UiSystem::rebuildOrder() {
    order_.clear();
    // Stable, so canvases with equal sortingOrder keep their relative order and do not swap places
    // between rebuilds.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases_)
        if (c->isActiveAndEnabled())
            collect(c->gameObject(), true);
    orderDirty_ = false;
    orderFrame_ = engine_.time().frameCount;
}

// Adds an object before its children, which puts children on top, and later siblings over earlier
// ones. An inactive object cuts off its whole subtree, while a disabled graphic leaves out just
// itself.
void UiSystem::collect(GameObject& obj, bool root) {
    if (!obj.activeSelf())
        return;
    for (const auto& c : obj.components()) {
        // A nested canvas is visited as a canvas of its own.
        if (!root && dynamic_cast<const Canvas*>(c.get()))
            return;
    }
    for (const auto& c : obj.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled())
            order_.push_back(g);
    for (const auto& child : obj.children())
        collect(*child, false);
}

int UiSystem::startScriptedDrag(Vec2 from, Vec2 to, float seconds) {
    const int id = nextDragId_++;
    // Scripted pointers are numbered from 1001, which keeps them apart from the mouse's -1.
    // Negative durations become 0.
    drags_.push_back({id, 1000 + id, from, to, std::max(0.0f, seconds), 0.0f, 0});
    return id;
}

bool UiSystem::scriptedDragDone(int id) const {
    for (const ScriptedDrag& d : drags_)
        if (d.id == id)
            return d.stage >= 3;
    // Finished drags are erased at the next advance, so an id that is not found counts as done.
    return true;
}

// One step per drag and frame. A drag of 0.1 seconds at 0.04 per frame presses in the first, moves
// to 40, 80 and 100 percent in the next three and releases in the fifth.
void UiSystem::advanceScriptedDrags() {
    drags_.erase(
        std::remove_if(drags_.begin(), drags_.end(), [](const ScriptedDrag& d) { return d.stage >= 3; }),
        drags_.end());
    const float dt = engine_.time().unscaledDeltaTime;
    for (ScriptedDrag& d : drags_) {
        switch (d.stage) {
        case 0:
            pointerDown(d.pointerId, d.from);
            d.stage = 1;
            break;
        case 1: {
            d.elapsed += dt;
            // A duration of 0 jumps to the end in a single move, without dividing by it.
            const float t = d.seconds > 0.0f ? std::min(1.0f, d.elapsed / d.seconds) : 1.0f;
            pointerMove(d.pointerId, d.from + (d.to - d.from) * t);
            if (t >= 1.0f)
                d.stage = 2;
            break;
        }
        case 2:
            pointerUp(d.pointerId, d.to);
            d.stage = 3;
            break;
        default:
            break;
        }
    }
}

void UiSystem::layoutPass() {
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        VerticalLayoutGroup* l = layouts_[i];
        if (l->isActiveAndEnabled() && l->layoutIfChanged())
            orderDirty_ = true;
    }
}

// Compares each pair of shapes and reports changes since the last step. Shapes that touch for two
// steps and then part give an enter, nothing, and an exit.
void UiSystem::stepTriggers() {
    const std::size_t n = colliders_.size();
    colliderRects_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        colliderRects_[i] = colliders_[i]->screenRect();
    for (Overlap& o : overlaps_)
        o.seen = false;
    // Entries below this index come from earlier steps; those appended after it are new and get
    // the enter calls.
    const std::size_t known = overlaps_.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            Collider2D* a = colliders_[i];
            Collider2D* b = colliders_[j];
            if (!a->isTrigger && !b->isTrigger)
                continue;
            if (!colliderRects_[i].overlaps(colliderRects_[j]))
                continue;
            bool found = false;
            for (std::size_t k = 0; k < known && !found; ++k) {
                Overlap& o = overlaps_[k];
                // A pair matches either way round, as registering again can swap the two. Both
                // Refs must be live, or a new shape at a destroyed one's address would pass for
                // the old pair.
                if (((o.ida == a && o.idb == b) || (o.ida == b && o.idb == a)) && o.a && o.b) {
                    o.seen = true;
                    found = true;
                }
            }
            if (!found)
                overlaps_.push_back({a, b, a, b, true});
        }
    }
    // Exits first, then enters, each in a stable order; callbacks may switch shapes on and
    // off, which the next step sees.
    for (std::size_t k = 0; k < known; ++k) {
        const Overlap o = overlaps_[k];
        // A pair that lost a shape to destruction is dropped without exit calls.
        if (o.seen || !o.a || !o.b)
            continue;
        sendToBehaviours(*o.a.get(), [&](Behaviour& x) {
            // Looked up again for each behaviour, since an earlier callback may have destroyed the
            // other shape.
            if (Collider2D* other = o.b.get())
                x.onTriggerExit2D(*other);
        });
        if (Collider2D* b = o.b.get())
            sendToBehaviours(*b, [&](Behaviour& x) {
                if (Collider2D* other = o.a.get())
                    x.onTriggerExit2D(*other);
            });
    }
    for (std::size_t k = known; k < overlaps_.size(); ++k) {
        const Overlap o = overlaps_[k];
        if (Collider2D* a = o.a.get())
            sendToBehaviours(*a, [&](Behaviour& x) {
                if (Collider2D* other = o.b.get())
                    x.onTriggerEnter2D(*other);
            });
        if (Collider2D* b = o.b.get())
            sendToBehaviours(*b, [&](Behaviour& x) {
                if (Collider2D* other = o.a.get())
                    x.onTriggerEnter2D(*other);
            });
    }
    // What stays is the set of pairs overlapping now, which the next step compares against.
    overlaps_.erase(
        std::remove_if(overlaps_.begin(), overlaps_.end(), [](const Overlap& o) { return !o.seen; }),
        overlaps_.end());
}

void UiSystem::addCanvas(Canvas* c) {
    // Registering twice keeps one entry; a duplicate would put its elements in the draw order
    // twice.
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end())
        canvases_.push_back(c);
    orderDirty_ = true;
}

void UiSystem::removeCanvas(Canvas* c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
    orderDirty_ = true;
}

void UiSystem::addCollider(Collider2D* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end())
        colliders_.push_back(c);
}

// Leaves overlaps_ alone: the next step finds the shape's pairs unseen and sends their exits,
// provided both shapes still exist.
void UiSystem::removeCollider(Collider2D* c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
}

void UiSystem::addLayout(VerticalLayoutGroup* l) {
    if (std::find(layouts_.begin(), layouts_.end(), l) == layouts_.end())
        layouts_.push_back(l);
}

void UiSystem::removeLayout(VerticalLayoutGroup* l) {
    layouts_.erase(std::remove(layouts_.begin(), layouts_.end(), l), layouts_.end());
}

} // namespace engine
