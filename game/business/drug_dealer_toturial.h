// The first-run tutorial of the dealer mode, a sequence of authored pages stepped through as the
// business reaches its points (the first mail refresh, opening a mail, collecting at the
// supplier, meeting a customer).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <vector>

namespace game {

class DrugDealerToturial : public engine::Behaviour {
public:
    // The first one created keeps the place.
    static DrugDealerToturial* instance();

    std::vector<engine::Ref<engine::GameObject>> Toturials;
    engine::Ref<engine::GameObject> Previous;
    int count = 0;

    void awake() override;

    engine::Routine IEnumshowToturial(float waitTime);
    void ShowToturial(float waitTime);

    // A step requested by another part of the business, on the published tutorial if any.
    static void request(float waitTime);

private:
    static engine::Ref<DrugDealerToturial> s_instance;
};

} // namespace game
