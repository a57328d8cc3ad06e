/*
 * Adds delivery payouts to the "cash" preference and shows each as a chain of tweens, where the
 * completion of one step starts the next: play, MoveToAccordingPos, then two branches side by
 * side. The cash branch ends in scaleCash and SetCash; the respect branch goes through
 * punchRequest to resetAllThing, which closes the sequence. animating_ stays true from play to
 * resetAllThing, and payouts arriving in between wait in waiting_. A step that finds its widget
 * missing must still lead to resetAllThing, or the queue would stop moving.
 */
#include "game/business/profit_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/progess_controller.h"
#include "game/framework/ui_manager.h"
#include "game/services/ads.h"

namespace game {

using engine::Prefs;
using engine::Ref;
using engine::Vec3;
namespace tween = engine::tween;

namespace {

engine::GameObject* objectOf(engine::Text* label) {
    return label ? &label->gameObject() : nullptr;
}

engine::Text* levelLabel() {
    UIManager* hud = UIManager::Instance();
    return hud ? hud->ProgressSliderInsideTxt.get() : nullptr;
}

} // namespace

// Records where the three payout widgets rest, before a payout has moved them; resetAllThing puts
// them back there.
void ProfitController::awake() {
    if (profitUi.respectIncreased)
        TempRespectPosition = profitUi.respectIncreased->transform().position();
    if (profitUi.CashText)
        TempCashPos = profitUi.CashText->transform().position();
    if (profitUi.RespectTxt)
        TempResPos = profitUi.RespectTxt->transform().position();
    progress = gameObject().getComponent<ProgessController>();
    // The starting 200 is written only when the key is absent, so a player who has spent down to 0
    // keeps 0.
    if (!Prefs::hasKey("cash"))
        Prefs::setInt("cash", 200);
}

void ProfitController::start() {
    SetCash();
}

void ProfitController::SetCash() {
    const std::string value = std::to_string(Prefs::getInt("cash"));
    for (const Ref<engine::Text>& label : cash) {
        if (!label)
            continue;
        // A typing tween still running from an earlier call would go on writing its older figure,
        // so it is stopped before the text is compared.
        tween::killTweensOf(*label);
        // The new figure types over an old one of as many digits, so the cash does not blank
        // after a purchase; a figure of another length types in from empty.
        if (label->text == value)
            continue;
        if (label->text.size() != value.size())
            label->text.clear();
        tween::text(*label, value, 0.5f, true);
    }
}

void ProfitController::OnSuccessfulDelivery() {
    int amount = 0;
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        amount = generator->totalProfitAmount;
    // A payout that comes while another one is on screen is paid now and shown after it, so
    // that neither the figures nor the bar steps of the two get mixed up.
    if (animating_) {
        // With 200 in cash, a delivery of 8 stores 208 and starts its animation; one of 12 during
        // it stores 220 here and queues 12, which is later shown without being paid again.
        Prefs::setInt("cash", Prefs::getInt("cash") + amount);
        waiting_.push_back(amount);
        return;
    }
    play(amount, false);
}

// Starts the display of one payout. alreadyPaid tells SetStatuses that the amount is in the stored
// cash, as it is for those taken from waiting_.
void ProfitController::play(int amount, bool alreadyPaid) {
    animating_ = true;
    shownAmount_ = amount;
    shownPaid_ = alreadyPaid;
    if (profitUi.Panel)
        profitUi.Panel->gameObject().setActive(true);
    setShown(objectOf(profitUi.CashText.get()), true);
    setShown(profitUi.respectIncreased, true);
    setShown(objectOf(profitUi.RespectTxt.get()), true);
    // Pays before the tweens start, so the cash is stored even when the animation is cut short.
    SetStatuses();
    if (engine::FadeGroup* panel = profitUi.Panel.get()) {
        panel->alpha = 0.0f;
        tween::fade(*panel, 1.0f, 0.7f);
    }
    const Vec3 up(0.0f, 100.0f, 0.0f);
    if (profitUi.respectIncreased)
        tween::moveBy(profitUi.respectIncreased->transform(), up, 2.0f);
    if (profitUi.RespectTxt)
        tween::moveBy(profitUi.RespectTxt->transform(), up, 2.0f);
    if (profitUi.CashText) {
        Ref<ProfitController> self = this;
        // Of the three rises, which take 2 seconds each, only this one carries the chain on. self
        // is tested on completion because the controller may be gone by then.
        tween::moveBy(profitUi.CashText->transform(), up, 2.0f).onComplete([self] {
            if (self)
                self->MoveToAccordingPos();
        });
    } else {
        logMissing(*this, "profitUi.CashText", "the payout is not shown");
        // No tween would call back here, so animating_ would stay true and later payouts would
        // only queue; the sequence is closed at once.
        resetAllThing();
    }
}

void ProfitController::SetStatuses() {
    // The figure carries its sign and currency: "+$8".
    setLabel(profitUi.CashText.get(), "+$" + std::to_string(shownAmount_));
    setLabel(profitUi.RespectTxt.get(), "25");
    // The flag lets each payout be paid once: calling SetStatuses again only rewrites the labels.
    if (!shownPaid_) {
        Prefs::setInt("cash", Prefs::getInt("cash") + shownAmount_);
        shownPaid_ = true;
    }
}

// Starts three flights at once: the badge leaves upwards and is hidden, the cash figure goes to
// RealCash and the respect figure to the level label. Only the respect flight leads on to
// resetAllThing.
void ProfitController::MoveToAccordingPos() {
    engine::Text* level = levelLabel();
    respectslider = level ? &level->transform() : nullptr;
    Ref<ProfitController> self = this;
    if (engine::GameObject* badge = profitUi.respectIncreased.get()) {
        Ref<engine::GameObject> badgeRef = badge;
        tween::moveBy(badge->transform(), Vec3(0.0f, 1000.0f, 0.0f), 0.5f).onComplete([badgeRef] {
            if (badgeRef)
                badgeRef->setActive(false);
        });
    }
    if (engine::Text* figure = profitUi.CashText.get()) {
        const Vec3 to = profitUi.RealCash ? profitUi.RealCash->position() : figure->transform().position();
        tween::move(figure->transform(), to, 0.5f).onComplete([self] {
            if (self)
                self->scaleCash();
        });
    }
    if (engine::Text* respect = profitUi.RespectTxt.get()) {
        const Vec3 to = respectslider ? respectslider->position() : respect->transform().position();
        tween::move(respect->transform(), to, 0.7f).onComplete([self] {
            if (self)
                self->punchRequest();
        });
    } else {
        punchRequest();
    }
}

void ProfitController::scaleCash() {
    setShown(objectOf(profitUi.CashText.get()), false);
    if (!profitUi.RealCash) {
        SetCash();
        return;
    }
    Ref<ProfitController> self = this;
    // Two Yoyo loops of 0.2 s grow the display to 1.5 and bring it back. With all widgets present
    // this branch takes 0.5 + 0.4 = 0.9 s and the respect branch 0.7 + 0.4 = 1.1 s, so SetCash
    // comes before resetAllThing.
    tween::scale(*profitUi.RealCash, 1.5f, 0.2f).setLoops(2, engine::LoopType::Yoyo).onComplete([self] {
        if (self)
            self->SetCash();
    });
}

void ProfitController::punchRequest() {
    setShown(objectOf(profitUi.RespectTxt.get()), false);
    engine::Text* level = levelLabel();
    if (!level) {
        resetAllThing();
        return;
    }
    Ref<ProfitController> self = this;
    tween::scale(level->transform(), 1.5f, 0.2f).setLoops(2, engine::LoopType::Yoyo).onComplete([self] {
        if (self)
            self->resetAllThing();
    });
}

// Runs at the end of each payout shown, so the bar takes one step for each, queued ones included.
void ProfitController::resetAllThing() {
    if (progress)
        progress->UpdateProgress();
    else
        logMissing(*this, "progress (a ProgessController on the same object)",
                   "the dealer-level bar stays still");
    // The rises are offsets from the current position, so the next payout would start where the
    // last one ended if the widgets were not put back before play.
    if (profitUi.respectIncreased)
        profitUi.respectIncreased->transform().setPosition(TempRespectPosition);
    if (profitUi.CashText)
        profitUi.CashText->transform().setPosition(TempCashPos);
    if (profitUi.RespectTxt)
        profitUi.RespectTxt->transform().setPosition(TempResPos);
    animating_ = false;
    if (!waiting_.empty()) {
        const int next = waiting_.front();
        waiting_.pop_front();
        play(next, true);
        return;
    }
    // The payout line has shown its figures: it leaves the banner slot until the next one.
    if (engine::FadeGroup* panel = profitUi.Panel.get())
        panel->gameObject().setActive(false);
}

// Adds 20 straight to the stored cash, with no payout animation and no wait for one that is
// running.
void ProfitController::FreeCash() {
    // The cash is given whether or not an advert could be shown.
    if (engine::Engine::hasCurrent())
        Ads::instance().showInterstitial();
    Prefs::setInt("cash", Prefs::getInt("cash") + 20);
    SetCash();
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(ProfitController) {
    reflect::Record<ProfitUI>("ProfitUI")
        .field("Panel", &ProfitUI::Panel)
        .field("respectIncreased", &ProfitUI::respectIncreased)
        .field("CashText", &ProfitUI::CashText)
        .field("RespectTxt", &ProfitUI::RespectTxt)
        .field("RealCash", &ProfitUI::RealCash);
    reflect::Class<ProfitController>("ProfitController")
        .base<engine::Behaviour>()
        .field("cash", &ProfitController::cash)
        .field("profitUi", &ProfitController::profitUi)
        .field("TempRespectPosition", &ProfitController::TempRespectPosition)
        .field("TempCashPos", &ProfitController::TempCashPos)
        .field("TempResPos", &ProfitController::TempResPos)
        .field("progress", &ProfitController::progress)
        .field("respectslider", &ProfitController::respectslider)
        .op("SetCash", &ProfitController::SetCash)
        .op("OnSuccessfulDelivery", &ProfitController::OnSuccessfulDelivery)
        .op("SetStatuses", &ProfitController::SetStatuses)
        .op("MoveToAccordingPos", &ProfitController::MoveToAccordingPos)
        .op("scaleCash", &ProfitController::scaleCash)
        .op("punchRequest", &ProfitController::punchRequest)
        .op("resetAllThing", &ProfitController::resetAllThing)
        .op("FreeCash", &ProfitController::FreeCash);
}

} // namespace game
