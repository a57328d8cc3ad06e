/*
 * Registers a small shop component with its record and enum, then uses them through the registry
 * as code without their C++ types would. An object's class is looked up first, and its owner
 * pointer is then passed to the fields and operations. The tests cover reading fields, lists and
 * enums, calling operations, and creating and copying components.
 */
#include "engine/reflect/reflect.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::reflect;

namespace {

enum class Drug { Marijuana = 0, BathSalt = 1, Herion = 2 };

struct Order {
    int Quantity = 1;
    Drug drugType = Drug::Marijuana;
};

struct Shop : Behaviour {
    int Cash = 200;
    std::vector<std::shared_ptr<Order>> Orders;
    Ref<Transform> Spot;
    Event OnBuy;
    std::string last;
    // Computed from the list and registered without a setter, so the registry shows it as
    // read-only.
    int Count() const { return static_cast<int>(Orders.size()); }
    void Buy() { last = "Buy"; }
    void Pay(int n) { Cash -= n; }
    void Go(Transform* t) { last = t ? t->gameObject().name : "null"; }
};

// Adds nothing of its own, so whatever is found by name on it must come from a registered base.
struct BigShop : Shop {};

KARVOSSA_REFLECT(TestShop) {
    Enum<Drug>("Drug", {{"Marijuana", 0}, {"BathSalt", 1}, {"Herion", 2}});
    Record<Order>("Order").field("Quantity", &Order::Quantity).field("drugType", &Order::drugType);
    Class<Shop>("Shop")
        .base<Behaviour>()
        .field("Cash", &Shop::Cash)
        .field("Orders", &Shop::Orders)
        .field("Spot", &Shop::Spot)
        .field("OnBuy", &Shop::OnBuy)
        .property("Count", &Shop::Count)
        .op("Buy", &Shop::Buy)
        .op("Pay", &Shop::Pay)
        .op("Go", &Shop::Go);
    Class<BigShop>("BigShop").base<Shop>();
}

} // namespace

TEST(Registry, FieldsListsRecordsAndEnumsAreReachableWithoutTheirCppTypes) {
    engine::testing::TestWorld w;
    auto& shop = w.create("shop").addComponent<BigShop>();
    shop.Orders.push_back(std::make_shared<Order>(Order{3, Drug::BathSalt}));
    const ClassInfo* c = Registry::instance().classOf(shop);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "BigShop");
    EXPECT_TRUE(c->isA(*Registry::instance().find("Behaviour")));
    // Fields and operations take this untyped pointer, so it must come from the class information
    // that they were found through.
    void* owner = c->ownerOf(&shop);

    const FieldInfo* cash = c->findField("Cash");
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->type()->kind, Kind::Int);
    EXPECT_EQ(*static_cast<int*>(cash->address(owner)), 200);

    const FieldInfo* orders = c->findField("Orders");
    const TypeInfo* list = orders->type();
    ASSERT_EQ(list->kind, Kind::List);
    void* listAddr = orders->address(owner);
    ASSERT_EQ(list->size(listAddr), 1u);
    const TypeInfo* elem = list->element();
    EXPECT_EQ(elem->kind, Kind::SharedRecord);
    // The list holds shared pointers, so the element's address is not yet the record's. This step
    // goes from the pointer to the order itself, whose fields can then be addressed.
    void* rec = elem->sharedGet(list->at(listAddr, 0));
    const FieldInfo* drug = elem->record()->findField("drugType");
    EXPECT_EQ(drug->type()->name, "Drug");
    EXPECT_EQ(drug->type()->enumName(drug->type()->enumGet(drug->address(rec))), "BathSalt");

    const FieldInfo* count = c->findField("Count");
    EXPECT_TRUE(count->readOnly);
    int n = 0;
    // A computed property has no stored value to point at, so it is copied into a variable of the
    // caller's, which must have the matching type. One order was added, so the result is 1.
    count->get(owner, &n);
    EXPECT_EQ(n, 1);
    const FieldInfo* enabled = c->findField("enabled");
    ASSERT_NE(enabled, nullptr) << "fields of registered bases are found";
}

TEST(Registry, OperationsAreCalledWithOneArgumentOfTheirKind) {
    engine::testing::TestWorld w;
    auto& shop = w.create("shop").addComponent<Shop>();
    auto& spot = w.create("spot");
    const ClassInfo* c = Registry::instance().classOf(shop);
    void* owner = c->ownerOf(&shop);
    c->findOps("Buy")[0]->call(owner, nullptr);
    EXPECT_EQ(shop.last, "Buy");
    const OpInfo* pay = c->findOps("Pay")[0];
    EXPECT_EQ(pay->arg()->kind, Kind::Int);
    int amount = 50;
    // Arguments are passed by address and must have the operation's own kind. Here 200 - 50 leaves
    // 150.
    pay->call(owner, &amount);
    EXPECT_EQ(shop.Cash, 150);
    const OpInfo* go = c->findOps("Go")[0];
    EXPECT_EQ(go->arg()->kind, Kind::ComponentRef);
    // The argument type makes its own holder for a reference, so the caller needs no C++ type for
    // it. Setting it reports whether the object fits.
    auto arg = go->arg()->make();
    EXPECT_FALSE(go->arg()->refSet(arg.get(), &spot)) << "an object is not a Transform; callers resolve it";
    EXPECT_TRUE(go->arg()->refSet(arg.get(), &spot.transform()));
    go->call(owner, arg.get());
    EXPECT_EQ(shop.last, "spot");
}

TEST(Registry, ComponentsAreCreatedByNameAndCopiedFieldByField) {
    engine::testing::TestWorld w;
    auto made = Registry::instance().create("Shop");
    ASSERT_NE(made, nullptr);
    auto& a = w.create("a").addComponent<Shop>();
    a.Cash = 7;
    auto& g = w.create("b");
    // The cast is valid because the component was created under the name of this very class.
    auto& b = static_cast<Shop&>(g.addComponent(std::move(made)));
    // The target comes first and the source second: the 7 from a replaces the starting 200 in b.
    Registry::instance().find("Shop")->copyComponent(b, a);
    EXPECT_EQ(b.Cash, 7);
    EXPECT_EQ(&b.gameObject(), &g) << "copying fields never copies identity";
}
