#include "game/cameras/dialogue_manager.h"

#include "engine/camera/virtual_camera.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/graphic.h"
#include "game/cameras/camera_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"
#include "game/framework/ui_manager.h"
#include "game/player/action_trigger.h"
#include "game/player/humanoid_behavior.h"

namespace game {

using namespace engine;

Ref<DialogueManager> DialogueManager::s_instance;

namespace {

void setBrainBlend(const CameraBlendDefinition& blend) {
    if (CameraManager* rig = CameraManager::Instance())
        rig->BlendModeChange(blend);
}

void raise(VirtualCamera* cam, bool on, float fieldOfView) {
    if (!cam)
        return;
    cam->fieldOfView = fieldOfView;
    cam->gameObject().setActive(on);
    cam->priority = on ? DialogueManager::kFocusPriority : 0;
}

} // namespace

DialogueManager* DialogueManager::Instance() {
    return registeredOrFound(s_instance);
}

void DialogueManager::awake() {
    if (!s_instance)
        s_instance = this;
    if (InitFromGameManager)
        if (GameManager* gm = GameManager::Instance())
            gm->m_InitAllBehavior = gm->m_InitAllBehavior + CallbackList::entry(this, &DialogueManager::Init);
}

void DialogueManager::start() {
    if (!InitFromGameManager)
        Init();
}

void DialogueManager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
    holdControls(false);
}

void DialogueManager::holdControls(bool on) {
    if (InputSystem* in = gameObject().engine().findSubsystem<InputSystem>())
        in->holdContext(inputContext_, kControls, on);
}

void DialogueManager::Init() {
    AllDialogues.clear();
    UI = UIManager::Instance();
    // The box starts closed.
    if (TweenAnimation* box = DialogueBox.get())
        box->restartById("IsClose");
}

void DialogueManager::StartDialogue(const Dialogues& d) {
    if (!d.Focus) {
        Log::error("There is No Focus For Dialogue");
        return;
    }
    // A dialogue that replaces an open one lowers the old close-up: left up at priority 20,
    // it would hold the camera on the old speaker after the new dialogue has ended.
    if (isDialoging && Focus && Focus.get() != d.Focus.get())
        raise(Focus.get(), false, filedOfView);
    BlendModeStart = d.BlendModeStart;
    BlendModeEnd = d.BlendModeEnd;
    m_Character = d.Human;
    currentDialogue = d;
    Focus = d.Focus;
    filedOfView = d.FiledOfview;
    defaultState = d.AtEndDefaultState;
    Dialoging(true);
    if (Text* name = nameText.get())
        name->text = m_Character ? m_Character->CharacterName : std::string();
    AllDialogues = d.dialogue;
    setBrainBlend(BlendModeStart);
    DisplayNextSentence();
}

void DialogueManager::DisplayNextSentence() {
    // A press that arrives once the box has closed (a second press of the last line) ends
    // nothing again: the end event fired once, and control is not handed back twice.
    if (!isDialoging)
        return;
    if (AllDialogues.empty()) {
        if (defaultState)
            if (HumanoidBehavior* speaker = m_Character.get())
                speaker->SetDefaultState();
        EndDialogue();
        return;
    }
    stopAllRoutines();
    const Dialogue line = AllDialogues.front();
    AllDialogues.erase(AllDialogues.begin());
    startRoutine(TypeSentence(line.sentences));
    if (ActionTrigger* action = line.Actions.get())
        action->SetAction();
    line.TriggerEvents.invoke();
}

std::vector<std::size_t> DialogueManager::typingSteps(const std::string& text) {
    std::vector<std::size_t> steps;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut short or a stray continuation byte is taken one byte at a time.
        for (std::size_t k = 1; k < len; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        if (len == 4)
            steps.push_back(i); // the first of the two units shows nothing yet
        i += len;
        steps.push_back(i);
    }
    return steps;
}

Routine DialogueManager::TypeSentence(std::string sentence) {
    Ref<Text> label = dialogueText;
    if (!label)
        co_return;
    label->text.clear();
    for (std::size_t shown : typingSteps(sentence)) {
        label->text.assign(sentence, 0, shown);
        // One character per rendered frame of game time: a paused game holds the typing.
        do
            co_await nextFrame();
        while (Time::deltaTime() <= 0.0f);
        if (!label)
            co_return;
    }
}

void DialogueManager::EndDialogue() {
    setBrainBlend(BlendModeEnd);
    Dialoging(false);
    currentDialogue.DialogueEndEvent.invoke();
}

void DialogueManager::Dialoging(bool IsDialoging) {
    isDialoging = IsDialoging;
    holdControls(IsDialoging);
    raise(Focus.get(), IsDialoging, filedOfView);
    if (UIManager* ui = UI.get())
        ui->Focus(IsDialoging);
    if (TweenAnimation* box = DialogueBox.get()) {
        // The other way's tween stops first, so a box opened while closing ends up open.
        box->pauseById(IsDialoging ? "IsClose" : "IsOpen");
        box->restartById(IsDialoging ? "IsOpen" : "IsClose");
    }
}

KARVOSSA_REFLECT(DialogueManager) {
    reflect::Class<DialogueManager>("DialogueManager")
        .base<Behaviour>()
        .field("InitFromGameManager", &DialogueManager::InitFromGameManager)
        .field("nameText", &DialogueManager::nameText)
        .field("dialogueText", &DialogueManager::dialogueText)
        .field("DialogueBox", &DialogueManager::DialogueBox)
        .field("AllDialogues", &DialogueManager::AllDialogues)
        .field("isDialoging", &DialogueManager::isDialoging)
        .field("Focus", &DialogueManager::Focus)
        .field("UI", &DialogueManager::UI)
        .field("filedOfView", &DialogueManager::filedOfView)
        .field("defaultState", &DialogueManager::defaultState)
        .field("m_Character", &DialogueManager::m_Character)
        .field("currentDialogue", &DialogueManager::currentDialogue)
        .field("BlendModeStart", &DialogueManager::BlendModeStart)
        .field("BlendModeEnd", &DialogueManager::BlendModeEnd)
        .op("Init", &DialogueManager::Init)
        .op("DisplayNextSentence", &DialogueManager::DisplayNextSentence)
        .op("EndDialogue", &DialogueManager::EndDialogue)
        .op("Dialoging", &DialogueManager::Dialoging);
}

} // namespace game
