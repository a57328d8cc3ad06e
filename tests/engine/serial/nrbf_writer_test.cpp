// Writing graphs: a runtime stream comes back byte for byte, graphs built in code read back
// unchanged, and graphs the format cannot express are refused.
#include "engine/serial/nrbf.h"
#include "tests/engine/serial/runtime_sample.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace engine::nrbf;

const std::string kLib = "Lib, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

TEST(NrbfWriter, RewritingARuntimeStreamReproducesItByteForByte) {
    ReadResult r = readGraph(karvossa_test::runtimeSample());
    ASSERT_TRUE(r.ok()) << r.message;
    // The stream is compared whole, so the graph has to keep the details the writer needs to
    // repeat it; one lost in reading shows up here even when the objects look right.
    WriteResult w = writeGraph(*r.graph);
    ASSERT_TRUE(w.ok()) << w.message;
    std::vector<std::uint8_t> expected(karvossa_test::runtimeSample().begin(),
                                       karvossa_test::runtimeSample().end());
    EXPECT_EQ(w.bytes, expected);
}

// A holder with an object array of nulls and shared items, a string used twice and an enum value.
struct Built {
    Graph g;
    std::uint32_t item = 0;
};

// The tests below reach into this graph by position, so keep the order: class 1 is Kind, class 2
// is Holder, and the root's values are items, kind, name. For the pattern {0, 300, 0, 1} the array
// gets 303 slots: the item, 300 nulls, the item again and one null.
Built buildGraph(const std::vector<int>& pattern) {
    Built b;
    Graph& g = b.g;
    std::uint32_t itemClass = g.addClass({"Item", kLib, {{"label", {BinaryType::String, {}, {}, {}}}}});
    std::uint32_t enumClass =
        g.addClass({"Kind", kLib, {{"value__", TypeInfo::ofPrimitive(PrimitiveType::Int32)}}});
    std::uint32_t holderClass = g.addClass({"Holder",
                                            kLib,
                                            {{"items", {BinaryType::ObjectArray, {}, {}, {}}},
                                             {"kind", TypeInfo::ofClass("Kind", kLib)},
                                             {"name", {BinaryType::String, {}, {}, {}}}}});
    // One string entry serves both the item's label and the holder's name, which is what the later
    // check on sharing relies on.
    Value label = Value::string(g.addString("shared"));
    b.item = g.addObject({ObjectKind::Class, itemClass, {}, false, {label}});
    Object array{ObjectKind::Array, 0, {BinaryType::Object, {}, {}, {}}, false, {}};
    // A positive entry is a run of that many nulls, 0 is the shared item.
    for (int p : pattern) {
        if (p == 0)
            array.values.push_back(Value::object(b.item));
        else
            array.values.insert(array.values.end(), static_cast<std::size_t>(p), Value::null());
    }
    Value items = Value::object(g.addObject(std::move(array)));
    // The true marks the enum as a value held inside its member rather than a separate object; the
    // reader must bring the flag back.
    Value kind = Value::object(g.addObject({ObjectKind::Class, enumClass, {}, true, {Value::int32(2)}}));
    g.root = g.addObject({ObjectKind::Class, holderClass, {}, false, {items, kind, label}});
    return b;
}

TEST(NrbfWriter, GraphsBuiltInCodeReadBackWithTheirNullRunsAndSharing) {
    // 255 is the longest run that fits the format's one-byte null count and 256 the first that
    // needs the wider one, so the patterns sit on both sides of that edge, next to single nulls
    // and runs broken by an item.
    const std::vector<std::vector<int>> patterns = {{},       {1},   {0, 1, 0},      {2, 0},
                                                    {0, 255}, {256}, {0, 300, 0, 1}, {1, 1, 0, 254, 0, 257}};
    for (const auto& pattern : patterns) {
        Built b = buildGraph(pattern);
        WriteResult w = writeGraph(b.g);
        ASSERT_TRUE(w.ok()) << w.message;
        ReadResult r = readGraph(w.bytes);
        ASSERT_TRUE(r.ok()) << r.message;
        const Graph& g = *r.graph;

        const Object& items = g.objects.at(g.member(g.root, "items")->index());
        const Object& original = b.g.objects[b.g.member(b.g.root, "items")->index()];
        ASSERT_EQ(items.values.size(), original.values.size());
        std::optional<std::uint32_t> item;
        for (std::size_t i = 0; i < items.values.size(); ++i) {
            ASSERT_EQ(items.values[i].isNull(), original.values[i].isNull()) << i;
            if (items.values[i].isNull())
                continue;
            // The first filled slot fixes the index the later ones must share. Patterns without a
            // 0 leave it empty, and then no label is checked, since nothing in the array leads to
            // the item.
            if (!item)
                item = items.values[i].index();
            EXPECT_EQ(items.values[i].index(), *item) << "the item is one shared object";
        }
        EXPECT_EQ(*g.stringOf(*g.member(g.root, "name")), "shared");
        if (item) {
            EXPECT_EQ(g.member(*item, "label"), g.member(g.root, "name")) << "the string is written once";
        }
        std::uint32_t kind = g.member(g.root, "kind")->index();
        EXPECT_TRUE(g.objects[kind].inlineValue);
        EXPECT_EQ(g.member(kind, "value__")->asInt32(), 2);

        WriteResult again = writeGraph(g);
        EXPECT_EQ(again.bytes, w.bytes) << "writing what was read gives the same bytes";
    }
}

TEST(NrbfWriter, AValueThatPointsAtItselfIsWrittenInPlaceOnceAndThenByReference) {
    Built b = buildGraph({0});
    std::uint32_t kind = b.g.objects[b.g.root].values[1].index();
    // Kind's member is an Int32 in the built graph, so its type has to change before it can hold
    // an object.
    b.g.classes[1].members[0].type = TypeInfo::ofClass("Kind", kLib);
    b.g.objects[kind].values[0] = Value::object(kind);
    WriteResult w = writeGraph(b.g);
    ASSERT_TRUE(w.ok()) << w.message;
    ReadResult r = readGraph(w.bytes);
    ASSERT_TRUE(r.ok()) << r.message;
    std::uint32_t read = r.graph->member(r.graph->root, "kind")->index();
    // The object's own index as its member's value shows that the loop closed on the same object
    // and not on a copy.
    EXPECT_EQ(r.graph->member(read, "value__"), Value::object(read));
}

TEST(NrbfWriter, GraphsTheFormatCannotExpressAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Graph&)> spoil;
        const char* message;
    };
    // The built graph has four objects, so 1000 is missing, while object 0 exists and fails only
    // because the slot wants a string. Dropping a value leaves two for Holder's three members.
    const std::vector<Case> cases = {
        {"root out of range", [](Graph& g) { g.root = 99; }, "root object 99"},
        {"member count", [](Graph& g) { g.objects[g.root].values.pop_back(); }, "values for 3 members"},
        {"primitive member holding a string",
         [](Graph& g) { g.objects[g.objects[g.root].values[1].index()].values[0] = Value::string(0); },
         "Kind.value__ does not hold"},
        {"class type without library", [](Graph& g) { g.classes[2].members[1].type.library.clear(); },
         "Holder.kind names a class without a library"},
        {"missing object", [](Graph& g) { g.objects[g.root].values[0] = Value::object(1000); },
         "missing object"},
        {"object in a string slot", [](Graph& g) { g.objects[g.root].values[2] = Value::object(0); },
         "object in a slot of type string"},
    };
    for (const Case& c : cases) {
        Built b = buildGraph({0});
        c.spoil(b.g);
        WriteResult w = writeGraph(b.g);
        EXPECT_EQ(w.status, WriteStatus::InvalidGraph) << c.what;
        EXPECT_NE(w.message.find(c.message), std::string::npos) << c.what << ": " << w.message;
        // A refusal must not hand back a half-written stream.
        EXPECT_TRUE(w.bytes.empty()) << c.what;
    }
}

} // namespace
