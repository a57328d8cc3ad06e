/*
 * Checks the JSON form of scene values on a live Shop component: reading JSON into its fields,
 * writing them back, comparing them with expected JSON, picking an operation by its argument and
 * resolving target strings. Each test walks a table of cases and prints the failing row. The
 * fixture loads Market, keeps a pointer to the Shop on City/Supplier and finds fields by name
 * through the reflection registry. References inside the JSON pass through the resolver class to
 * resolveTarget. googletest builds a new fixture for each test, so the scene is loaded again
 * before each one.
 */
#include "engine/scene/targets.h"
#include "engine/scene/value_json.h"
#include "tests/engine/scene/scene_fixture.h"

#include <nlohmann/json.hpp>

using namespace engine;
using namespace scenetest;
using nlohmann::json;

namespace {

// Resolves targets in the loaded scenes, as a script does.
class Targets final : public ReferenceResolver {
public:
    explicit Targets(Engine& e) : e_(e) {}
    Engine& engine() override { return e_; }
    // Returns null on failure and leaves resolveTarget's reason in error; the mismatch test
    // expects that reason behind the field's path, as in "Current.Spot: no object at @Nowhere".
    Object* resolveReference(const std::string& text, std::string& error) override {
        auto r = resolveTarget(e_, text, error);
        if (!r)
            return nullptr;
        // A component wins when the target names one, otherwise the object is returned. The cast
        // gives both arms of the conditional the common type Object*.
        return r->component ? static_cast<Object*>(r->component) : r->object;
    }

private:
    Engine& e_;
};

class ValueJson : public SceneTest {
protected:
    ValueJson() {
        // The load has to come first, because the lookup on the next line searches the objects it
        // creates.
        loadNow("Market");
        shop = component<Shop>("City/Supplier");
    }
    // Looks the field up from the shop's runtime class and sets owner to the instance holding it;
    // a field's address is computed from both. The helpers below dereference the result directly,
    // so name must be an existing field.
    const reflect::FieldInfo* field(const std::string& name, void*& owner) {
        const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(*shop);
        return findFieldOf(*cls, name, shop, nullptr, owner);
    }
    // The name serves twice: to find the field, and as the path that opens the error message
    // ("Cash: expects a whole number").
    bool read(const std::string& name, const json& v, std::string& error) {
        void* owner = nullptr;
        const reflect::FieldInfo* f = field(name, owner);
        Targets refs(world.engine());
        return fieldFromJson(v, *f, owner, refs, name, error);
    }
    json write(const std::string& name) {
        void* owner = nullptr;
        const reflect::FieldInfo* f = field(name, owner);
        return fieldToJson(*f, owner);
    }
    Shop* shop = nullptr;
};

} // namespace

TEST_F(ValueJson, ValuesOfEveryKindReadAndWriteBack) {
    struct Case {
        const char* field;
        json in;
        // Differs from the input where several spellings share one written form, such as an enum
        // given by number and written by name.
        json out;
    };
    // In nlohmann's brace syntax a list made up of pairs that start with a string becomes an
    // object, and other lists become arrays. So {{"Quantity", 2}} is an object, and one more pair
    // of braces makes an array holding it. Some values are normalized on the way: -90 degrees
    // comes back as 270, a colour of three numbers gains alpha 1, and hex 80 is 128 / 255, written
    // as 0.5019608. A reference comes back in the form its field holds, so a Shop target stored in
    // Door is written as the plain object.
    const std::vector<Case> cases = {
        {"Cash", 5, 5},
        {"Cash", 6.0, 6},
        {"Price", 0.3, 0.3},
        {"Open", true, true},
        {"Title", "Shop \"One\"", "Shop \"One\""},
        {"Stock", "BathSalt", "BathSalt"},
        {"Stock", 2, "Herion"},
        {"Spot", {1.5, -2, 3}, {1.5, -2, 3}},
        {"Facing", {0, 90, 0}, {0, 90, 0}},
        {"Facing", {0, -90, 0}, {0, 270, 0}},
        {"Tint", "#FF000080", {1, 0, 0, 0.5019608}},
        {"Tint", {0.5, 0.25, 1}, {0.5, 0.25, 1, 1}},
        {"Counts", json::array(), json::array()},
        {"Counts", {3, 4}, {3, 4}},
        {"Orders", {{{"Quantity", 2}}}, {{{"Quantity", 2}, {"drugType", "Marijuana"}, {"Spot", nullptr}}}},
        {"Current", nullptr, nullptr},
        {"Current",
         {{"drugType", "Herion"}, {"Spot", "@City"}},
         {{"Quantity", 1}, {"drugType", "Herion"}, {"Spot", "@City#Transform"}}},
        {"Door", "@City/Door", "@City/Door"},
        {"Door", "@City/Supplier#Shop", "@City/Supplier"},
        {"Point", "@Rival#BigShop", "@Rival#Transform"},
        {"Partner", "#Shop[2]", "@Row1#Shop"},
        {"Partner", nullptr, nullptr},
        {"RowTemplate", "template:market/row", "template:market/row"},
        {"RowTemplate", "@Row1", "@Row1"},
        {"Probe", "asset:probe", "asset:probe"},
        {"OnBuy",
         {{{"target", "#BigShop"}, {"op", "Pick"}, {"arg", "BathSalt"}}},
         {{{"target", "@Rival#BigShop"}, {"op", "Pick"}, {"arg", "BathSalt"}}}},
        {"Level", 4, 4},
    };
    // Rows share one shop and run in order. Current is set to null first, and the next row, which
    // gives no Quantity, then expects 1.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(read(c.field, c.in, error)) << c.field << " " << c.in << ": " << error;
        // json compares numbers exactly, so 0.3 must come back as 0.3 without float noise such as
        // 0.30000001.
        EXPECT_EQ(write(c.field), c.out) << c.field << " " << c.in;
    }
    EXPECT_EQ(write("Count"), 1) << "a read-only property is written out";
}

TEST_F(ValueJson, AMismatchNamesThePlaceAndWhatWasExpected) {
    struct Case {
        const char* field;
        json in;
        // A part of the message, searched for anywhere in it, so a row can leave out wording that
        // it does not test.
        const char* said;
    };
    // 3000000000 is whole but above 2147483647, the 32-bit maximum, and gets the same message as a
    // fraction. Paths inside lists count from zero: the second order's bad key is reported at
    // Orders[1].Qty.
    const std::vector<Case> cases = {
        {"Cash", 1.5, "Cash: expects a whole number, got 1.5"},
        {"Cash", 3000000000LL, "Cash: expects a whole number"},
        {"Cash", true, "Cash: expects a whole number"},
        {"Open", 1, "Open: expects true or false, got 1"},
        {"Stock", 7, "Stock: expects a Drug (Marijuana, BathSalt, Herion, or its number), got 7"},
        {"Spot", {1, 2}, "Spot: expects [x, y, z]"},
        {"Tint", "#GG0000", "Tint: expects [r, g, b]"},
        {"Orders", {{{"Quantity", 1}}, {{"Qty", 1}}}, "Orders[1].Qty: Order has no field \"Qty\""},
        {"Current", {{"Spot", "@Nowhere"}}, "Current.Spot: no object at @Nowhere"},
        {"Partner", "@City/Door",
         "Partner: expects a reference to a Shop; @City/Door (a GameObject) is not one"},
        {"Partner", "City", "Partner: expects a reference to a Shop"},
        {"RowTemplate", "market/row", "RowTemplate: expects \"template:NAME\""},
        {"RowTemplate", "template:market/nothing", "no template \"market/nothing\""},
        {"Probe", "asset:../probe", "\"../probe\" is not a valid asset name"},
        {"OnBuy",
         {{{"target", "#Shop"}, {"op", "Pay"}}},
         "OnBuy[0]: Shop.Pay takes int; the call gives no argument"},
        {"OnBuy", {{{"target", "#Shop"}, {"op", "Buy"}, {"when", 1}}}, "OnBuy[0]: unknown key \"when\""},
        {"Count", 1, "Count: is read-only"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(read(c.field, c.in, error)) << c.field << " " << c.in;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.field << ": " << error;
    }
}

TEST_F(ValueJson, MatchingAllowsFloatToleranceEnumsByNameOrNumberAndReferencesByTarget) {
    struct Case {
        const char* field;
        json expected;
        bool matches;
    };
    // These rows are compared with the shop as the scene loaded it. The Price rows bracket the
    // tolerance: 2.25005 matches and 2.2502 does not. Angles match modulo a full turn, so 360
    // equals 0. An object matches on the fields it names, so {"Quantity": 7} ignores the other
    // fields of Current, while a list must have the full length: [1, 2] fails against three
    // counts.
    const std::vector<Case> cases = {
        {"Price", 2.25005, true},
        {"Price", 2.2502, false},
        {"Cash", 50, true},
        {"Cash", 50.00001, true},
        {"Cash", "50", false},
        {"Stock", "Herion", true},
        {"Stock", 2, true},
        {"Stock", "Marijuana", false},
        {"Facing", {360, 45, 0}, true},
        {"Facing", {0, 46, 0}, false},
        {"Tint", "#FF000080", true},
        {"Counts", {1, 2, 3}, true},
        {"Counts", {1, 2}, false},
        {"Orders", {{{"Quantity", 4}}}, true},
        {"Orders", {{{"Quantity", 5}}}, false},
        {"Current", {{"Quantity", 7}}, true},
        {"Partner", "#BigShop", true},
        {"Partner", "@Rival#Shop", true},
        {"Partner", "#Shop", false},
        {"Point", "@City/Door", true},
        {"Door", nullptr, false},
        {"RowTemplate", "template:market/row", true},
        {"Probe", "asset:probe", true},
    };
    Targets refs(world.engine());
    for (const auto& c : cases) {
        void* owner = nullptr;
        const reflect::FieldInfo* f = field(c.field, owner);
        std::string found;
        // The found text is filled by the comparison and is used here just to explain a failing
        // row.
        EXPECT_EQ(valueMatches(*f->type(), f->address(owner), c.expected, refs, found), c.matches)
            << c.field << " against " << c.expected << " (found " << found << ")";
    }
}

TEST_F(ValueJson, OverloadsAreToldApartByTheArgumentsKind) {
    struct Case {
        const char* op;
        json arg; // null: no argument
        // Kept apart from arg so that a call without an argument passes a null pointer instead of
        // a pointer to a JSON null.
        bool given;
        const char* result; // the call made, or a part of the error
    };
    // Note has a text and a number form: "hi" picks the first, while 2.5 and the integer 3 both
    // pick the second, which logs six decimals. Pick accepts an enum name or its number, so
    // "Herion" arrives as 2.
    const std::vector<Case> cases = {
        {"Buy", nullptr, false, "Buy"},
        {"Note", "hi", true, "Note hi"},
        {"Note", 2.5, true, "NoteNumber 2.500000"},
        {"Note", 3, true, "NoteNumber 3.000000"},
        {"Go", "@City/Door", true, "Go Door"},
        {"Go", "#BigShop", true, "Go Rival"},
        {"Meet", "#BigShop", true, "Meet Rival"},
        {"Meet", "@City/Door", true, "expects a reference to a Shop"},
        {"Pick", "Herion", true, "Pick 2"},
        {"Pick", 1, true, "Pick 1"},
        {"Buy", 1, true, "Shop.Buy takes no argument; got 1"},
        {"Pay", nullptr, false, "Shop.Pay takes int; the call gives no argument"},
        {"Sell", nullptr, false, "Shop has no operation \"Sell\""},
    };
    Targets refs(world.engine());
    for (const auto& c : cases) {
        // Emptied for each row so that entry 0 below belongs to this row's call.
        shop->calls.clear();
        PreparedCall call;
        std::string error;
        if (prepareCall(*shop, c.op, c.given ? &c.arg : nullptr, refs, nullptr, call, error)) {
            call.invoke();
            // Must stop the test on failure, since the next line indexes the list.
            ASSERT_EQ(shop->calls.size(), 1u) << c.op;
            EXPECT_EQ(shop->calls[0], c.result) << c.op << " " << c.arg;
        } else {
            EXPECT_NE(error.find(c.result), std::string::npos) << c.op << " " << c.arg << ": " << error;
        }
    }
}

TEST_F(ValueJson, TargetsReachObjectsComponentsAndTheValuesBehindThem) {
    // Additive loading keeps Market in place, so targets in both scenes can be reached.
    loadNow("Keep", LoadSceneMode::Additive);
    struct Case {
        const char* target;
        const char* value; // the value's JSON, or the name of the object reached, or an error part
    };
    // Indexes count from zero and #Shop alone means the first one. A BigShop counts as a Shop,
    // which is why #Shop[1] is Rival. Dots may belong to the type name: Qv.Motor.Speed is the
    // field Speed of the type Qv.Motor.
    const std::vector<Case> cases = {
        {"@City", "object City"},
        {"@City/Supplier", "object Supplier"},
        {"@City#Transform", "component City"},
        {"#Shop", "component Supplier"},
        {"#Shop[1]", "component Rival"},
        {"#Shop[2]", "component Row1"},
        {"#BigShop", "component Rival"},
        {"#Keeper", "component Kept"},
        {"#Qv.Motor", "component Motorist"},
        {"#Qv.Motor.Speed", "4"},
        {"@Motorist#Qv.Motor.Speed", "4"},
        {"#Qv.Motr.Speed", "error: unknown type in \"#Qv.Motr.Speed\""},
        {"#Shop.Partner", "component Rival"},
        {"#Shop.Partner.Cash", "200"},
        {"#Shop.Door.name", "\"Door\""},
        {"#Shop.Orders[0].Quantity", "4"},
        {"#Shop.Current.Quantity", "7"},
        {"#Shop.Counts[2]", "3"},
        {"#Shop.Count", "1"},
        {"@City/Supplier#Shop[1]", "error: @City/Supplier has no Shop [1]"},
        {"#Shop[9]", "error: no Shop [9] in the loaded scenes"},
        {"@City/Nope", "error: no object at @City/Nope"},
        {"#Shop.Nope", "error: Shop has no field \"Nope\""},
        {"#Shop.Counts[5]", "error: Counts has 3 items; [5] is out of range"},
        {"#Shop.Cash.Value", "error: Cash has no fields"},
        {"#Nope", "error: unknown type in \"#Nope\""},
        {"#BigShop.Door.name", "error: Door is null"},
        {"City", "error: a target starts with @"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto r = resolveTarget(world.engine(), c.target, error);
        // Turns the result into one comparable string. A plain value is dumped as JSON; a field of
        // a reference kind falls through to the last two branches, so #Shop.Partner gives
        // "component Rival" and not its JSON.
        std::string got;
        if (!r)
            got = "error: " + error;
        else if (r->type && !r->component && !r->object)
            got = valueToJson(*r->type, r->address).dump();
        else if (r->type &&
                 (r->type->kind != reflect::Kind::ObjectRef && r->type->kind != reflect::Kind::ComponentRef))
            got = valueToJson(*r->type, r->address).dump();
        else if (r->component)
            got = "component " + r->component->gameObject().name;
        else
            got = "object " + r->object->name;
        EXPECT_NE(got.find(c.value), std::string::npos) << c.target << " gave " << got;
    }
}
