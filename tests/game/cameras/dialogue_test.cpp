// Dialogue: the close-up, the HUD's focus, the box, the typing of each line, advancing, the
// end, and the speaker's actions.
#include "tests/game/cameras/cutscene_fixture.h"

#include "engine/anim/humanoid.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/fade_group.h"
#include "game/cameras/dialogue_trigger.h"
#include "game/player/action_trigger.h"
#include "game/player/humanoid_behavior.h"

using namespace engine;
using namespace game;
using game::testing::CutsceneTest;

namespace {

// Drives the dialogue manager with dialogues built in code and checks the text, close-up, HUD
// focus and speaker after each move. SetUp() makes a speaker with two actions and a switched-off
// close-up, then builds the controller, which also steps the world once. dialogue() ties speaker
// and close-up to a list of lines, and StartDialogue() and DisplayNextSentence() carry it forward.
// Many checks count frames, because a line grows with each world.step(). The typingSteps() cases
// need no world and run outside the fixture.
class DialogueTest : public CutsceneTest {
protected:
    HumanoidBehavior* speaker = nullptr;
    VirtualCamera* closeUp = nullptr;
    ActionTrigger* wait = nullptr;
    ActionTrigger* talk = nullptr;

    void SetUp() override {
        auto& marek = world.create("Marek");
        buildHumanoidSkeleton(marek);
        marek.addComponent<Animator>().setController(humanoidGraph());
        speaker = &marek.addComponent<HumanoidBehavior>();
        speaker->CharacterName = "Marek";
        wait = &world.create("Wait").addComponent<ActionTrigger>();
        wait->ActionToPerform = "Wait";
        wait->Behavior = speaker;
        talk = &world.create("Talk").addComponent<ActionTrigger>();
        talk->ActionToPerform = "Talk";
        talk->Behavior = speaker;
        speaker->DefaultAction = wait;
        auto& cam = world.create("CloseUp");
        closeUp = &cam.addComponent<VirtualCamera>();
        // Starts at 0 so that both the raise to 20 and the return to 0 can be seen.
        closeUp->priority = 0;
        cam.setActive(false);
        buildCutsceneController();
    }

    // Each line gets its text but no action and no listeners; a test that needs them sets them on
    // the result. An empty list gives a dialogue without lines.
    Dialogues dialogue(std::initializer_list<const char*> lines) {
        Dialogues d;
        d.Human = speaker;
        d.Focus = closeUp;
        for (const char* l : lines)
            d.dialogue.push_back(Dialogue{l, nullptr, {}});
        return d;
    }

    // Layer 2 is "Actions" in humanoidGraph(), after "Base" at 0 and "UpperBody" at 1. Reordering
    // the layers there would make this read the wrong state.
    std::string action() const { return speaker->m_Animator->currentStateInfo(2).name; }
};

} // namespace

TEST(DialogueTyping, EveryFrameShowsOneMoreCharacterAndTheTextIsAlwaysWholeUtf8) {
    // Each step is the number of bytes shown after one more 16-bit unit, so "a" and a two-byte
    // letter give 1, then 1 + 2 = 3. For a four-byte character the first unit adds nothing, since
    // half of it would not be valid text. The stray-byte literal is split because "b" is a hex
    // digit and would otherwise join the \x80 escape.
    struct Case {
        std::string text;
        std::vector<std::size_t> steps;
    } cases[] = {
        {"", {}},
        {"ab", {1, 2}},
        {"a\xC3\xA9", {1, 3}},            // é: one 16-bit unit, two bytes
        {"\xE2\x82\xAC!", {3, 4}},        // €: one unit, three bytes
        {"\xF0\x9F\x98\x80x", {0, 4, 5}}, // an emoji: two units, shown whole in the second
        {"a\x80"
         "b",
         {1, 2, 3}},   // a stray byte counts on its own
        {"\xC3", {1}}, // a sequence cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialogueManager::typingSteps(c.text), c.steps);
    }
}

TEST_F(DialogueTest, AStartedDialogueRaisesTheCloseUpLocksTheHudAndTypesItsFirstLine) {
    EXPECT_FALSE(closeUp->gameObject().activeSelf());
    dialogues->StartDialogue(dialogue({"Hi.", "Go."}));
    EXPECT_TRUE(dialogues->isDialoging);
    EXPECT_EQ(world->subsystem<InputSystem>().context(), DialogueManager::kControls)
        << "its keys show the next line and pause";
    EXPECT_TRUE(closeUp->gameObject().activeSelf());
    EXPECT_EQ(closeUp->priority, 20) << "above the focus shots' 11";
    EXPECT_FLOAT_EQ(closeUp->fieldOfView, 22.0f);
    EXPECT_TRUE(ui->isFocus);
    EXPECT_FALSE(input->CanControl);
    EXPECT_EQ(name->text, "Marek");
    EXPECT_EQ(line->text, "H") << "the first character in the frame the line is shown";
    world.step();
    EXPECT_EQ(line->text, "Hi") << "and the next one a frame later";
    // One more frame completes the line; the other two show that typing stops at its end.
    world.step(3);
    EXPECT_EQ(line->text, "Hi.");
    EXPECT_EQ(brain->defaultBlend.style, CameraBlendStyle::EaseInOut);
    EXPECT_FLOAT_EQ(brain->defaultBlend.time, 2.0f);
    // Longer than the 0.25 s fade the fixture gives the box, so the tween has finished.
    world.stepSeconds(0.3f);
    EXPECT_FLOAT_EQ(dialogues->DialogueBox->gameObject().getComponent<FadeGroup>()->alpha, 1.0f)
        << "the box opened";
}

TEST_F(DialogueTest, PressingNextTwiceQuicklyShowsTheThirdLineTyped) {
    dialogues->StartDialogue(dialogue({"The first line.", "The second line.", "Three"}));
    world.step();
    dialogues->DisplayNextSentence();
    world.step();
    // The second line is still being typed here. The press must drop it and begin the third at
    // once, with its first letter in the same frame.
    dialogues->DisplayNextSentence();
    EXPECT_EQ(line->text, "T");
    // "Three" needs four more frames. The rest give any typing left over from the earlier lines
    // time to spoil the text.
    world.step(10);
    EXPECT_EQ(line->text, "Three");
    EXPECT_TRUE(dialogues->AllDialogues.empty());
}

TEST_F(DialogueTest, TheEndLowersTheCloseUpGivesControlBackAndFiresTheEndEventOnce) {
    InputSystem& in = world->subsystem<InputSystem>();
    const std::string onFoot = in.context();
    Dialogues d = dialogue({"Only line."});
    // Differs from the EaseInOut blend that starting a dialogue sets, so the check below can tell
    // that the end's own blend was applied.
    d.BlendModeEnd = {CameraBlendStyle::Linear, 1.5f, {}};
    int ended = 0;
    d.DialogueEndEvent.addListener([&] { ++ended; });
    dialogues->StartDialogue(d);
    world.step();
    // With a single line, the first press already ends the dialogue.
    dialogues->DisplayNextSentence();
    EXPECT_FALSE(dialogues->isDialoging);
    EXPECT_FALSE(closeUp->gameObject().activeSelf());
    EXPECT_EQ(closeUp->priority, 0);
    EXPECT_FALSE(ui->isFocus);
    EXPECT_TRUE(input->CanControl);
    EXPECT_EQ(in.context(), onFoot);
    EXPECT_EQ(brain->defaultBlend.style, CameraBlendStyle::Linear);
    EXPECT_EQ(ended, 1);
    world.step();
    dialogues->DisplayNextSentence();
    EXPECT_EQ(ended, 1) << "a second press of the last line ends nothing again";
    // The 0.25 s closing fade has run out by now, and the extra press has not opened the box
    // again.
    world.stepSeconds(0.4f);
    EXPECT_FLOAT_EQ(dialogues->DialogueBox->gameObject().getComponent<FadeGroup>()->alpha, 0.0f)
        << "the box closed";
}

TEST_F(DialogueTest, TheSpeakerReturnsToItsDefaultActionOnlyWhenTheDialogueAsksForIt) {
    // Both rounds use the same speaker. The first leaves it in "Wait", so "Talk" in the second
    // round must come from the line's own action.
    for (bool atEndDefault : {true, false}) {
        SCOPED_TRACE(atEndDefault);
        Dialogues d = dialogue({"Talking."});
        d.dialogue[0].Actions = talk;
        d.AtEndDefaultState = atEndDefault;
        int fired = 0;
        d.dialogue[0].TriggerEvents.addListener([&] { ++fired; });
        dialogues->StartDialogue(d);
        EXPECT_EQ(fired, 1) << "the line's events fire when it is shown";
        world.stepSeconds(0.3f);
        EXPECT_EQ(action(), "Talk");
        // The only line has been shown, so this press ends the dialogue and decides which action
        // remains.
        dialogues->DisplayNextSentence();
        world.stepSeconds(0.3f);
        EXPECT_EQ(action(), atEndDefault ? "Wait" : "Talk");
        EXPECT_EQ(speaker->ActionPerforming, atEndDefault ? "Wait" : "Talk");
    }
}

TEST_F(DialogueTest, ADialogueWithoutACloseUpLogsAndChangesNothing) {
    // Has to exist before StartDialogue() to catch the message.
    LogCapture log;
    Dialogues d = dialogue({"Never shown."});
    d.Focus = nullptr;
    dialogues->StartDialogue(d);
    EXPECT_TRUE(log.contains("There is No Focus For Dialogue"));
    EXPECT_FALSE(dialogues->isDialoging);
    EXPECT_FALSE(ui->isFocus);
    EXPECT_EQ(line->text, "");
}

TEST_F(DialogueTest, AnEmptyDialogueOpensAndEndsAtOnce) {
    Dialogues d = dialogue({});
    int ended = 0;
    d.DialogueEndEvent.addListener([&] { ++ended; });
    // Moves the speaker off its default action first, otherwise the return to "Wait" would prove
    // nothing. AtEndDefaultState is left as it comes.
    speaker->SetAction("Talk", talk);
    dialogues->StartDialogue(d);
    // No step and no press in between: the dialogue ends inside StartDialogue().
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(dialogues->isDialoging);
    EXPECT_FALSE(ui->isFocus);
    EXPECT_EQ(speaker->ActionPerforming, "Wait") << "back to the default action";
}

TEST_F(DialogueTest, ADialogueStartedOverAnOpenOneLowersTheOldCloseUp) {
    auto& otherCam = world.create("OtherCloseUp");
    auto& other = otherCam.addComponent<VirtualCamera>();
    int firstEnded = 0;
    Dialogues first = dialogue({"One.", "Two."});
    first.DialogueEndEvent.addListener([&] { ++firstEnded; });
    dialogues->StartDialogue(first);
    Dialogues second = dialogue({"Other."});
    second.Focus = &other;
    dialogues->StartDialogue(second);
    EXPECT_FALSE(closeUp->gameObject().activeSelf()) << "left up, it would hold the camera after the end";
    EXPECT_EQ(closeUp->priority, 0);
    EXPECT_EQ(other.priority, 20);
    // One press ends the second dialogue, which has a single line. Had the first one's unread
    // "Two." stayed queued, it would be shown instead.
    dialogues->DisplayNextSentence();
    EXPECT_FALSE(otherCam.activeSelf());
    EXPECT_NE(world->subsystem<InputSystem>().context(), DialogueManager::kControls)
        << "the dialogue's controls are let go once, however many dialogues it held";
    EXPECT_FALSE(ui->isFocus);
    EXPECT_EQ(firstEnded, 0) << "the replaced dialogue's end event does not fire";
}

TEST_F(DialogueTest, APausedGameHoldsTheTypingAndItGoesOnWhereItWas) {
    dialogues->StartDialogue(dialogue({"Paused mid-line."}));
    // "P" appears at the start and each of two frames adds a letter, giving "Pau".
    world.step(2);
    EXPECT_EQ(line->text, "Pau");
    Time::setTimeScale(0.0f);
    world.step(10);
    EXPECT_EQ(line->text, "Pau");
    Time::setTimeScale(1.0f);
    // Only one letter is added: the ten paused frames are not made up for afterwards.
    world.step();
    EXPECT_EQ(line->text, "Paus");
}

TEST_F(DialogueTest, ATriggerForThePlayerSpeaksWithThePlayersNameAndKeepsItsCloseUpDownUntilUsed) {
    auto& playerBehavior = player->gameObject().addComponent<HumanoidBehavior>();
    playerBehavior.CharacterName = "Lev";
    auto& cam = world.create("PlayerCloseUp");
    auto& vcam = cam.addComponent<VirtualCamera>();
    auto& obj = world.create("Talk");
    // Off while its fields are set, so that the trigger already knows it speaks for the player
    // when it wakes.
    obj.setActive(false);
    auto& trigger = obj.addComponent<DialogueTrigger>();
    trigger.isPlayer = true;
    trigger.dialogues.Focus = &vcam;
    trigger.dialogues.dialogue.push_back(Dialogue{"I'm listening.", nullptr, {}});
    obj.setActive(true);
    world.step();
    // The test never switches this camera off, so the trigger must have done it on waking.
    EXPECT_FALSE(cam.activeSelf());
    EXPECT_EQ(trigger.dialogues.Human.get(), &playerBehavior);
    trigger.TriggerDialogue();
    EXPECT_EQ(name->text, "Lev");
    EXPECT_TRUE(cam.activeSelf());
}
