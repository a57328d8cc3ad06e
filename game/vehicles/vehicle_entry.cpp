/*
 * Switches the player between walking and driving, and keeps in rt_ what was changed so that it
 * can be put back. GetIn picks a volume, lets the vehicle kit seat the player, and then
 * enterVehicle swaps input, figures, HUD and camera. While driving, update checks each frame that
 * the volume still holds the same driver. GetOut, update and onDisable all come back through
 * returnToFoot, so a new step in enterVehicle needs its counterpart there.
 */
#include "game/vehicles/vehicle_entry.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/chase_camera.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_driver_input.h"
#include "game/cameras/camera_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"
#include "game/player/controller_input_manager.h"

#include <algorithm>
#include <limits>

namespace game {

using namespace engine;

namespace {

// A vehicle that is missing, switched off, occupied or already being driven by the player or an AI
// is ruled out.
bool takesADriver(const GetInTrigger& door) {
    const CarController* car = door.vehicle.get();
    if (!car || !car->isActiveAndEnabled() || door.isOccupied())
        return false;
    if (car->status == VehicleStatus::PlayerDriving || car->status == VehicleStatus::AIDriving)
        return false;
    // A motorbike's rider is tracked apart from the car status, so a bike can be taken even when
    // its status alone would allow a driver.
    const Motorbike* bike = car->gameObject().getComponent<Motorbike>();
    return !(bike && bike->hasRider());
}

// The kit's answers keep their numbers here.
static_assert(static_cast<int>(VehicleEntryResult::Done) == static_cast<int>(DriveOutcome::Done) &&
              static_cast<int>(VehicleEntryResult::NoFreeSpot) == static_cast<int>(DriveOutcome::NoFreeSpot));

// The number is carried across unchanged, so the kit's values must stay equal to those of
// DriveOutcome, including the ones between the two ends that the assert compares.
DriveOutcome fromKit(VehicleEntryResult r) {
    return static_cast<DriveOutcome>(static_cast<int>(r));
}

} // namespace

const char* driveOutcomeName(DriveOutcome outcome) {
    switch (outcome) {
    case DriveOutcome::Done: return "Done";
    case DriveOutcome::NoVehicle: return "NoVehicle";
    case DriveOutcome::Occupied: return "Occupied";
    case DriveOutcome::NoDriver: return "NoDriver";
    case DriveOutcome::TooFast: return "TooFast";
    case DriveOutcome::NoFreeSpot: return "NoFreeSpot";
    case DriveOutcome::NotAllowed: return "NotAllowed";
    case DriveOutcome::OutOfReach: return "OutOfReach";
    case DriveOutcome::NoControl: return "NoControl";
    }
    // Reached only by a number outside the enum, such as one cast from an integer.
    return "?";
}

GameObject* VehicleEntry::player() const {
    GameManager* gm = GameManager::Instance();
    Animator* p = gm ? gm->Player.get() : nullptr;
    return p ? &p->gameObject() : nullptr;
}

bool VehicleEntry::playerMayAct() const {
    GameManager* gm = GameManager::Instance();
    // A controller of another type counts as no control. The bridge's CanControl can still be read
    // while the bridge is disabled, which lets keepDriving use this test at the wheel.
    const auto* bridge = gm ? dynamic_cast<const ControllerInputManager*>(gm->Controller.get()) : nullptr;
    return bridge && bridge->CanControl;
}

bool VehicleEntry::isDriving() const {
    return rt_.driving;
}

CarController* VehicleEntry::vehicle() const {
    return rt_.driving ? rt_.car.get() : nullptr;
}

// Gathers colliders around the player and keeps the volume whose vehicle is nearest. With
// `takesADriverOnly` false, occupied vehicles count too, which is how GetIn tells Occupied from
// OutOfReach.
GetInTrigger* VehicleEntry::findDoor(bool takesADriverOnly) const {
    GameObject* who = player();
    if (!who || !who->activeInHierarchy())
        return nullptr;
    // The search is centred 0.9 above the player's position, so the sphere sits around the body
    // rather than the feet.
    const Vec3 at = who->transform().position() + vec3::up * 0.9f;
    GetInTrigger* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    // Get-in volumes are triggers, so the query has to include them. A VolumeLayers of -1 casts to
    // a mask with all bits set.
    for (Collider* c : Physics::overlapSphere(at, SearchRadius, static_cast<std::uint32_t>(VolumeLayers),
                                              TriggerHandling::Collide)) {
        if (!c->isTrigger())
            continue;
        GetInTrigger* door = c->gameObject().getComponent<GetInTrigger>();
        // Overlapping the sphere is not enough: the volume itself must name this player as the one
        // inside it.
        if (!door || !door->isActiveAndEnabled() || !door->vehicle || door->playerInVolume() != who ||
            (takesADriverOnly && !takesADriver(*door)))
            continue;
        // Measures to the vehicle, not to the volume. With vehicles at 1.8 and 2.4 the first wins,
        // whichever volume was found first.
        const float d = glm::length(door->vehicle->transform().position() - who->transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = door;
        }
    }
    return best;
}

GetInTrigger* VehicleEntry::doorInReach() const {
    return rt_.driving ? nullptr : findDoor(true);
}

bool VehicleEntry::driveButtonShown() const {
    UIManager* ui = UIManager::Instance();
    GameObject* button = ui ? ui->DriveBtn.get() : nullptr;
    return button && button->activeSelf();
}

Text* VehicleEntry::label() const {
    if (Text* t = DriveLabel.get())
        return t;
    UIManager* ui = UIManager::Instance();
    GameObject* button = ui ? ui->DriveBtn.get() : nullptr;
    GameObject* child = button ? button->findChild("Label") : nullptr;
    return child ? child->getComponent<Text>() : nullptr;
}

void VehicleEntry::setLabel(const std::string& text) {
    if (Text* t = label(); t && t->text != text)
        t->text = text;
}

void VehicleEntry::showButton(bool shown) {
    UIManager* ui = UIManager::Instance();
    if (GameObject* button = ui ? ui->DriveBtn.get() : nullptr; button && button->activeSelf() != shown)
        button->setActive(shown);
}

// Records and logs the outcome, but only TooFast and NoFreeSpot put words on the button. An empty
// text for either leaves the label as it is.
void VehicleEntry::refuse(DriveOutcome why) {
    rt_.last = why;
    Log::info(std::string("VehicleEntry: ") + (rt_.driving ? "cannot get out: " : "cannot get in: ") +
              driveOutcomeName(why));
    const char* text = nullptr;
    if (why == DriveOutcome::TooFast)
        text = TooFastText.c_str();
    else if (why == DriveOutcome::NoFreeSpot)
        text = NoRoomText.c_str();
    if (text && *text) {
        rt_.refusalText = text;
        // Starts the countdown that update runs down before it restores the normal label; a new
        // refusal starts it again.
        rt_.refusalLeft = RefusalSeconds;
        setLabel(rt_.refusalText);
    }
}

void VehicleEntry::Drive() {
    if (rt_.driving)
        GetOut();
    else
        GetIn();
}

DriveOutcome VehicleEntry::GetIn() {
    // Already at the wheel counts as success and changes nothing.
    if (rt_.driving)
        return rt_.last = DriveOutcome::Done;
    GameObject* who = player();
    // The order of the checks decides which reason is reported: lack of control comes before
    // CanDrive, and both come before the search for a volume.
    if (!who || !playerMayAct()) {
        refuse(DriveOutcome::NoControl);
        return rt_.last;
    }
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->CanDrive) {
        refuse(DriveOutcome::NotAllowed);
        return rt_.last;
    }
    GetInTrigger* door = findDoor(true);
    if (!door) {
        // Standing at a car someone else drives is not the same as standing at none.
        refuse(findDoor(false) ? DriveOutcome::Occupied : DriveOutcome::OutOfReach);
        return rt_.last;
    }
    // The kit has the last word. Nothing on this side has been changed yet, so a refusal needs no
    // undoing.
    const DriveOutcome result = fromKit(door->enter(*who));
    if (result != DriveOutcome::Done) {
        refuse(result);
        return rt_.last;
    }
    enterVehicle(*door);
    return rt_.last = DriveOutcome::Done;
}

// Call it only after door.enter() has answered Done, since the vehicle is used here without a null
// check.
void VehicleEntry::enterVehicle(GetInTrigger& door) {
    CarController* car = door.vehicle.get();
    GameObject& carObject = car->gameObject();
    rt_.driving = true;
    rt_.door = &door;
    rt_.car = car;
    // Read back from the volume because GetOut, update and onDisable compare it with the volume's
    // current driver.
    rt_.driver = door.driver();
    rt_.refusalLeft = 0.0f;

    GameManager* gm = GameManager::Instance();
    // The keys drive the car now, not the character: the bridge would walk, jump and punch.
    rt_.bridge = gm ? dynamic_cast<Behaviour*>(gm->Controller.get()) : nullptr;
    if (Behaviour* b = rt_.bridge.get()) {
        // Keeps the earlier state, so a bridge that was already off stays off after getting out.
        rt_.bridgeWasEnabled = b->enabled();
        b->setEnabled(false);
    }
    rt_.mesh = gm ? gm->PlayerMesh.get() : nullptr;
    // A mesh that was already hidden is likewise not shown on getting out.
    rt_.meshWasActive = rt_.mesh && rt_.mesh->activeSelf();
    if (HidePlayerMesh && rt_.mesh)
        rt_.mesh->setActive(false);
    rt_.figure = SeatedFigure.empty() ? nullptr : carObject.findChild(SeatedFigure);
    if (GameObject* f = rt_.figure.get()) {
        if (f->activeSelf())
            rt_.figure = nullptr; // someone else's figure (a rider who is still on): not ours to switch
        else
            f->setActive(true);
    }

    // An empty DrivingContext leaves the input context alone; contextBefore then stays empty and
    // returnToFoot skips the restore.
    if (!DrivingContext.empty()) {
        InputSystem& input = Input::system();
        rt_.contextBefore = input.baseContext();
        input.setBaseContext(DrivingContext);
    }
    if (UIManager* ui = UIManager::Instance()) {
        if (GameObject* p = ui->PlayerControls.get())
            p->setActive(false);
        if (GameObject* c = ui->CarControls.get())
            c->setActive(true);
    }
    // The named child comes first; failing that, a ChaseCamera anywhere under the vehicle will do,
    // even on an inactive object.
    GameObject* cam = CarCamera.empty() ? nullptr : carObject.findChild(CarCamera);
    if (!cam)
        if (ChaseCamera* chase = carObject.getComponentInChildren<ChaseCamera>(true))
            cam = &chase->gameObject();
    rt_.carCamera = cam;
    if (cam) {
        // An authored target is kept. A missing one is filled in before the camera is switched on,
        // so it has something to follow from the start.
        if (ChaseCamera* chase = cam->getComponent<ChaseCamera>(); chase && !chase->target)
            chase->target = &carObject.transform();
        cam->setActive(true);
    } else {
        Log::warning("VehicleEntry: " + carObject.path() + " has no car camera; the view stays on the player");
    }
    // Runs once here so the car's input and the hidden mesh are right at once, without waiting for
    // the next update.
    keepDriving();
    setLabel(GetOutText);
    showButton(true);
    Log::info("VehicleEntry: the player got into " + carObject.path());
}

DriveOutcome VehicleEntry::GetOut() {
    if (!rt_.driving) {
        rt_.last = DriveOutcome::NoDriver;
        return rt_.last;
    }
    GetInTrigger* door = rt_.door.get();
    if (!door || door->driver() != rt_.driver.get()) {
        // The vehicle let the player go on its own (it went away): on foot again.
        returnToFoot(true);
        return rt_.last = DriveOutcome::Done;
    }
    // A refusal leaves rt_ untouched, so the player is still driving and can ask again.
    const DriveOutcome result = fromKit(door->leave());
    if (result != DriveOutcome::Done) {
        refuse(result);
        return rt_.last;
    }
    returnToFoot(true);
    return rt_.last = DriveOutcome::Done;
}

// Undoes enterVehicle from what rt_ recorded. Each reference is tested on its own, so a vehicle
// that has been destroyed does not stop the player's controls from coming back.
void VehicleEntry::returnToFoot(bool turnCamera) {
    if (!rt_.driving)
        return;
    // Cleared first, so a second call, such as onDestroy after onDisable, returns at the top.
    rt_.driving = false;
    CarController* car = rt_.car.get();
    if (car)
        if (auto* input = car->gameObject().getComponent<VehicleDriverInput>())
            input->setEnabled(false);
    if (GameObject* cam = rt_.carCamera.get())
        cam->setActive(false);
    if (GameObject* f = rt_.figure.get())
        f->setActive(false);
    if (GameObject* m = rt_.mesh.get(); m && rt_.meshWasActive)
        m->setActive(true);
    if (Behaviour* b = rt_.bridge.get())
        b->setEnabled(rt_.bridgeWasEnabled);
    if (!rt_.contextBefore.empty()) {
        Input::system().setBaseContext(rt_.contextBefore);
        rt_.contextBefore.clear();
    }
    if (UIManager* ui = UIManager::Instance()) {
        if (GameObject* c = ui->CarControls.get())
            c->setActive(false);
        if (GameObject* p = ui->PlayerControls.get())
            p->setActive(true);
    }
    // The view comes back behind the player, who faces the way the car did.
    if (turnCamera)
        if (CameraManager* rig = CameraManager::Instance())
            rig->CameraResetBack();
    Log::info("VehicleEntry: the player got out" + (car ? " of " + car->gameObject().path() : std::string()));
    // The references are dropped only now, after the steps above have used them; the next ride
    // must not start with leftovers from this one.
    rt_.door = nullptr;
    rt_.car = nullptr;
    rt_.driver = nullptr;
    rt_.carCamera = nullptr;
    rt_.figure = nullptr;
    rt_.mesh = nullptr;
    rt_.bridge = nullptr;
    rt_.refusalLeft = 0.0f;
    setLabel(DriveText);
}

// Each frame at the wheel: the car takes the player's input only while the player may act,
// and the player's figure stays hidden whatever else shows it.
void VehicleEntry::keepDriving() {
    CarController* car = rt_.car.get();
    if (!car)
        return;
    // The input is looked up afresh each time and written only when its state differs from what is
    // wanted.
    if (auto* input = car->gameObject().getComponent<VehicleDriverInput>()) {
        const bool wanted = playerMayAct();
        if (input->enabled() != wanted)
            input->setEnabled(wanted);
    }
    if (HidePlayerMesh)
        if (GameObject* m = rt_.mesh.get(); m && m->activeSelf())
            m->setActive(false);
}

void VehicleEntry::update() {
    // Once the time runs out, the label depends on whether the player is driving at that moment,
    // so a failed attempt to get out goes back to GetOutText.
    if (rt_.refusalLeft > 0.0f) {
        rt_.refusalLeft -= Time::deltaTime();
        if (rt_.refusalLeft <= 0.0f)
            setLabel(rt_.driving ? GetOutText : DriveText);
    }
    if (rt_.driving) {
        GetInTrigger* door = rt_.door.get();
        // The test for an empty driver is needed: if the player's object has gone and the volume
        // holds nobody, both sides would be null and compare equal, and the ride would seem to go
        // on.
        if (!door || !rt_.driver || door->driver() != rt_.driver.get()) {
            Log::info("VehicleEntry: the vehicle let the player go");
            // The camera is not turned here, as the player did not ask to get out. Control then
            // falls through, so the button is set for walking in the same frame.
            returnToFoot(false);
        } else {
            keepDriving();
            showButton(true);
            return;
        }
    }
    GameManager* gm = GameManager::Instance();
    // CanDrive is tested first, so the physics search is skipped while driving is not allowed.
    const bool shown = gm && gm->CanDrive && findDoor(true) != nullptr;
    showButton(shown);
}

// Switched off or gone with the player at the wheel: the player gets out where the vehicle
// allows it, and is on foot again in any case.
void VehicleEntry::onDisable() {
    if (!rt_.driving)
        return;
    // The answer from leave() is ignored: even if the vehicle refuses, the next call puts the
    // on-foot state back.
    if (GetInTrigger* door = rt_.door.get(); door && door->driver() == rt_.driver.get())
        door->leave();
    returnToFoot(false);
}

void VehicleEntry::onDestroy() {
    // Covers destruction without a disable beforehand; if onDisable has already run, this does
    // nothing.
    onDisable();
}

KARVOSSA_REFLECT(DriveOutcome) {
    // These numbers are written by hand and must match the enum in the header when an outcome is
    // added or moved.
    reflect::Enum<DriveOutcome>("DriveOutcome", {{"Done", 0},
                                                 {"NoVehicle", 1},
                                                 {"Occupied", 2},
                                                 {"NoDriver", 3},
                                                 {"TooFast", 4},
                                                 {"NoFreeSpot", 5},
                                                 {"NotAllowed", 6},
                                                 {"OutOfReach", 7},
                                                 {"NoControl", 8}});
}

KARVOSSA_REFLECT(VehicleEntry) {
    reflect::Class<VehicleEntry>("VehicleEntry")
        .base<Behaviour>()
        .field("DriveLabel", &VehicleEntry::DriveLabel)
        .field("DriveText", &VehicleEntry::DriveText)
        .field("GetOutText", &VehicleEntry::GetOutText)
        .field("TooFastText", &VehicleEntry::TooFastText)
        .field("NoRoomText", &VehicleEntry::NoRoomText)
        .field("RefusalSeconds", &VehicleEntry::RefusalSeconds)
        .field("HidePlayerMesh", &VehicleEntry::HidePlayerMesh)
        .field("SeatedFigure", &VehicleEntry::SeatedFigure)
        .field("CarCamera", &VehicleEntry::CarCamera)
        .field("DrivingContext", &VehicleEntry::DrivingContext)
        .field("SearchRadius", &VehicleEntry::SearchRadius)
        .field("VolumeLayers", &VehicleEntry::VolumeLayers)
        .property("isDriving", &VehicleEntry::isDriving)
        .property("Vehicle", &VehicleEntry::drivenVehicle)
        .property("LastOutcome", &VehicleEntry::lastOutcome)
        .op("Drive", &VehicleEntry::Drive)
        .op("GetIn", &VehicleEntry::GetIn)
        .op("GetOut", &VehicleEntry::GetOut)
        .op("LeaveVehicle", &VehicleEntry::LeaveVehicle);
}

} // namespace game
