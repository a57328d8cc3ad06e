/*
 * Checks a callback list that behaves as a value: adding or removing an entry yields a new list,
 * which the caller assigns back. The component below records its id in a shared vector, so the
 * vector's contents show which entries ran and in what order. The cases cover duplicates, removal
 * in the middle of an invoke and destroyed objects. A last test checks the order of an event's two
 * kinds of calls.
 */
#include "engine/core/callback_list.h"
#include "engine/core/event.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

struct Ticker : Component {
    std::vector<int>* out = nullptr;
    int id = 0;
    // Has to point at the list being invoked when removeSelf is set, because the tick assigns a
    // new list through it.
    CallbackList* list = nullptr;
    bool removeSelf = false;
    void TickUpdate() {
        out->push_back(id);
        // An entry built afresh here equals the registered one, since equality goes by object and
        // member function, so no handle has to be kept.
        if (removeSelf)
            *list = *list - CallbackList::entry(this, &Ticker::TickUpdate);
    }
    void Other() { out->push_back(-id); }
};

} // namespace

TEST(CallbackListTest, EmptyListsAreEmptyValuesAndInvokeNothing) {
    CallbackList l;
    EXPECT_TRUE(l.empty());
    l.invoke();
    Ticker t;
    auto e = CallbackList::entry(&t, &Ticker::TickUpdate);
    EXPECT_TRUE((l - e).empty()) << "removing from an empty list";
    EXPECT_TRUE(((l + e) - e).empty()) << "removing the only entry gives an empty value again";
}

TEST(CallbackListTest, EnableDisableEnableCallsOnceAndOneRemovalOfADoubleRegistrationLeavesOne) {
    engine::testing::TestWorld w;
    std::vector<int> out;
    auto& t = w.create("t").addComponent<Ticker>();
    t.out = &out;
    t.id = 1;
    auto e = CallbackList::entry(&t, &Ticker::TickUpdate);
    CallbackList l;
    l = l + e;
    l = l - e;
    l = l + e;
    l.invoke();
    EXPECT_EQ(out, std::vector<int>{1});

    out.clear();
    l = l + e; // registered twice
    l.invoke();
    EXPECT_EQ(out, (std::vector<int>{1, 1}));
    out.clear();
    // Two equal entries are registered at this point, and one subtraction takes away just one of
    // them.
    l = l - e;
    l.invoke();
    EXPECT_EQ(out, std::vector<int>{1});
}

TEST(CallbackListTest, RemovalTakesTheLastEqualEntryAndIgnoresAbsentOnes) {
    engine::testing::TestWorld w;
    std::vector<int> out;
    auto& a = w.create("a").addComponent<Ticker>();
    auto& b = w.create("b").addComponent<Ticker>();
    a.out = b.out = &out;
    a.id = 1;
    b.id = 2;
    auto ea = CallbackList::entry(&a, &Ticker::TickUpdate);
    auto eb = CallbackList::entry(&b, &Ticker::TickUpdate);
    auto other = CallbackList::entry(&a, &Ticker::Other);
    // The order is a, b, a. Taking the last a leaves 1, 2, whereas taking the first would give 2,
    // 1.
    CallbackList l = CallbackList() + ea + eb + ea;
    EXPECT_EQ((l - other).size(), 3u) << "same object, other operation: not equal";
    (l - ea).invoke();
    EXPECT_EQ(out, (std::vector<int>{1, 2}));
}

TEST(CallbackListTest, SelfRemovalDuringATickTakesEffectFromTheNextTick) {
    engine::testing::TestWorld w;
    std::vector<int> out;
    CallbackList l;
    auto& a = w.create("a").addComponent<Ticker>();
    auto& b = w.create("b").addComponent<Ticker>();
    a.out = b.out = &out;
    a.id = 1;
    b.id = 2;
    a.list = &l;
    a.removeSelf = true;
    l = l + CallbackList::entry(&a, &Ticker::TickUpdate) + CallbackList::entry(&b, &Ticker::TickUpdate);
    // The entry of a replaces l while l is still being invoked, yet b must be called in this same
    // round.
    l.invoke();
    EXPECT_EQ(out, (std::vector<int>{1, 2})) << "entries after the removed one still run";
    out.clear();
    l.invoke();
    EXPECT_EQ(out, std::vector<int>{2});
}

TEST(CallbackListTest, EntriesOfDestroyedObjectsAreNeverCalled) {
    engine::testing::TestWorld w;
    std::vector<int> out;
    auto& g = w.create("a");
    auto& a = g.addComponent<Ticker>();
    a.out = &out;
    CallbackList l = CallbackList() + CallbackList::entry(&a, &Ticker::TickUpdate);
    w->destroy(&g);
    w.step();
    // The list still holds the entry, so out stays empty only because invoking skips an entry
    // whose object is gone.
    l.invoke();
    EXPECT_TRUE(out.empty());
}

TEST(EventTest, ConfiguredCallsRunBeforeCodeListenersAndRemoveAllKeepsThem) {
    std::vector<std::string> out;
    EventT<int> ev;
    // Added before the persistent call on purpose: the order checked below can't come from the
    // order of registration.
    ev.addListener([&](int v) { out.push_back("code " + std::to_string(v)); });
    ev.addPersistentCall({"@A", "Run", ""}, nullptr, [&](int v) { out.push_back("scene " + std::to_string(v)); });
    ev.invoke(3);
    EXPECT_EQ(out, (std::vector<std::string>{"scene 3", "code 3"}));
    out.clear();
    ev.removeAllListeners();
    ev.invoke(4);
    EXPECT_EQ(out, std::vector<std::string>{"scene 4"});
}
