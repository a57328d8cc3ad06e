// The payout of a delivery: added to the stored cash at once, then shown as a figure that rises,
// flies to the HUD's cash display and a respect figure that flies to the dealer-level label,
// after which the level bar advances. Also keeps every cash label current and gives free cash
// for a shown advert. Its small record, the ProfitUI widgets, lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <deque>
#include <vector>

namespace engine {
class FadeGroup;
class Text;
class Transform;
} // namespace engine

namespace game {

class ProgessController;

struct ProfitUI {
    engine::Ref<engine::FadeGroup> Panel;
    engine::Ref<engine::GameObject> respectIncreased;
    engine::Ref<engine::Text> CashText;
    engine::Ref<engine::Text> RespectTxt;
    engine::Ref<engine::Transform> RealCash;
};

class ProfitController : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Text>> cash;
    ProfitUI profitUi;
    engine::Vec3 TempRespectPosition{0.0f};
    engine::Vec3 TempCashPos{0.0f};
    engine::Vec3 TempResPos{0.0f};
    engine::Ref<ProgessController> progress;
    engine::Ref<engine::Transform> respectslider;

    void awake() override;
    void start() override;

    void SetCash();
    void OnSuccessfulDelivery();
    void SetStatuses();
    void MoveToAccordingPos();
    void scaleCash();
    void punchRequest();
    void resetAllThing();
    void FreeCash();

    // A payout animation is on screen (further payouts wait their turn).
    bool animating() const { return animating_; }

private:
    void play(int amount, bool alreadyPaid);

    bool animating_ = false;
    int shownAmount_ = 0;
    bool shownPaid_ = false;
    // Payouts of deliveries made while an animation ran: already in "cash", shown in turn.
    std::deque<int> waiting_;
};

} // namespace game
