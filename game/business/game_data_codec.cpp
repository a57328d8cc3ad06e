// GameData to and from MS-NRBF. The layout is the one the .NET runtime writes for these classes:
// each list is the runtime's generic list (`_items`, `_size`, `_version`) whose item array is typed
// with the record class, and a DrugItems value is an enum written in place as a one-member record
// named after the enum (`value__`). The reader also takes a DrugItems written as a plain Int32.
//
// Saving writes the bytes directly and loading reads them straight into the records
// (game_data_wire.h); the generic graph of engine/serial stays the reference both are held to,
// and decides every file the direct reader does not take. The records are decoded by one decoder
// over either kind of graph, so the checks and their messages are the same whichever read it.
#include "game/business/game_data_codec.h"

#include "engine/serial/nrbf.h"
#include "game/business/game_data_wire.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>

namespace game {
namespace {

using engine::nrbf::BinaryType;
using engine::nrbf::ClassInfo;
using engine::nrbf::Graph;
using engine::nrbf::Object;
using engine::nrbf::ObjectKind;
using engine::nrbf::PrimitiveType;
using engine::nrbf::TypeInfo;
using engine::nrbf::Value;

// The head of the full name of a generic list class with one type argument; the item's class, its
// library and two closing brackets follow.
constexpr const char* kListPrefix = "System.Collections.Generic.List`1[[";

// For CustomerOrderData this gives the prefix, the item, a comma and a space, the whole
// kGameDataLibrary text and the closing brackets: 35 + 17 + 2 + 70 + 2 = 126 characters.
// Decoder::list takes the same name apart again, so a change of the separator has to be made in
// both.
std::string listClassName(std::string_view item) {
    return std::string(kListPrefix) + std::string(item) + ", " + std::string(kGameDataLibrary) + "]]";
}

// Cuts at the first comma and trims spaces, so version, culture and key token play no part in a
// comparison. Without a comma, find gives npos and the whole text is the name. Leading spaces do
// occur: Decoder::list passes the part after the item's comma, which starts with one in the names
// built above.
std::string_view simpleName(std::string_view assembly) {
    std::string_view s = assembly.substr(0, assembly.find(','));
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A file that names another version of the library still passes, as both sides are cut to the
// simple name.
bool isGameLibrary(std::string_view assembly) {
    return simpleName(assembly) == simpleName(kGameDataLibrary);
}

// The runtime's own library: written without a library record, or as mscorlib by runtimes that
// forward their core types to it.
bool isRuntimeLibrary(std::string_view assembly) {
    return assembly.empty() || simpleName(assembly) == "mscorlib";
}

// Builds the generic graph for one GameData: the constructor registers the class layouts, then
// encode adds the objects, children before the object that holds them. The graph and shared_ only
// grow, so an Encoder serves a single encode call.
class Encoder {
public:
    // The order of members in each layout is the order in which the methods below must give the
    // values, because an object's values are matched to its members by position alone.
    Encoder() {
        const std::string lib(kGameDataLibrary);
        const TypeInfo i32 = TypeInfo::ofPrimitive(PrimitiveType::Int32);
        const TypeInfo drug = TypeInfo::ofClass("DrugItems", lib);
        gameData_ =
            g_.addClass({"GameData",
                         lib,
                         {{"DataContainerList", TypeInfo::ofClass("DrugItemDataContain", lib)},
                          {"PlayerOwnedItemsContainer", TypeInfo::ofClass("PlayerOwnedDrugItems", lib)}}});
        contain_ =
            g_.addClass({"DrugItemDataContain",
                         lib,
                         {{"TotalMailsCounter", i32},
                          {"Container", TypeInfo::ofSystemClass(listClassName("CustomerOrderData"))}}});
        bag_ = g_.addClass(
            {"PlayerOwnedDrugItems",
             lib,
             {{"PlayerOwnedItems", TypeInfo::ofSystemClass(listClassName("SupplierOrderData"))}}});
        // The list classes belong to the runtime and so have an empty library; the game's library
        // appears in their names and in the type of their item array.
        mailList_ = g_.addClass(listClass("CustomerOrderData"));
        bagList_ = g_.addClass(listClass("SupplierOrderData"));
        mail_ = g_.addClass({"CustomerOrderData",
                             lib,
                             {{"IsComplete", TypeInfo::ofPrimitive(PrimitiveType::Boolean)},
                              {"Index", i32},
                              {"QuantityOfItemCustomerWants", i32},
                              {"drugType", drug}}});
        entry_ = g_.addClass({"SupplierOrderData",
                              lib,
                              {{"ItemDrug", drug},
                               {"QuantityOfItemPlayerWants", i32},
                               {"UserOwnedItemQuantity", i32},
                               {"Price", i32}}});
        drug_ = g_.addClass({"DrugItems", lib, {{"value__", i32}}});
    }

    // The braces evaluate contain before bag, so the mails' objects enter the graph before the
    // bag's, and the root is added last, once the indices of its two parts are known. A graph the
    // writer refuses comes back as an empty vector.
    std::vector<std::uint8_t> encode(const GameData& data) {
        Object root{ObjectKind::Class,
                    gameData_,
                    {},
                    false,
                    {contain(data.DataContainerList.get()), bag(data.PlayerOwnedItemsContainer.get())}};
        g_.root = g_.addObject(std::move(root));
        engine::nrbf::WriteResult written = engine::nrbf::writeGraph(g_);
        return written.ok() ? std::move(written.bytes) : std::vector<std::uint8_t>{};
    }

private:
    Graph g_;
    std::uint32_t gameData_, contain_, bag_, mailList_, bagList_, mail_, entry_, drug_;
    // Object index by record address. A record held twice gets one object, which is how the
    // sharing between holders survives in the file.
    std::unordered_map<const void*, std::uint32_t> shared_;

    static ClassInfo listClass(const char* item) {
        return {listClassName(item),
                {},
                {{"_items", TypeInfo::ofClass(std::string(item) + "[]", std::string(kGameDataLibrary))},
                 {"_size", TypeInfo::ofPrimitive(PrimitiveType::Int32)},
                 {"_version", TypeInfo::ofPrimitive(PrimitiveType::Int32)}}};
    }

    // Appends a class object and returns a reference to it by index. With inlineValue set, the
    // object is marked to be written inside its holder instead of as a referenced record.
    Value add(std::uint32_t classIndex, std::vector<Value> values, bool inlineValue = false) {
        return Value::object(
            g_.addObject({ObjectKind::Class, classIndex, {}, inlineValue, std::move(values)}));
    }

    // Each call makes a new object, since an enum is a plain value and has no identity to share.
    Value drug(DrugItems d) { return add(drug_, {Value::int32(static_cast<std::int32_t>(d))}, true); }

    Value contain(const DrugItemDataContain* c) {
        // A null part stays null in the file; it is the decoder that turns it into an empty one.
        if (!c)
            return Value::null();
        return add(contain_,
                   {Value::int32(c->TotalMailsCounter), list(mailList_, "CustomerOrderData", c->Container)});
    }

    Value bag(const PlayerOwnedDrugItems* b) {
        if (!b)
            return Value::null();
        return add(bag_, {list(bagList_, "SupplierOrderData", b->PlayerOwnedItems)});
    }

    Value record(const CustomerOrderData& m) {
        return add(mail_, {Value::boolean(m.IsComplete), Value::int32(m.Index),
                           Value::int32(m.QuantityOfItemCustomerWants), drug(m.drugType)});
    }

    // Overloaded with the mail version above so that the list template can call record for either
    // type.
    Value record(const SupplierOrderData& s) {
        return add(entry_, {drug(s.ItemDrug), Value::int32(s.QuantityOfItemPlayerWants),
                            Value::int32(s.UserOwnedItemQuantity), Value::int32(s.Price)});
    }

    // The item array is exactly as long as the list; the runtime grows it on the next add.
    template <typename Record>
    Value list(std::uint32_t listClass, const char* item, const std::vector<std::shared_ptr<Record>>& items) {
        Object array{ObjectKind::Array, 0, TypeInfo::ofClass(item, std::string(kGameDataLibrary)), false, {}};
        array.values.reserve(items.size());
        for (const std::shared_ptr<Record>& r : items) {
            // A null entry is written as a null and keeps its place, so the entries after it do
            // not shift.
            if (!r) {
                array.values.push_back(Value::null());
                continue;
            }
            // Finds or inserts in one lookup, with 0 as a temporary index until the record is
            // added. record does not touch shared_, so the iterator stays valid across the call.
            // For the list A, B, A the third entry finds A's index and adds no object.
            auto [it, fresh] = shared_.try_emplace(r.get(), 0);
            if (fresh)
                it->second = record(*r).index();
            array.values.push_back(Value::object(it->second));
        }
        const auto size = static_cast<std::int32_t>(items.size());
        // The array has to enter the graph before the list object, which refers to it by index.
        Value arrayValue = Value::object(g_.addObject(std::move(array)));
        return add(listClass, {arrayValue, Value::int32(size), Value::int32(0)});
    }
};

// Where a problem was found, put into words only when there is one.
struct Where {
    // A borrowed pointer, which the callers fill with string literals. An index of -1 means the
    // path as a whole, while 3 gives a text such as GameData.DataContainerList.Container[3].
    const char* path;
    std::int64_t index = -1;
    std::string str() const {
        return index < 0 ? std::string(path) : std::string(path) + "[" + std::to_string(index) + "]";
    }
};

// The declared type a member must have. Drug is met by an Int32 or by the DrugItems class; Object
// is met by class and object types, and the real class is checked only when the value is followed.
enum class Want : std::uint8_t { Bool, Int32, Drug, Object };

struct Expect {
    const char* name;
    Want want;
};

// The generic graph as the decoder reads it.
struct GraphView {
    // Borrowed, as in WireView below: the graph has to outlive the decoder that reads through the
    // view.
    const Graph& g;
    std::uint32_t root() const { return g.root; }
    std::size_t objectCount() const { return g.objects.size(); }
    const ClassInfo* classOf(std::uint32_t o) const { return g.classOf(o); }
    bool isArray(std::uint32_t o) const { return g.objects[o].kind == ObjectKind::Array; }
    const TypeInfo& elementType(std::uint32_t o) const { return g.objects[o].elementType; }
    std::size_t valueCount(std::uint32_t o) const { return g.objects[o].values.size(); }
    const Value& value(std::uint32_t o, std::size_t k) const { return g.objects[o].values[k]; }
};

// The direct reader's tables as the decoder reads them.
struct WireView {
    const wire::WireGraph& g;
    std::uint32_t root() const { return g.root; }
    std::size_t objectCount() const { return g.objects.size(); }
    const ClassInfo* classOf(std::uint32_t o) const {
        // An array has no class, and neither has an index past the table. The decoder reads the
        // null as an array standing where a class belongs.
        return o < g.objects.size() && !g.objects[o].array ? &g.classes[g.objects[o].classIndex] : nullptr;
    }
    bool isArray(std::uint32_t o) const { return g.objects[o].array; }
    const TypeInfo& elementType(std::uint32_t o) const { return g.elementTypes[g.objects[o].elementType]; }
    std::size_t valueCount(std::uint32_t o) const { return g.objects[o].count; }
    // The values of all objects share one vector, so member or element k lies k places after the
    // object's first.
    const Value& value(std::uint32_t o, std::size_t k) const { return g.values[g.objects[o].first + k]; }
};

// Walks the graph from the root and builds the records. Either view fits, as both offer the same
// calls. A step that fails stores its message through fail and returns false, and each caller
// passes the false up, so the first problem met is the one reported.
template <typename View>
class Decoder {
public:
    explicit Decoder(View g) : g_(g) {}

    // The root's name and library are checked here before layout sees them, so that a readable
    // graph of another kind ends as NotGameData and not as Unreadable. The data is handed over
    // only after the whole walk has succeeded; a half-filled GameData is dropped.
    GameDataDecodeResult decode() {
        GameDataDecodeResult result;
        const ClassInfo* root = g_.classOf(g_.root());
        if (!root || root->name != "GameData" || !isGameLibrary(root->library)) {
            result.status = GameDataDecodeStatus::NotGameData;
            result.message = "the root object is " + (root ? "a " + root->name : std::string("an array")) +
                             ", not a GameData";
            return result;
        }
        auto data = std::make_shared<GameData>();
        // One slot per object in the graph, so that an object's index is also its slot. The tables
        // are not resized after this, which keeps the references held inside mail and entry valid.
        mails_.resize(g_.objectCount());
        entries_.resize(g_.objectCount());
        if (!gameData(g_.root(), *data)) {
            result.status = GameDataDecodeStatus::Unreadable;
            result.message = std::move(error_);
            return result;
        }
        result.data = std::move(data);
        return result;
    }

private:
    View g_;
    std::string error_;
    // The records made so far, by object, so that a record held twice is made once.
    std::vector<std::shared_ptr<CustomerOrderData>> mails_;
    std::vector<std::shared_ptr<SupplierOrderData>> entries_;
    // A class that passed a layout check passes it again with the same positions.
    struct Checked {
        // Compared by address, which is enough because the class tables do not change while the
        // decoder runs.
        const ClassInfo* cls = nullptr;
        // Four places cover the largest layout that goes through cachedLayout; copy_n takes the
        // first N of them.
        std::array<std::uint32_t, 4> at{};
    };
    Checked mailLayout_, entryLayout_, drugLayout_;

    // layout() for the many records of one class: checked once, then by its positions.
    template <std::size_t N>
    bool cachedLayout(Checked& cache, std::uint32_t object, const char* name, std::span<const Expect> expect,
                      std::array<std::uint32_t, N>& at, const Where& where) {
        const ClassInfo* info = g_.classOf(object);
        // The test for null comes first because classOf gives null for an array and an unused
        // cache holds null as well: without it an array would match the empty cache and pass as a
        // record.
        if (info && info == cache.cls) {
            std::copy_n(cache.at.begin(), N, at.begin());
            return true;
        }
        if (!layout(object, name, false, expect, at, where))
            return false;
        // Stored only after the full check has passed, so a refused class cannot get into the
        // cache.
        cache.cls = info;
        std::copy_n(at.begin(), N, cache.at.begin());
        return true;
    }

    bool fail(const Where& where, const std::string& what) {
        error_ = where.str() + ": " + what;
        return false;
    }

    // Checks that `object` is a class of that name with exactly the expected members and gives the
    // position of each expected member in the object's values.
    bool layout(std::uint32_t object, const char* name, bool runtimeClass, std::span<const Expect> expect,
                std::span<std::uint32_t> at, const Where& where) {
        const std::size_t N = expect.size();
        const ClassInfo* info = g_.classOf(object);
        if (!info)
            return fail(where, std::string("an array where a ") + name + " belongs");
        // A runtime class is compared by prefix, since a list's full name goes on with the item's
        // library; list() checks that rest itself.
        const bool nameOk = runtimeClass ? info->name.starts_with(name) : info->name == name;
        if (!nameOk)
            return fail(where, "a " + info->name + " where a " + name + " belongs");
        if (runtimeClass ? !isRuntimeLibrary(info->library) : !isGameLibrary(info->library))
            return fail(where, std::string(name) + " from the unexpected library \"" + info->library + "\"");
        // An equal count, together with finding every expected name below, rules out extra members
        // without looking for them.
        if (info->members.size() != N)
            return fail(where, std::string(name) + " with " + std::to_string(info->members.size()) +
                                   " members instead of " + std::to_string(N));
        // Members are found by name, so the file may hold them in any order. If a mail's class
        // lists Index first and IsComplete second, at begins with 1, 0, and the values are then
        // read from those positions.
        for (std::size_t k = 0; k < N; ++k) {
            std::size_t m = 0;
            while (m < N && info->members[m].name != expect[k].name)
                ++m;
            if (m == N)
                return fail(where, std::string(name) + " without its member " + expect[k].name);
            const TypeInfo& t = info->members[m].type;
            bool typeOk = false;
            switch (expect[k].want) {
            case Want::Bool:
                typeOk = t.binaryType == BinaryType::Primitive && t.primitive == PrimitiveType::Boolean;
                break;
            case Want::Int32:
                typeOk = t.binaryType == BinaryType::Primitive && t.primitive == PrimitiveType::Int32;
                break;
            case Want::Drug:
                // Both ways of writing a DrugItems pass here; drug() tells them apart by the value
                // itself.
                typeOk = (t.binaryType == BinaryType::Primitive && t.primitive == PrimitiveType::Int32) ||
                         (t.binaryType == BinaryType::Class && t.className == "DrugItems");
                break;
            case Want::Object:
                typeOk = t.binaryType == BinaryType::Class || t.binaryType == BinaryType::SystemClass ||
                         t.binaryType == BinaryType::Object;
                break;
            }
            if (!typeOk)
                return fail(where, std::string(name) + "." + expect[k].name + " is not of the saved type");
            at[k] = static_cast<std::uint32_t>(m);
        }
        return true;
    }

    const Value& value(std::uint32_t object, std::uint32_t member) const { return g_.value(object, member); }

    // The layout check fixed the declared type, so these members always hold an Int32.
    static std::int32_t int32(const Value& v) { return v.asInt32().value_or(0); }

    bool drug(const Value& v, DrugItems& out, const Where& where) {
        // The number is taken as it stands, unnamed values included, so that 7 stays 7 after a
        // load and a save.
        if (auto plain = v.asInt32()) {
            out = static_cast<DrugItems>(*plain);
            return true;
        }
        // A null lands here. Unlike a null list or a null part of the root it is refused, because
        // an enum member has no empty form.
        if (!v.isObject())
            return fail(where, "a DrugItems value is missing");
        static constexpr std::array<Expect, 1> kEnum{{{"value__", Want::Int32}}};
        std::array<std::uint32_t, 1> at{};
        // Each mail and bag entry with an enum record comes through here, so the check of the
        // DrugItems class is cached like that of the records.
        if (!cachedLayout(drugLayout_, v.index(), "DrugItems", kEnum, at, where))
            return false;
        out = static_cast<DrugItems>(value(v.index(), at[0]).asInt32().value_or(0));
        return true;
    }

    bool gameData(std::uint32_t object, GameData& out) {
        static constexpr std::array<Expect, 2> kGameData{
            {{"DataContainerList", Want::Object}, {"PlayerOwnedItemsContainer", Want::Object}}};
        std::array<std::uint32_t, 2> at{};
        if (!layout(object, "GameData", false, kGameData, at, {"GameData"}))
            return false;
        // A null part of the root is read as a new, empty one: the game reads both parts unguarded.
        const Value& contain = value(object, at[0]);
        // The new GameData already holds an empty mail list and an empty bag, so skipping a null
        // part is all that is needed.
        if (!contain.isNull() && !mailList(contain, *out.DataContainerList))
            return false;
        const Value& bag = value(object, at[1]);
        if (!bag.isNull() && !bagList(bag, *out.PlayerOwnedItemsContainer))
            return false;
        return true;
    }

    bool mailList(const Value& v, DrugItemDataContain& out) {
        static constexpr std::array<Expect, 2> kContain{
            {{"TotalMailsCounter", Want::Int32}, {"Container", Want::Object}}};
        std::array<std::uint32_t, 2> at{};
        const Where where{"GameData.DataContainerList"};
        if (!v.isObject())
            return fail(where, "not a DrugItemDataContain");
        if (!layout(v.index(), "DrugItemDataContain", false, kContain, at, where))
            return false;
        out.TotalMailsCounter = int32(value(v.index(), at[0]));
        // The element decoder goes along as a member pointer, which lets one list template serve
        // mails and bag entries.
        return list(value(v.index(), at[1]), "CustomerOrderData", "GameData.DataContainerList.Container",
                    out.Container, &Decoder::mail);
    }

    bool bagList(const Value& v, PlayerOwnedDrugItems& out) {
        static constexpr std::array<Expect, 1> kBag{{{"PlayerOwnedItems", Want::Object}}};
        std::array<std::uint32_t, 1> at{};
        const Where where{"GameData.PlayerOwnedItemsContainer"};
        if (!v.isObject())
            return fail(where, "not a PlayerOwnedDrugItems");
        if (!layout(v.index(), "PlayerOwnedDrugItems", false, kBag, at, where))
            return false;
        return list(value(v.index(), at[0]), "SupplierOrderData",
                    "GameData.PlayerOwnedItemsContainer.PlayerOwnedItems", out.PlayerOwnedItems,
                    &Decoder::entry);
    }

    // The runtime's generic list: the first `_size` entries of `_items` are the list. A null list is
    // read as an empty one, for the same reason as a null part of the root.
    template <typename Record>
    bool list(const Value& v, const char* item, const char* path, std::vector<std::shared_ptr<Record>>& out,
              bool (Decoder::*element)(std::uint32_t, std::shared_ptr<Record>&, const Where&)) {
        // The vector is still empty from the construction of its holder, so there is nothing to
        // clear.
        if (v.isNull())
            return true;
        const Where where{path};
        if (!v.isObject())
            return fail(where, "not a list");
        // Ends with the comma, so that a class whose name merely begins with the item's name does
        // not match.
        const std::string listName = std::string(kListPrefix) + item + ",";
        static constexpr std::array<Expect, 3> kList{
            {{"_items", Want::Object}, {"_size", Want::Int32}, {"_version", Want::Int32}}};
        std::array<std::uint32_t, 3> at{};
        if (!layout(v.index(), listName.c_str(), true, kList, at, where))
            return false;
        const std::string& fullName = g_.classOf(v.index())->name;
        // layout has already matched the front of the name up to the comma, so what is left
        // between it and the closing brackets is the library. For a mail list that is 126 - 53 - 2
        // = 71 characters, a space and the 70 of the library. The ends_with test must come first:
        // it guarantees that the subtraction cannot wrap.
        if (!fullName.ends_with("]]") || !isGameLibrary(std::string_view(fullName).substr(
                                             listName.size(), fullName.size() - listName.size() - 2)))
            return fail(where, "a list of " + fullName + " where a list of " + item + " belongs");
        std::int32_t size = 0;
        size = int32(value(v.index(), at[1]));
        const Value& items = value(v.index(), at[0]);
        // A list without an array is accepted only when it claims to be empty.
        if (items.isNull()) {
            if (size != 0)
                return fail(where, "a list of " + std::to_string(size) + " entries without an item array");
            return true;
        }
        if (!items.isObject() || !g_.isArray(items.index()))
            return fail(where, "a list whose items are not an array");
        const std::uint32_t array = items.index();
        const std::size_t length = g_.valueCount(array);
        const TypeInfo& e = g_.elementType(array);
        // An array of the record class is the usual form. One declared as plain objects is let
        // through below as well, since each element's class is checked on its own anyway.
        const bool typed =
            e.binaryType == BinaryType::Class && e.className == item && isGameLibrary(e.library);
        if (!typed && e.binaryType != BinaryType::Object)
            return fail(where, std::string("an item array that is not of ") + item);
        // The array may be longer than the list, because the runtime keeps spare places: with 4
        // items and a size of 3 the last item is ignored. The negative case is tested first, as
        // the cast would turn it into a huge number.
        if (size < 0 || static_cast<std::size_t>(size) > length)
            return fail(where, "a list size of " + std::to_string(size) + " for " + std::to_string(length) +
                                   " items");
        out.clear();
        // Fills the vector with null pointers, so a null entry in the file needs no more than the
        // continue below.
        out.resize(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const Value& entry = g_.value(array, i);
            if (entry.isNull())
                continue;
            const Where at{path, static_cast<std::int64_t>(i)};
            if (!entry.isObject())
                return fail(at, std::string("not a ") + item);
            if (!(this->*element)(entry.index(), out[i], at))
                return false;
        }
        return true;
    }

    bool mail(std::uint32_t object, std::shared_ptr<CustomerOrderData>& out, const Where& where) {
        // A reference into the table, so that filling it at the end also records the mail for
        // later entries that point to the same object.
        std::shared_ptr<CustomerOrderData>& made = mails_[object];
        if (!made) {
            static constexpr std::array<Expect, 4> kMail{{{"IsComplete", Want::Bool},
                                                          {"Index", Want::Int32},
                                                          {"QuantityOfItemCustomerWants", Want::Int32},
                                                          {"drugType", Want::Drug}}};
            std::array<std::uint32_t, 4> at{};
            // Also refuses a bag entry in the mail list, as its class name differs.
            if (!cachedLayout(mailLayout_, object, "CustomerOrderData", kMail, at, where))
                return false;
            auto m = std::make_shared<CustomerOrderData>();
            m->IsComplete = value(object, at[0]).asBool().value_or(false);
            m->Index = int32(value(object, at[1]));
            m->QuantityOfItemCustomerWants = int32(value(object, at[2]));
            if (!drug(value(object, at[3]), m->drugType, where))
                return false;
            // Set only once every member has been read, so a mail that failed half way is not
            // kept.
            made = std::move(m);
        }
        // Copies the pointer, not the record: two list entries that refer to one object end up
        // sharing one mail, as they did when it was saved.
        out = made;
        return true;
    }

    bool entry(std::uint32_t object, std::shared_ptr<SupplierOrderData>& out, const Where& where) {
        // Works as mail does, with its own table and layout cache, so an object is checked against
        // one record class in each.
        std::shared_ptr<SupplierOrderData>& made = entries_[object];
        if (!made) {
            static constexpr std::array<Expect, 4> kEntry{{{"ItemDrug", Want::Drug},
                                                           {"QuantityOfItemPlayerWants", Want::Int32},
                                                           {"UserOwnedItemQuantity", Want::Int32},
                                                           {"Price", Want::Int32}}};
            std::array<std::uint32_t, 4> at{};
            if (!cachedLayout(entryLayout_, object, "SupplierOrderData", kEntry, at, where))
                return false;
            auto s = std::make_shared<SupplierOrderData>();
            if (!drug(value(object, at[0]), s->ItemDrug, where))
                return false;
            s->QuantityOfItemPlayerWants = int32(value(object, at[1]));
            s->UserOwnedItemQuantity = int32(value(object, at[2]));
            s->Price = int32(value(object, at[3]));
            made = std::move(s);
        }
        out = made;
        return true;
    }
};

} // namespace

// An empty mail list and bag still give a full stream with header, classes and end record.
std::vector<std::uint8_t> encodeGameData(const GameData& data) {
    return wire::writeGameData(data);
}

std::vector<std::uint8_t> encodeGameDataThroughGraph(const GameData& data) {
    return Encoder().encode(data);
}

GameDataDecodeResult decodeGameData(std::span<const std::uint8_t> bytes) {
    // Has to live until decode returns, as the view only refers to it. The decoded records are
    // copies and do not depend on it.
    wire::WireGraph g;
    if (wire::readWireGraph(bytes, g)) {
        GameDataDecodeResult direct = Decoder<WireView>(WireView{g}).decode();
        // Only success is returned from here. A stream the direct reader took but the decoder
        // refused is read once more from the bytes, so a failing file costs two passes and its
        // message comes from the generic path.
        if (direct.status == GameDataDecodeStatus::Ok)
            return direct;
    }
    // Whatever the direct reader does not take, the generic one judges, with its own message.
    return decodeGameDataThroughGraph(bytes);
}

GameDataDecodeResult decodeGameDataThroughGraph(std::span<const std::uint8_t> bytes) {
    engine::nrbf::ReadResult read = engine::nrbf::readGraph(bytes);
    // A stream that cannot be read as a graph at all is Unreadable with the reader's own message;
    // NotGameData needs a graph whose root could be looked at.
    if (!read.ok()) {
        GameDataDecodeResult result;
        result.status = GameDataDecodeStatus::Unreadable;
        result.message = std::move(read.message);
        return result;
    }
    return Decoder<GraphView>(GraphView{*read.graph}).decode();
}

} // namespace game
