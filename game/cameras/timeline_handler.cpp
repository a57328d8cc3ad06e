/*
 * Moves a character in and out of cut-scene control. IsTimeLine() swaps the animation set-up and
 * the model's parent, and lateUpdate() keeps the character on its detached model in between. Both
 * leave the hierarchy alone when the model is the handler's own object.
 */
#include "game/cameras/timeline_handler.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/ik/grounder_ik.h"
#include "engine/reflect/reflect.h"
#include "game/cameras/timeline_manager.h"
#include "game/framework/qv_methods.h"

namespace game {

using namespace engine;

// Compares the objects, not the animators. It is also false when there is no model, so callers
// test for that case themselves.
bool TimelineHandler::modelIsSelf() const {
    const Animator* model = m_Character.get();
    return model && &model->gameObject() == &gameObject();
}

void TimelineHandler::Init() {
    m_Animator = gameObject().getComponent<Animator>();
    // The controller has to be saved while it is still in place: IsTimeLine(true) sets it to null,
    // and an Init() after that would save the null.
    saved_ = m_Animator ? m_Animator->controller.ptr : nullptr;
    m_Grounder = gameObject().getComponent<GrounderIK>();
    m_TimelineManager = TimelineManager::Instance();
    isInit = true;
}

void TimelineHandler::IsTimeLine(bool timeline) {
    // A handler that nobody initialised sets itself up on its first switch, before its controller
    // is cleared.
    if (!isInit)
        Init();
    inTimeline_ = timeline;
    if (Animator* own = m_Animator.get(); own && !modelIsSelf())
        own->setController(timeline ? nullptr : saved_);
    // With a model set, its grounder replaces the one found by Init(), and becomes null if the
    // model has none.
    if (Animator* model = m_Character.get())
        m_Grounder = model->gameObject().getComponent<GrounderIK>();
    if (GrounderIK* g = m_Grounder.get())
        g->setEnabled(!timeline);
    Animator* model = m_Character.get();
    if (!model || modelIsSelf())
        return;
    GameObject& m = model->gameObject();
    if (timeline && m.transform().parent()) {
        m.setParent(nullptr, true);
        return;
    }
    // The model comes back under the character where it stands: the character followed it
    // during the cut-scene, so nothing jumps.
    gameObject().setActive(false);
    m.setParent(&gameObject(), true);
    // The character is inactive while the model changes parent and ends active, whatever its state
    // was before.
    gameObject().setActive(true);
}

void TimelineHandler::lateUpdate() {
    if (!inTimeline_)
        return;
    Animator* model = m_Character.get();
    // A model that is still a direct child is skipped: moving the parent onto its child would
    // carry the child along with it.
    if (!model || modelIsSelf() || model->transform().parent() == &transform())
        return;
    Qv::QvMethods::Align(&transform(), &model->transform());
}

KARVOSSA_REFLECT(TimelineHandler) {
    reflect::Class<TimelineHandler>("TimelineHandler")
        .base<Behaviour>()
        .field("m_Character", &TimelineHandler::m_Character)
        .field("m_Animator", &TimelineHandler::m_Animator)
        .field("m_Grounder", &TimelineHandler::m_Grounder)
        .field("m_TimelineManager", &TimelineHandler::m_TimelineManager)
        .field("isInit", &TimelineHandler::isInit)
        .property("inTimeline", &TimelineHandler::inTimeline)
        .op("Init", &TimelineHandler::Init)
        .op("IsTimeLine", &TimelineHandler::IsTimeLine);
}

} // namespace game
