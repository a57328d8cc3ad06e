// Components and records the scene tests place in their fixtures: one of every field kind,
// overloaded operations, a holder that removes later copies of itself, a lifecycle recorder.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/time.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"

#include <memory>
#include <string>
#include <vector>

namespace scenetest {

using namespace engine;

enum class Drug { Marijuana = 0, BathSalt = 1, Herion = 2 };

struct Order {
    int Quantity = 1;
    Drug drugType = Drug::Marijuana;
    Ref<Transform> Spot;
};

struct ProbeSettings {
    float Radius = 0.5f;
    std::vector<std::string> Layers;
};

struct Shop : Behaviour {
    int Cash = 200;
    float Price = 1.5f;
    bool Open = true;
    std::string Title;
    Drug Stock = Drug::Marijuana;
    Vec3 Spot{0.0f};
    Quat Facing = kIdentity;
    Color Tint;
    std::vector<int> Counts;
    std::vector<Order> Orders;
    std::shared_ptr<Order> Current;
    std::vector<std::shared_ptr<Order>> Shared;
    Ref<GameObject> Door;
    Ref<Transform> Point;
    Ref<Shop> Partner;
    TemplateRef RowTemplate;
    AssetRef<ProbeSettings> Probe;
    Event OnBuy;
    EventT<int> OnPaid;

    std::vector<std::string> calls;
    int Count() const { return static_cast<int>(Orders.size()); }
    int level = 1;
    int Level() const { return level; }
    void SetLevel(int v) { level = v; }

    void Buy() { calls.push_back("Buy"); }
    void Pay(int n) {
        Cash -= n;
        calls.push_back("Pay " + std::to_string(n));
    }
    void Note(std::string s) { calls.push_back("Note " + s); }
    void NoteNumber(float f) { calls.push_back("NoteNumber " + std::to_string(f)); }
    void Go(Transform* t) { calls.push_back("Go " + (t ? t->gameObject().name : std::string("null"))); }
    void Meet(Shop* s) { calls.push_back("Meet " + (s ? s->gameObject().name : std::string("null"))); }
    void Pick(Drug d) { calls.push_back("Pick " + std::to_string(static_cast<int>(d))); }
    void Pause() { engine::Time::setTimeScale(0.0f); }
};

struct BigShop : Shop {};

// Cannot be placed in a scene: the class is abstract.
struct Abstract : Behaviour {
    virtual void act() = 0;
};

// Survives scene changes and removes later copies of itself.
struct Holder : Behaviour {
    static Ref<Holder> Instance;
    int Serial = 0;
    void awake() override;
};

// Records its lifecycle calls in a shared list.
struct Recorder : Behaviour {
    static std::vector<std::string> log;
    std::string Label;
    void awake() override { log.push_back(Label + ".awake"); }
    void onEnable() override { log.push_back(Label + ".enable"); }
    void start() override { log.push_back(Label + ".start"); }
    void onDestroy() override { log.push_back(Label + ".destroy"); }
};

// A framework class with a dotted registered name ("Qv.Motor").
struct Motor : Behaviour {
    float Speed = 2.0f;
};

// Marks its object persistent when it wakes up.
struct Keeper : Behaviour {
    void awake() override;
};

// Registers the types above; tests call it so the registrations are linked in.
void registerTypes();
// The fixture content folder.
std::string fixtures();

} // namespace scenetest
