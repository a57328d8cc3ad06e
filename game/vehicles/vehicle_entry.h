// The player's way into and out of vehicles, and what changes while the player drives. One
// lives in the controller scene beside the HUD.
//
// Every frame, while the player is on foot, it looks for the get-in volumes ("HandleTrigger",
// the vehicle kit's GetInTrigger) the player stands in; the volume itself says whether the
// player is in it. The HUD's DriveBtn shows while the player stands in the volume of a vehicle
// nobody drives and GameManager.CanDrive is set (a gun in hand clears it), and hides otherwise.
// While the player drives, the same button gets them out again, and its label says so.
//
// Getting in (Drive(), which the button's click and the interact key call): the nearest such
// vehicle takes the player into its driver's seat; the HUD's on-foot PlayerControls hide and
// its CarControls show; the player's figure (GameManager.PlayerMesh) hides, and a vehicle's own
// seated figure ("Rider" on a motorbike) shows in its place where it has one; the player's
// input bridge stops (the keys now drive the car); the vehicle's CarCamera switches on, so the
// camera brain takes it; the vehicle's VehicleDriverInput switches on. Getting out undoes each
// step, puts the player on free ground beside the vehicle and turns the camera rig the way the
// vehicle faced. While the player drives, the controls table's driving context is in force.
// A refusal (the car moves, no free ground, an occupied car) changes nothing and
// shows its reason on the button for a moment.
//
// The player is never left stuck: a vehicle that goes away (destroyed, switched off) with the
// player inside lets the player out (the kit's volume does that) and the on-foot controls come
// back at once. While the player may not control the character (the HUD in focus, a focus
// shot), the car takes no input either.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {
class CarController;
class GameObject;
class GetInTrigger;
class Text;
} // namespace engine

namespace game {

// The result of a request to get in or out. The first six are the vehicle kit's own answers.
enum class DriveOutcome {
    Done = 0,
    NoVehicle = 1,  // the vehicle is gone or is a wreck
    Occupied = 2,   // someone else drives it
    NoDriver = 3,   // getting out, but the player drives nothing
    TooFast = 4,    // the vehicle moves
    NoFreeSpot = 5, // walls, cars or people all around
    NotAllowed = 6, // GameManager.CanDrive is off (a gun in hand)
    OutOfReach = 7, // the player stands in no vehicle's volume
    NoControl = 8,  // the player may not act now (the HUD in focus), or there is no player
};

class VehicleEntry : public engine::Behaviour {
public:
    // The drive button's label; DriveBtn's child "Label" when not set.
    engine::Ref<engine::Text> DriveLabel;
    std::string DriveText = "Drive";
    std::string GetOutText = "Get out";
    std::string TooFastText = "Stop first";
    std::string NoRoomText = "No room";
    float RefusalSeconds = 1.5f; // how long a refusal shows on the button
    bool HidePlayerMesh = true;
    // The child of a vehicle that shows the seated driver, switched on while the player drives.
    std::string SeatedFigure = "Rider";
    // The child of a vehicle that holds its chase camera.
    std::string CarCamera = "CarCamera";
    // The controls table's context in force while the player drives (its keys steer, brake and
    // get out); the one before comes back on getting out.
    std::string DrivingContext = "InCar";
    // How far around the player's middle to look for volumes (it only finds them; each volume
    // says whether the player stands in it).
    float SearchRadius = 1.5f;
    int VolumeLayers = -1; // every layer

    // The drive button: gets in beside a vehicle, out while driving.
    void Drive();
    DriveOutcome GetIn();
    DriveOutcome GetOut();
    // For authored events that need the player on foot (a cut-scene, a mission's end).
    void LeaveVehicle() { GetOut(); }

    bool isDriving() const;
    engine::CarController* vehicle() const;
    engine::Ref<engine::CarController> drivenVehicle() const { return vehicle(); }
    // The volume the drive button would use now: the nearest vehicle nobody drives whose volume
    // the player stands in; null when there is none or the player drives.
    engine::GetInTrigger* doorInReach() const;
    DriveOutcome lastOutcome() const { return rt_.last; }
    bool driveButtonShown() const;

    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    engine::GameObject* player() const;
    // The nearest volume the player stands in, of a vehicle nobody drives (or of any vehicle).
    engine::GetInTrigger* findDoor(bool takesADriverOnly) const;
    void enterVehicle(engine::GetInTrigger& door);
    void returnToFoot(bool turnCamera);
    void refuse(DriveOutcome why);
    void showButton(bool shown);
    void setLabel(const std::string& text);
    engine::Text* label() const;
    bool playerMayAct() const;
    void keepDriving();

    // Run-time state; a copy made from a template starts afresh.
    struct Runtime {
        engine::Ref<engine::GetInTrigger> door;    // the volume the player got in through
        engine::Ref<engine::CarController> car;    // the vehicle the player drives
        engine::Ref<engine::GameObject> driver;    // the player while seated
        engine::Ref<engine::GameObject> carCamera; // switched on while driving
        engine::Ref<engine::GameObject> figure;    // the vehicle's seated figure, shown while driving
        engine::Ref<engine::GameObject> mesh;      // the player's figure, hidden while driving
        engine::Ref<engine::Behaviour> bridge;     // the player's input bridge, stopped while driving
        std::string contextBefore; // the input's base context before getting in
        bool meshWasActive = false;
        bool bridgeWasEnabled = false;
        bool driving = false;
        DriveOutcome last = DriveOutcome::Done;
        float refusalLeft = 0.0f;
        std::string refusalText;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

const char* driveOutcomeName(DriveOutcome outcome);

} // namespace game
