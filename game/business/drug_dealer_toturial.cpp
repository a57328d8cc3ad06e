/*
 * Steps through the tutorial pages one request at a time: a request hides the page last chosen,
 * waits, then shows the next one and counts it. The static entry reaches the published instance
 * and does nothing when there is none. Only completion is stored in the preferences, so a run
 * broken off midway begins again from the authored count when the scene is loaded anew.
 */
#include "game/business/drug_dealer_toturial.h"

#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"

namespace game {

using engine::Prefs;

engine::Ref<DrugDealerToturial> DrugDealerToturial::s_instance;

DrugDealerToturial* DrugDealerToturial::instance() {
    return s_instance.get();
}

void DrugDealerToturial::awake() {
    if (!s_instance)
        s_instance = this;
}

void DrugDealerToturial::request(float waitTime) {
    if (DrugDealerToturial* tutorial = instance())
        tutorial->ShowToturial(waitTime);
}

void DrugDealerToturial::ShowToturial(float waitTime) {
    startRoutine(IEnumshowToturial(waitTime));
}

engine::Routine DrugDealerToturial::IEnumshowToturial(float waitTime) {
    // Hidden ahead of the completion check, so a request that comes after the last page still
    // closes it.
    if (Previous)
        Previous->setActive(false);
    if (Prefs::getInt("IsFirstTimeDrug") == 1)
        co_return;
    if (Toturials.empty()) {
        logMissing(*this, "Toturials", "the tutorial has no page to show");
        co_return;
    }
    // Two requests that wait at once pick the same page and both count it; the page number
    // is kept inside the list all the same.
    const std::size_t page = static_cast<std::size_t>(count) < Toturials.size()
                                 ? static_cast<std::size_t>(count)
                                 : Toturials.size() - 1;
    Previous = Toturials[page];
    co_await engine::waitSeconds(waitTime);
    setShown(Previous, true);
    ++count;
    // With three pages, the request that finds count at 2 shows the last one and raises count to
    // 3, which stores the flag and brings up the phone button.
    if (count >= static_cast<int>(Toturials.size())) {
        Prefs::setInt("IsFirstTimeDrug", 1);
        if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
            setShown(generator->UI.MobileBtn, true);
    }
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugDealerToturial) {
    reflect::Class<DrugDealerToturial>("DrugDealerToturial")
        .base<engine::Behaviour>()
        .field("Toturials", &DrugDealerToturial::Toturials)
        .field("Previous", &DrugDealerToturial::Previous)
        .field("count", &DrugDealerToturial::count)
        .op("ShowToturial", &DrugDealerToturial::ShowToturial);
}

} // namespace game
