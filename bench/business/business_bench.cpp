// A frame of the dealer mode with the phone app open on its mail list of 40 mails (goal: at
// most 0.2 ms per frame), and the same frame while the mail list is scrolled through, so that the
// list lays its rows out every frame.
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "game/business/drug_customer_manager.h"
#include "game/business/drug_customer_order_generator.h"
#include "tests/game/business/dealer_rig.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

using namespace game;

namespace {

// 45 saved mails, 5 of them delivered: the first refresh prunes those, and 40 are listed.
void openWithFortyMails(dealer_test::DealerRig& rig) {
    for (int i = 0; i < 45; ++i)
        rig.addMail(static_cast<DrugItems>(i % 3), 1 + i % 5, i % 9 == 0);
    rig.activate();
    rig.startDealerMode();
    rig.openApp();
    rig.openMail(*rig.mailRows()[0]);
    rig.w.stepSeconds(1.0f);
}

} // namespace

static void DealerFrameWithFortyMails(benchmark::State& state) {
    engine::testing::TestWorld w;
    dealer_test::DealerRig rig(w);
    openWithFortyMails(rig);
    for (auto _ : state)
        w.step();
    state.counters["mails"] = static_cast<double>(rig.mailRows().size());
    state.SetLabel("goal: <= 0.2 ms per frame");
}
BENCHMARK(DealerFrameWithFortyMails)->Unit(benchmark::kMicrosecond);

static void DealerFrameWithFortyMailsRelaidEveryFrame(benchmark::State& state) {
    engine::testing::TestWorld w;
    dealer_test::DealerRig rig(w);
    openWithFortyMails(rig);
    auto* list = rig.mailList->getComponent<engine::VerticalLayoutGroup>();
    float spacing = 4.0f;
    for (auto _ : state) {
        spacing = spacing > 8.0f ? 4.0f : spacing + 0.5f;
        list->spacing = spacing;
        list->markDirty();
        w.step();
    }
    state.SetLabel("the list laid out in every frame");
}
BENCHMARK(DealerFrameWithFortyMailsRelaidEveryFrame)->Unit(benchmark::kMicrosecond);
