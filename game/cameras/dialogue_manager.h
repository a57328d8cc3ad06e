// The dialogue box of the controller scene: a dialogue raises its close-up camera (priority
// 20, above focus shots), steps the HUD back with player input off, opens the box with the
// speaker's name and types each line out, one character per rendered frame of game time, so
// the typing holds while the game is paused. The box's next-line button advances; after the
// last line the box closes, the camera blends back, control returns and the dialogue's end
// event fires. While the box is open the controls table's "Dialogue" context is in force: its
// keys show the next line and pause.
#pragma once

#include "engine/camera/camera_blend.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/cameras/dialogues.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class Text;
class TweenAnimation;
class VirtualCamera;
} // namespace engine

namespace game {

class HumanoidBehavior;
class UIManager;

class DialogueManager : public engine::Behaviour {
public:
    // The registered instance; on a miss the loaded scenes are searched.
    static DialogueManager* Instance();

    bool InitFromGameManager = true;
    engine::Ref<engine::Text> nameText;
    engine::Ref<engine::Text> dialogueText;
    // The box; its object carries the tweens "IsOpen" and "IsClose".
    engine::Ref<engine::TweenAnimation> DialogueBox;
    std::vector<Dialogue> AllDialogues; // lines still to show, the next one first
    bool isDialoging = false;
    engine::Ref<engine::VirtualCamera> Focus;
    engine::Ref<UIManager> UI;
    float filedOfView = 22.0f;
    bool defaultState = true;
    engine::Ref<HumanoidBehavior> m_Character;
    Dialogues currentDialogue;
    engine::CameraBlendDefinition BlendModeStart{engine::CameraBlendStyle::EaseInOut, 2.0f, {}};
    engine::CameraBlendDefinition BlendModeEnd{engine::CameraBlendStyle::EaseInOut, 2.0f, {}};

    // The close-up camera's priority while a dialogue is open.
    static constexpr int kFocusPriority = 20;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void Init();
    void StartDialogue(const Dialogues& dialogues);
    void DisplayNextSentence();
    void EndDialogue();
    void Dialoging(bool IsDialoging);

    // The text shown after each frame of typing: entry k is the byte length of the first k + 1
    // characters. A character is one 16-bit unit of the text, as typing counts them; one
    // outside the basic plane takes two frames and appears whole in the second, so the text
    // shown is always whole UTF-8.
    static std::vector<std::size_t> typingSteps(const std::string& text);

    // The controls table's context in force while a dialogue is open.
    static constexpr const char* kControls = "Dialogue";

private:
    engine::Routine TypeSentence(std::string sentence);
    void holdControls(bool on);
    int inputContext_ = 0;
    static engine::Ref<DialogueManager> s_instance;
};

} // namespace game
