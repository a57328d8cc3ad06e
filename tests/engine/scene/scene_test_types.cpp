/*
 * Holds the statics of the test components, the awake() methods that act on their own object, and
 * the reflection entries through which fixture files reach types, fields and operations. The
 * SceneTest constructor calls registerTypes() before a scene is loaded.
 */
#include "tests/engine/scene/scene_test_types.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"

namespace scenetest {

Ref<Holder> Holder::Instance;
std::vector<std::string> Recorder::log;

// A later copy destroys its object and returns before it touches Instance, so the first Holder
// stays registered and persistent.
void Holder::awake() {
    if (Instance) {
        gameObject().engine().destroy(&gameObject());
        return;
    }
    Instance = this;
    gameObject().engine().markPersistent(gameObject());
}

void Keeper::awake() {
    gameObject().engine().markPersistent(gameObject());
}

// The macro must expand to a string literal, since it is joined to the path by literal
// concatenation.
std::string fixtures() {
    return KARVOSSA_SOURCE_DIR "/tests/engine/scene/fixtures";
}

void registerTypes() {
    // A function-local static runs its initialiser once per process, so the constructor of each
    // test can call this freely.
    static const bool done = [] {
        using namespace engine::reflect;
        Enum<Drug>("Drug", {{"Marijuana", 0}, {"BathSalt", 1}, {"Herion", 2}});
        Record<Order>("Order")
            .field("Quantity", &Order::Quantity)
            .field("drugType", &Order::drugType)
            .field("Spot", &Order::Spot);
        Record<ProbeSettings>("ProbeSettings")
            .field("Radius", &ProbeSettings::Radius)
            .field("Layers", &ProbeSettings::Layers);
        // The quoted names are what fixtures and scripts write, so renaming one breaks them. Two
        // "Note" entries form an overload.
        Class<Shop>("Shop")
            .base<Behaviour>()
            .field("Cash", &Shop::Cash)
            .field("Price", &Shop::Price)
            .field("Open", &Shop::Open)
            .field("Title", &Shop::Title)
            .field("Stock", &Shop::Stock)
            .field("Spot", &Shop::Spot)
            .field("Facing", &Shop::Facing)
            .field("Tint", &Shop::Tint)
            .field("Counts", &Shop::Counts)
            .field("Orders", &Shop::Orders)
            .field("Current", &Shop::Current)
            .field("Shared", &Shop::Shared)
            .field("Door", &Shop::Door)
            .field("Point", &Shop::Point)
            .field("Partner", &Shop::Partner)
            .field("RowTemplate", &Shop::RowTemplate)
            .field("Probe", &Shop::Probe)
            .field("OnBuy", &Shop::OnBuy)
            .field("OnPaid", &Shop::OnPaid)
            .property("Count", &Shop::Count)
            .property("Level", &Shop::Level, &Shop::SetLevel)
            .op("Buy", &Shop::Buy)
            .op("Pay", &Shop::Pay)
            .op("Note", &Shop::Note)
            .op("Note", &Shop::NoteNumber)
            .op("Go", &Shop::Go)
            .op("Meet", &Shop::Meet)
            .op("Pick", &Shop::Pick)
            .op("Pause", &Shop::Pause);
        Class<BigShop>("BigShop").base<Shop>();
        // Registered although it cannot be created, so that a scene naming it is told "is
        // abstract" rather than "unknown component type".
        Class<Abstract>("Abstract").base<Behaviour>();
        Class<Holder>("Holder").base<Behaviour>().field("Serial", &Holder::Serial);
        Class<Recorder>("Recorder").base<Behaviour>().field("Label", &Recorder::Label);
        Class<Keeper>("Keeper").base<Behaviour>();
        Class<Motor>("Qv.Motor").base<Behaviour>().field("Speed", &Motor::Speed);
        return true;
    }();
    (void)done;
}

} // namespace scenetest
