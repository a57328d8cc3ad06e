// Reading a stream the .NET runtime wrote: every record kind, shared layouts, references and cycles.
#include "engine/serial/nrbf.h"
#include "tests/engine/serial/runtime_sample.h"

#include <gtest/gtest.h>

namespace {

using namespace engine::nrbf;

class RuntimeSample : public ::testing::Test {
protected:
    // The load is here and not in a constructor because ASSERT_TRUE returns from the enclosing
    // function, which must be void. A failure here also keeps the test body from running on an
    // empty graph.
    void SetUp() override {
        ReadResult r = readGraph(karvossa_test::runtimeSample());
        ASSERT_TRUE(r.ok()) << r.message;
        g = std::move(*r.graph);
        root = g.root;
    }

    // A missing member records a failure and yields a null value, so the test goes on to its other
    // checks instead of dereferencing an empty optional.
    Value member(std::uint32_t object, const char* name) {
        std::optional<Value> v = g.member(object, name);
        EXPECT_TRUE(v.has_value()) << name;
        return v.value_or(Value::null());
    }

    // at() throws for an index outside the graph. The returned reference points into g and stays
    // valid as long as g.objects is not changed.
    const Object& objectAt(const Value& v) {
        EXPECT_TRUE(v.isObject());
        return g.objects.at(v.index());
    }

    // The marker makes a value of another type fail the text comparison visibly, without reading
    // through a null pointer.
    std::string text(const Value& v) {
        const std::string* s = g.stringOf(v);
        return s ? *s : "<not a string>";
    }

    Graph g;
    // An index into g.objects, the same kind of number that member() takes and that an object
    // value's index() returns.
    std::uint32_t root = 0;
};

TEST_F(RuntimeSample, TheRootClassKeepsItsNameLibraryAndMemberOrder) {
    const ClassInfo* c = g.classOf(root);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Node");
    EXPECT_EQ(c->library, "Sample, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    std::vector<std::string> names;
    for (const Member& m : c->members)
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Next", "Boxed", "Numbers", "Words", "Things",
                                               "Children", "Counts", "Where", "Mood", "Weight", "Big", "Flag",
                                               "Letter", "Money"}));
    // Positions count from zero in the list above: 8 is Where and 10 is Weight. A struct's type
    // carries its library along with its name.
    EXPECT_EQ(c->members[8].type, TypeInfo::ofClass("Point", c->library));
    EXPECT_EQ(c->members[10].type, TypeInfo::ofPrimitive(PrimitiveType::Double));
}

TEST_F(RuntimeSample, PrimitiveMembersHoldTheirValues) {
    EXPECT_EQ(text(member(root, "Name")), "root");
    EXPECT_EQ(member(root, "Boxed").asInt32(), 42);
    EXPECT_EQ(member(root, "Weight").asDouble(), 2.5);
    // Too large for 32 bits, so a read cut to an int would show up here.
    EXPECT_EQ(member(root, "Big").asInt64(), -9000000000LL);
    EXPECT_EQ(member(root, "Flag").asBool(), true);
    Value letter = member(root, "Letter");
    EXPECT_EQ(letter.type, PrimitiveType::Char);
    // The character's code, U+00E9, and not its UTF-8 bytes, which would be C3 A9.
    EXPECT_EQ(letter.bits, 0xE9u);
    Value money = member(root, "Money");
    EXPECT_EQ(money.type, PrimitiveType::Decimal);
    // A decimal is kept as text, and its value holds an index into the graph's string table.
    EXPECT_EQ(g.strings.at(money.index()), "1.5");
}

TEST_F(RuntimeSample, StructsAndEnumsAreNestedRecordsWrittenInPlace) {
    const Object& where = objectAt(member(root, "Where"));
    // Marks a value stored inside its owner's record; the leaf node, reached by reference, is
    // expected to have this flag unset.
    EXPECT_TRUE(where.inlineValue);
    std::uint32_t whereIndex = member(root, "Where").index();
    EXPECT_EQ(g.classOf(whereIndex)->name, "Point");
    EXPECT_EQ(member(whereIndex, "X").asInt32(), 3);
    EXPECT_EQ(member(whereIndex, "Y").asInt64(), -4);

    std::uint32_t mood = member(root, "Mood").index();
    EXPECT_EQ(g.classOf(mood)->name, "Mood");
    // An enum is read like a class with a single member, value__, which holds its number.
    ASSERT_EQ(g.classOf(mood)->members.size(), 1u);
    EXPECT_EQ(member(mood, "value__").asInt32(), 5);
}

TEST_F(RuntimeSample, ReferencesResolveToTheSameObjectsIncludingCycles) {
    std::uint32_t leaf = member(root, "Next").index();
    EXPECT_EQ(text(member(leaf, "Name")), "leaf");
    // Closes the cycle: root's Next is the leaf, and the leaf's Next must be root's own index, not
    // a second copy.
    EXPECT_EQ(member(leaf, "Next").index(), root);
    EXPECT_FALSE(g.objects[leaf].inlineValue);
    // The second Node reuses the first one's layout, and so does its Point.
    EXPECT_EQ(g.objects[leaf].classIndex, g.objects[root].classIndex);
    EXPECT_EQ(g.objects[member(leaf, "Where").index()].classIndex,
              g.objects[member(root, "Where").index()].classIndex);
    EXPECT_EQ(member(member(leaf, "Where").index(), "X").asInt32(), -5);
}

TEST_F(RuntimeSample, ArraysOfEveryKindReadWithTheirNullsAndSharedStrings) {
    const Object& numbers = objectAt(member(root, "Numbers"));
    EXPECT_EQ(numbers.elementType, TypeInfo::ofPrimitive(PrimitiveType::Int32));
    ASSERT_EQ(numbers.values.size(), 3u);
    EXPECT_EQ(numbers.values[1].asInt32(), -2);

    const Object& words = objectAt(member(root, "Words"));
    EXPECT_EQ(words.elementType.binaryType, BinaryType::String);
    ASSERT_EQ(words.values.size(), 3u);
    EXPECT_EQ(text(words.values[0]), "x");
    EXPECT_TRUE(words.values[1].isNull());
    // Compares the values themselves and not their text, so a second string with equal characters
    // in another table entry would not pass.
    EXPECT_EQ(words.values[2], member(root, "Name")) << "a reference to an earlier string is that string";

    std::uint32_t leaf = member(root, "Next").index();
    const Object& things = objectAt(member(root, "Things"));
    EXPECT_EQ(things.elementType.binaryType, BinaryType::Object);
    // The six slots are a boxed long, a string, three nulls and the leaf, so the array mixes kinds
    // and contains a run of nulls.
    ASSERT_EQ(things.values.size(), 6u);
    EXPECT_EQ(things.values[0].asInt64(), 7);
    EXPECT_EQ(things.values[0].type, PrimitiveType::Int64);
    EXPECT_EQ(things.values[1], member(leaf, "Name"));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(things.values[i].isNull()) << i;
    EXPECT_EQ(things.values[5], Value::object(leaf));

    const Object& children = objectAt(member(root, "Children"));
    EXPECT_EQ(children.elementType.className, "Node");
    // One node followed by 299 nulls, more than the 255 that a one-byte run count can express.
    ASSERT_EQ(children.values.size(), 300u);
    EXPECT_EQ(children.values[0], Value::object(leaf));
    for (std::size_t i = 1; i < 300; ++i)
        ASSERT_TRUE(children.values[i].isNull()) << i;
}

TEST_F(RuntimeSample, ARuntimeGenericListIsASystemClassWithItsItemArraySizeAndVersion) {
    std::uint32_t counts = member(root, "Counts").index();
    const ClassInfo* c = g.classOf(counts);
    ASSERT_NE(c, nullptr);
    // Just the start is compared, because the rest of the name spells out details of the runtime's
    // assembly.
    EXPECT_TRUE(c->name.starts_with("System.Collections.Generic.List`1[[System.Int32, mscorlib"));
    EXPECT_TRUE(c->library.empty());
    const Object& items = objectAt(member(counts, "_items"));
    // The backing array has the list's capacity, 4, while _size says that 2 items are in use;
    // slots past _size are not items.
    ASSERT_EQ(items.values.size(), 4u);
    EXPECT_EQ(items.values[0].asInt32(), 10);
    EXPECT_EQ(items.values[1].asInt32(), 20);
    EXPECT_EQ(member(counts, "_size").asInt32(), 2);
    // The version changes as a list is modified, so the test asks for an int and not for a certain
    // number.
    EXPECT_TRUE(member(counts, "_version").asInt32().has_value());
}

} // namespace
