/*
 * Exercises small components that pass an event or a text on to listeners, labels, panels and
 * buttons. The tests call the components' entry points and trigger handlers directly, then count
 * what the listeners received, so no physics contact or real click is needed. Timed behaviour is
 * checked by stepping the world, and immediate behaviour by looking right after the call with no
 * step between. The HUD's action button is shared by every volume that arms it, and tests that use
 * it call buildController first.
 */
#include "tests/support/framework_fixture.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/framework/animation_event_triggers.h"
#include "game/framework/button_relays.h"
#include "game/framework/conditional_trigger_events.h"
#include "game/framework/delay_trigger_event.h"
#include "game/framework/info.h"
#include "game/framework/info_controller.h"
#include "game/framework/text_relay.h"
#include "game/framework/volume_relays.h"

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

TEST_F(FrameworkTest, ACountdownShowsWholeSecondsFromFiveToZeroAndDisappearsAsTheEventFires) {
    auto& obj = world.create("Delay");
    auto& delay = obj.addComponent<DelayTriggerEvent>();
    auto& label = world.create("Timer").addComponent<Text>();
    delay.TimerText = &label;
    int fired = 0;
    delay.Events.addListener([&] { ++fired; });
    delay.TriggerEvent(5.0f);
    std::vector<std::string> shown;
    // Five seconds take about 300 steps at 60 frames per second; the limit of 400 ends the test if
    // the event never fires.
    for (int i = 0; i < 400 && fired == 0; ++i) {
        // Sampling before the step catches the label as TriggerEvent left it, before any time has
        // passed. A text is stored only when it differs from the last one, which turns some 300
        // frames into six entries.
        if (label.gameObject().activeSelf() && (shown.empty() || shown.back() != label.text))
            shown.push_back(label.text);
        world.step();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(label.gameObject().activeSelf());
    EXPECT_NEAR(world->time().time, 5.0, 0.1);

    // No delay: the event fires in the same frame and the label never shows.
    delay.TriggerEvent(0.0f);
    // No step lies between the call and this check, so the event must have fired inside
    // TriggerEvent itself.
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(label.gameObject().activeSelf());
}

TEST_F(FrameworkTest, TheActionButtonIsOneShotAndArmingItFromAnotherVolumeTakesItOver) {
    buildController();
    auto& a = world.create("A").addComponent<ButtonEventsAssign>();
    auto& b = world.create("B").addComponent<ButtonEventsAssign>();
    int firedA = 0, firedB = 0;
    a.OnButtonClick.addListener([&] { ++firedA; });
    b.OnButtonClick.addListener([&] { ++firedB; });
    a.AssignEvents();
    EXPECT_EQ(a.Button.get(), ui->ActionButton.get()) << "an empty button becomes the HUD's action button";
    EXPECT_TRUE(ui->ActionButton->gameObject().activeSelf());
    // Arming from B replaces A's listener on the shared button instead of adding to it, so the
    // press below reaches B alone.
    b.AssignEvents();
    ui->ActionButton->onClick.invoke();
    EXPECT_EQ(firedA, 0);
    EXPECT_EQ(firedB, 1);
    EXPECT_FALSE(ui->ActionButton->gameObject().activeSelf());
    // Invoking onClick directly works even on a hidden button, so an unchanged count proves that
    // the listener was removed and not merely out of reach.
    ui->ActionButton->onClick.invoke();
    EXPECT_EQ(firedB, 1) << "pressed once, the button has no listeners left";
}

TEST_F(FrameworkTest, TriggerVolumesCountTaggedObjectsOncePerMatchingTag) {
    buildController();
    auto& volume = world.create("Volume");
    auto& trigger = volume.addComponent<TriggerEvents>();
    // The same tag is listed twice on purpose: the volume runs its events once per matching entry,
    // so one contact counts as 2.
    trigger.TriggerTags = {"Player", "Player"};
    auto& slot = world.create("Slot").addComponent<ConditionalTriggerEvents>();
    // The slot is run along with the volume's own enter event, once per match, which is why it
    // also reaches 2.
    trigger.AddOnEnterConditionalEvent(&slot);
    auto& assign = volume.addComponent<ButtonEventsAssign>();
    assign.Button = ui->ActionButton;
    int enters = 0, slots = 0, exits = 0;
    trigger.OnTriggerEnterEvent.addListener([&] { ++enters; });
    trigger.OnTriggerExitEvent.addListener([&] { ++exits; });
    slot.ConditionalEvent.addListener([&] { ++slots; });

    auto& tagged = world.create("Walker");
    tagged.tag = "Player";
    auto& body = tagged.addComponent<BoxCollider>();
    auto& untagged = world.create("Crate").addComponent<BoxCollider>();
    trigger.onTriggerEnter(untagged);
    EXPECT_EQ(enters, 0);
    trigger.onTriggerEnter(body);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(slots, 2);
    // Arming shows the button, so that the exit has something to hide.
    assign.AssignEvents();
    trigger.onTriggerExit(body);
    EXPECT_EQ(exits, 2);
    EXPECT_FALSE(ui->ActionButton->gameObject().activeSelf()) << "leaving hides the volume's button";
}

TEST_F(FrameworkTest, ALookAtTriggerWithoutAnEnterEventTurnsNobody) {
    auto& volume = world.create("Volume");
    auto& look = volume.addComponent<LookAtTrigger>();
    auto& guard = world.create("Guard");
    look.Looker = {&guard.transform()};
    auto& walker = world.create("Walker");
    walker.tag = "Player";
    walker.transform().setPosition({10, 0, 0});
    auto& body = walker.addComponent<BoxCollider>();
    world.step(); // a frame's delta drives the turn
    look.onTriggerEnter(body);
    // With no listener on the enter event the handler leaves the guard alone, even though the tag
    // matches.
    EXPECT_NEAR(angle(guard.transform().rotation(), kIdentity), 0.0f, 1e-3f);
    int entered = 0;
    look.OnTriggerEnterEvent.addListener([&] { ++entered; });
    // The same contact is repeated, and the added listener is the only difference, so the turn
    // depends on it. The walker stands along +X, a quarter turn about Y from the guard's starting
    // direction, hence 90 degrees.
    look.onTriggerEnter(body);
    EXPECT_EQ(entered, 1);
    // At 60 frames per second the looker takes the vertical-axis facing at once.
    EXPECT_NEAR(eulerAngles(guard.transform().rotation()).y, 90.0f, 0.1f);
}

TEST_F(FrameworkTest, OnlyTheFirstAnimationEventRecordOfANameFires) {
    auto& triggers = world.create("Model").addComponent<AnimationEventTriggers>();
    triggers.AnimationCallBacks.resize(2);
    int first = 0, second = 0;
    // Both records get the same name; the search stops at the first match, so the second one's
    // listeners are never reached. A name that no record has, such as "Miss", does nothing.
    for (auto& r : triggers.AnimationCallBacks)
        r.EventCallBack = "Hit";
    triggers.AnimationCallBacks[0].OnEventCallBack.addListener([&] { ++first; });
    triggers.AnimationCallBacks[1].OnEventCallBack.addListener([&] { ++second; });
    triggers.EventTrigger("Hit");
    triggers.EventTrigger("Miss");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(FrameworkTest, TheObjectivePanelOpensASecondLaterWithTheLastTextAndTheInfoButtonShowsItForFourSeconds) {
    auto& holder = world.create("Info");
    auto& info = holder.addComponent<Info>();
    auto& panel = world.create("Panel");
    panel.setActive(false);
    info.InfoPanel = &panel;
    info.InfoText = &world.create("Text").addComponent<Text>();
    info.InfoBtn = &world.create("Btn").addComponent<Button>();
    auto& controller = world.create("Forward").addComponent<InfoController>();

    controller.SetInfoText("A");
    // The second text arrives while the panel is still waiting to open and replaces the first,
    // without opening anything by itself.
    controller.SetTextOnly("B");
    world.stepSeconds(0.9f);
    EXPECT_FALSE(panel.activeSelf());
    // This brings the wait to 1.1 seconds, just past the one-second delay.
    world.stepSeconds(0.2f);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(info.InfoText->text, "B");
    EXPECT_EQ(info.str, "B");
    EXPECT_FALSE(info.InfoBtn->interactable);
    // At 2.1 seconds the unfolding, which began at 1, is finished. The button stays disabled while
    // the panel is opening.
    world.stepSeconds(1.0f);
    EXPECT_FLOAT_EQ(panel.transform().localScale().y, 1.0f) << "unfolded over one second";

    info.BtnDefault();
    info.OnClickInfoPanel();
    // The panel folds between seconds 3 and 4, so at 3.5 it is partly folded but still active. The
    // next 0.6 seconds pass the end, where it switches off and the button can be pressed again.
    world.stepSeconds(3.5f);
    EXPECT_TRUE(panel.activeSelf()) << "folding takes the fourth second";
    EXPECT_LT(panel.transform().localScale().y, 1.0f);
    world.stepSeconds(0.6f);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(info.InfoBtn->interactable);
}

TEST_F(FrameworkTest, ATextRelayShowsWhatItsChannelIsSentAndBlanksItWhenSwitchedOff) {
    auto& panel = world.create("Panel");
    auto& text = panel.addComponent<Text>();
    // No Target is set, so this relay writes to the Text on its own object.
    panel.addComponent<TextRelay>().Channel = "FailedReason";
    auto& other = world.create("OtherPanel").addComponent<Text>();
    auto& kept = world.create("Kept").addComponent<TextRelay>();
    kept.Channel = "Other";
    kept.Target = &other;
    kept.ClearOnDisable = false;
    // The sender has no text of its own; it only passes messages to relays on the same channel.
    auto& sender = world.create("Level").addComponent<TextRelay>();
    sender.Channel = "FailedReason";
    world.step();

    sender.SetText("You were knocked out");
    EXPECT_EQ(text.text, "You were knocked out") << "the panel of the sender's channel, not another";
    EXPECT_EQ(other.text, "");
    panel.setActive(false);
    EXPECT_EQ(text.text, "");

    kept.SetText("Kept");
    // With ClearOnDisable off, the text outlives the relay being switched off, unlike the panel
    // above.
    kept.gameObject().setActive(false);
    EXPECT_EQ(other.text, "Kept");

    // Once the panel is destroyed the sender is the only relay left on the channel, and it has no
    // text to show. The message is then reported in the log with the object and channel named,
    // instead of being lost silently.
    world->destroyImmediate(&panel);
    LogCapture log;
    sender.SetText("Lost");
    EXPECT_TRUE(log.contains("TextRelay on \"Level\": no text shows channel \"FailedReason\""));
}
