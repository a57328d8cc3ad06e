/*
 * Carries an element from the finger to a drop zone or back home. UIDrag moves the element with
 * the pointer and starts a glide to DefaultPos on release, while a Dropper that is touched takes
 * the element and moves it onto itself. The two sides meet in two flags: IsReached, set by the
 * zone, turns the drag handlers off, and returningHome_, set by the glide, makes zones ignore the
 * element.
 */
#include "game/business/drag_drop.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/graphic.h"

namespace game {

using engine::PointerEventData;
using engine::Vec3;

// The pointer's x and y become the position as they are, and z is set to 0: a pointer at (120, 80)
// puts the element at (120, 80, 0). The glide home brings back the z kept in DefaultPos.
void Idrag::followPointer(const PointerEventData& e) {
    transform().setPosition(Vec3(e.position.x, e.position.y, 0.0f));
}

void Idrag::OnBeginDrag(const PointerEventData& e) {
    followPointer(e);
}

void Idrag::OnDrag(const PointerEventData& e) {
    followPointer(e);
}

void Idrag::OnEndDrag(const PointerEventData&) {}

Vec3 Idrag::ReturnDefaultPosition() {
    return Vec3(0.0f);
}

Dropper* Idrag::ReturnDropper() {
    return nullptr;
}

// Home is wherever the element stands at this moment, so it must already be in its final place
// when start() runs.
void UIDrag::start() {
    DefaultPos = transform().position();
}

void UIDrag::OnBeginDrag(const PointerEventData& e) {
    if (IsReached)
        return;
    // Caught again on its way home: the finger has it now.
    engine::tween::killTweensOf(transform());
    // Cleared by hand because a glide stopped halfway cannot be relied on to reach the callback
    // that clears it. Left set, the flag would make every zone refuse the element.
    returningHome_ = false;
    followPointer(e);
}

void UIDrag::OnDrag(const PointerEventData& e) {
    if (!IsReached)
        followPointer(e);
}

void UIDrag::OnEndDrag(const PointerEventData&) {
    // A taken element is already moving to its zone, and a glide home started now would pull it
    // away again.
    if (IsReached)
        return;
    // The glide's callbacks can run after the row is destroyed, so they hold a reference they can
    // test instead of a bare this.
    engine::Ref<UIDrag> self = this;
    engine::tween::move(transform(), DefaultPos, 0.5f)
        .setEase(engine::Ease::Linear)
        .onUpdate([self] {
            if (self)
                self->returningHome_ = true;
        })
        .onComplete([self] {
            if (self)
                self->returningHome_ = false;
        });
}

Vec3 UIDrag::ReturnDefaultPosition() {
    return DefaultPos;
}

Dropper* UIDrag::ReturnDropper() {
    return dropper.get();
}

void Dropper::take(Idrag& element) {
    DragItem = &element;
    // Set before the move starts, so that drag events arriving while the element settles no longer
    // shift it.
    element.IsReached = true;
    // A zone destroyed while the element is settling raises nothing.
    engine::Ref<Dropper> self = this;
    engine::tween::move(element.transform(), transform().position(), 0.3f).onComplete([self] {
        if (self)
            self->OnDrop.invoke();
    });
}

void Dropper::onTriggerEnter2D(engine::Collider2D& other) {
    if (DragItem)
        return;
    Idrag* element = other.gameObject().getComponent<Idrag>();
    // Shapes without a draggable element also raise this trigger and are passed over.
    if (!element || element->returningHome())
        return;
    take(*element);
}

void CollectDrugItem::onTriggerEnter2D(engine::Collider2D& other) {
    if (DragItem)
        return;
    Idrag* element = other.gameObject().getComponent<Idrag>();
    if (!element || element->returningHome())
        return;
    // The test compares zone objects, not names or goods, so two zones for the same goods still
    // tell their elements apart.
    if (element->ReturnDropper() != this) {
        DragItem = nullptr;
        return;
    }
    take(*element);
}

void IpointerEnter::onPointerEnter(const PointerEventData&) {
    engine::Log::info(gameObject().name);
}

namespace reflect = engine::reflect;

// One block registers all the types of the hand-over, with Idrag and Dropper ahead of the classes
// that name them as base.
KARVOSSA_REFLECT(bagItems) {
    reflect::Class<bagItems>("bagItems")
        .base<engine::Behaviour>()
        .field("ItemImage", &bagItems::ItemImage)
        .field("ItemName", &bagItems::ItemName)
        .field("ItemQuantity", &bagItems::ItemQuantity)
        .field("order", &bagItems::order);
    reflect::Class<Idrag>("Idrag").base<engine::Behaviour>().field("IsReached", &Idrag::IsReached);
    reflect::Class<UIDrag>("UIDrag")
        .base<Idrag>()
        .field("dropper", &UIDrag::dropper)
        .field("DefaultPos", &UIDrag::DefaultPos);
    reflect::Class<Dropper>("Dropper")
        .base<engine::Behaviour>()
        .field("DragItem", &Dropper::DragItem)
        .field("OnDrop", &Dropper::OnDrop);
    reflect::Class<CollectDrugItem>("CollectDrugItem").base<Dropper>();
    reflect::Class<IpointerEnter>("IpointerEnter").base<engine::Behaviour>();
}

} // namespace game
