// The save's record stream written and read without the generic graph (see game_data_wire.h).
//
// The writer walks GameData in the order the generic writer walks the graph the codec would build
// for it (objects in the order of first reference, a class's layout written once and then reused by
// id, each DrugItems written in place), and numbers the records as that writer does: one counter,
// a lookup of anything but the very record looked up last takes a number, a value written in place
// takes the negated next one. The tests hold it to the generic writer's bytes.
#include "game/business/game_data_wire.h"

#include "game/business/game_data_codec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace game::wire {

namespace nrbf = engine::nrbf;

namespace {

// Record kinds and type codes of the format, as the bytes have them.
enum Record : std::uint8_t {
    // The first byte of every record says which of these kinds follows, and the fields after it
    // depend on the kind.
    kHeader = 0,
    // Repeats the layout of an earlier class record by naming that record's id, so a second mail
    // needs two numbers in place of all its member names and types.
    kClassWithId = 1,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kLibrary = 12,
    // Both null runs stand for several null elements of an array; this one has its count in a
    // single byte, the next one in an Int32.
    kNullRun256 = 13,
    kNullRun = 14,
    kArraySingleObject = 16,
};
enum Type : std::uint8_t { kPrimitive = 0, kSystemClass = 3, kClass = 4 };
enum Primitive : std::uint8_t { kBoolean = 1, kInt32 = 8 };

// Has to stay the same text as the codec's prefix, since the decoder compares the names written
// here against that one.
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

// ---- Writing ----

class Writer {
public:
    // Keeps a reference, so the data has to outlive the writer. One writer does one run: the
    // numbering goes on from where it stopped and the buffer is moved out at the end.
    explicit Writer(const GameData& data) : data_(data) {}

    std::vector<std::uint8_t> run() {
        const DrugItemDataContain* contain = data_.DataContainerList.get();
        const PlayerOwnedDrugItems* bag = data_.PlayerOwnedItemsContainer.get();
        // Counts null and repeated entries too, so it is an upper bound on the different records
        // that need a place in the id table.
        const std::size_t records = (contain ? contain->Container.size() : 0) + (bag ? bag->PlayerOwnedItems.size() : 0);
        out_.reserve(512 + 40 * records);
        // A power of two that is at least twice the number of entries, so the mask in given works
        // and half the table stays free. With 20 entries the size goes from 16 to 32 to 64, the
        // first that is not below 40.
        std::size_t slots = 16;
        while (slots < 2 * records)
            slots *= 2;
        given_.assign(slots, {0, 0});

        // With both parts present the fixed objects take 1 for the root, 2 for the library, 3 and
        // 4 for the two parts, 5 and 6 for their lists, and 7 and 8 for the item arrays. The first
        // mail then gets 9. The calls below must keep this order, because each one moves the
        // counter.
        const std::int32_t root = fresh(kRootKey);
        u8(kHeader);
        i32(root);
        i32(-1);
        i32(1);
        i32(0);

        // GameData, with the library record before its first class.
        library_ = fresh(kLibraryKey);
        u8(kLibrary);
        i32(library_);
        string(kGameDataLibrary);
        u8(kClassWithMembersAndTypes);
        i32(root);
        string("GameData");
        i32(2);
        string("DataContainerList");
        string("PlayerOwnedItemsContainer");
        // A class record gives the kind of every member first and only then the details, in member
        // order: a code for a primitive, a name for a system class, a name and a library id for a
        // class.
        u8(kClass);
        u8(kClass);
        classType("DrugItemDataContain");
        classType("PlayerOwnedDrugItems");
        i32(library_);
        // From here the member values follow. A null part writes a null record and takes no
        // number, so the ids after it move down by one.
        const std::int32_t containId = contain ? reference(kContainKey) : null();
        const std::int32_t bagId = bag ? reference(kBagKey) : null();

        // Then each object in the order it was first referenced.
        std::int32_t mailListId = 0, bagListId = 0, mailArrayId = 0, bagArrayId = 0;
        if (contain) {
            u8(kClassWithMembersAndTypes);
            i32(containId);
            string("DrugItemDataContain");
            i32(2);
            string("TotalMailsCounter");
            string("Container");
            u8(kPrimitive);
            u8(kSystemClass);
            u8(kInt32);
            string(listClassName("CustomerOrderData"));
            i32(library_);
            i32(contain->TotalMailsCounter);
            // The list's id is taken while its holder is being written and kept until the list
            // object itself is written below.
            mailListId = reference(kMailListKey);
        }
        if (bag) {
            u8(kClassWithMembersAndTypes);
            i32(bagId);
            string("PlayerOwnedDrugItems");
            i32(1);
            string("PlayerOwnedItems");
            u8(kSystemClass);
            string(listClassName("SupplierOrderData"));
            i32(library_);
            bagListId = reference(kBagListKey);
        }
        // Breadth first: both lists come before both arrays, and both arrays before the records,
        // which is the order in which they were first referenced. A missing part is left out at
        // each level.
        if (contain)
            mailArrayId = listObject(mailListId, "CustomerOrderData", kMailArrayKey, contain->Container.size());
        if (bag)
            bagArrayId = listObject(bagListId, "SupplierOrderData", kBagArrayKey, bag->PlayerOwnedItems.size());
        if (contain)
            itemArray(mailArrayId, "CustomerOrderData", contain->Container, mails_);
        if (bag)
            itemArray(bagArrayId, "SupplierOrderData", bag->PlayerOwnedItems, entries_);
        // By now both arrays are written, so each record has its number and stands in its queue
        // once. The drugs inside take theirs only now: with mails 9 and 10 and an empty bag, they
        // get -11 and -12.
        for (const Queued<CustomerOrderData>& m : mails_)
            mail(*m.record, m.id);
        for (const Queued<SupplierOrderData>& e : entries_)
            entry(*e.record, e.id);
        u8(kMessageEnd);
        return std::move(out_);
    }

private:
    // Keys of the fixed objects; records are keyed by their address, which these never are.
    static constexpr std::uintptr_t kRootKey = 1, kLibraryKey = 2, kContainKey = 3, kBagKey = 4,
                                    kMailListKey = 5, kBagListKey = 6, kMailArrayKey = 7, kBagArrayKey = 8;

    // A record waiting to be written, with the id that the item array has already used for it.
    template <typename Record> struct Queued {
        const Record* record;
        std::int32_t id;
    };

    const GameData& data_;
    std::vector<std::uint8_t> out_;
    std::int32_t next_ = 1;
    // The last key looked up and its id. A repeat of that very key takes no new number, which the
    // ids in the file depend on.
    std::uintptr_t previousKey_ = 0;
    std::int32_t previousId_ = 0;
    std::int32_t library_ = 0;
    // 0 means that the layout has not been written yet. It cannot be a real id, since the counter
    // starts at 1; the id of the drug layout is negative.
    std::int32_t mailClass_ = 0, entryClass_ = 0, drugClass_ = 0; // ids of the records with the layouts
    std::vector<Queued<CustomerOrderData>> mails_;
    std::vector<Queued<SupplierOrderData>> entries_;
    // Ids given to records, by address (an open-addressing table), for a list that holds one
    // record twice.
    std::vector<std::pair<std::uintptr_t, std::int32_t>> given_;

    void u8(std::uint8_t v) { out_.push_back(v); }
    // Puts the low byte first whatever the host's byte order is: 258 becomes 2, 1, 0, 0.
    void i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                   static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
        out_.insert(out_.end(), b, b + 4);
    }
    // The length goes first in groups of seven bits, lowest group first, with the top bit set on
    // all but the last byte. A length of 200 becomes the bytes C8 and 01; anything below 128 takes
    // one byte.
    void string(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) {
            u8(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        u8(static_cast<std::uint8_t>(n));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void classType(std::string_view name) {
        string(name);
        i32(library_);
    }
    static std::string arrayClassName(std::string_view item) {
        std::string s(item);
        s += "[]";
        return s;
    }
    static std::string listClassName(std::string_view item) {
        std::string s(kListPrefix);
        s += item;
        s += ", ";
        s += kGameDataLibrary;
        s += "]]";
        return s;
    }

    // The first lookup of a fixed object: it takes the next number.
    std::int32_t fresh(std::uintptr_t key) {
        previousKey_ = key;
        previousId_ = next_++;
        return previousId_;
    }
    // For fixed objects, each of which is referenced once: takes the number, writes the reference
    // and returns the id for the object's own record later.
    std::int32_t reference(std::uintptr_t key) {
        const std::int32_t id = fresh(key);
        u8(kMemberReference);
        i32(id);
        return id;
    }
    // The 0 returned is a filler that the caller does not write, since the parts that would use it
    // are skipped for a null.
    std::int32_t null() {
        u8(kObjectNull);
        return 0;
    }

    // The list object: its item array (by reference), its size and a version of 0.
    std::int32_t listObject(std::int32_t id, std::string_view item, std::uintptr_t arrayKey, std::size_t size) {
        // The system class form has no library id after its types, unlike the class records of the
        // game.
        u8(kSystemClassWithMembersAndTypes);
        i32(id);
        string(listClassName(item));
        i32(3);
        string("_items");
        string("_size");
        string("_version");
        u8(kClass);
        u8(kPrimitive);
        u8(kPrimitive);
        string(arrayClassName(item));
        i32(library_);
        u8(kInt32);
        u8(kInt32);
        // Taken here because the reference is the value of the first member; size and version
        // follow it in the layout's order.
        const std::int32_t arrayId = reference(arrayKey);
        i32(static_cast<std::int32_t>(size));
        i32(0);
        return arrayId;
    }

    // A record's number: a new one unless it is the record looked up last; a record met for the
    // first time goes into the queue.
    template <typename Record>
    std::int32_t lookup(const Record* r, std::vector<Queued<Record>>& queue) {
        const auto key = reinterpret_cast<std::uintptr_t>(r);
        // Neighbouring entries for the same record reuse the id without touching the counter: for
        // A, A, B starting at 9 the ids are 9, 9, 10.
        if (key == previousKey_)
            return previousId_;
        // Taken before it is known whether the record is new, because the numbering moves on in
        // both cases. For A, B, A, C starting at 9 the ids are 9, 10, 9, 12: the 11 was taken by
        // the second A and stays unused.
        const std::int32_t taken = next_++;
        // Refers into the table, which does not grow after run has sized it, so writing through it
        // is sound.
        std::int32_t& id = given(key);
        if (id == 0) {
            id = taken;
            queue.push_back({r, taken});
        }
        // A record met before keeps its number; the one taken is skipped.
        previousKey_ = key;
        previousId_ = id;
        return id;
    }
    // Finds the place of a key, or claims a free one for it. A new key comes back with the id 0,
    // by which lookup knows it.
    std::int32_t& given(std::uintptr_t key) {
        const std::size_t mask = given_.size() - 1;
        // Drops the low address bits, mixes the rest by a multiplication and takes bits from
        // higher up, as the low ones of aligned addresses say little.
        std::size_t at = (key >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        // Steps to the next place on a collision and wraps at the end. The search ends because at
        // least half the places are free, and the key 0 marks a free one, which no record has.
        while (given_[at].first != 0 && given_[at].first != key)
            at = (at + 1) & mask;
        given_[at].first = key;
        return given_[at].second;
    }

    template <typename Record>
    void itemArray(std::int32_t id, std::string_view item, const std::vector<std::shared_ptr<Record>>& items,
                   std::vector<Queued<Record>>& queue) {
        u8(kBinaryArray);
        i32(id);
        u8(0); // one dimension
        i32(1);
        // The count includes the null entries, also those that are written together as a run.
        i32(static_cast<std::int32_t>(items.size()));
        u8(kClass);
        classType(item);
        for (std::size_t k = 0; k < items.size();) {
            if (!items[k]) {
                // Measures the nulls from k on and writes them as one record in the shortest form:
                // a single null alone, 2 to 255 with a byte count, 256 and more with an Int32
                // count. The form matters for the match with the generic writer's bytes.
                std::size_t run = 1;
                while (k + run < items.size() && !items[k + run])
                    ++run;
                if (run == 1) {
                    u8(kObjectNull);
                } else if (run < 256) {
                    u8(kNullRun256);
                    u8(static_cast<std::uint8_t>(run));
                } else {
                    u8(kNullRun);
                    i32(static_cast<std::int32_t>(run));
                }
                k += run;
                continue;
            }
            u8(kMemberReference);
            // Nulls do not change the last key, so the second A in A, null, A still counts as a
            // repeat and takes no number.
            i32(lookup(items[k].get(), queue));
            ++k;
        }
    }

    // A DrugItems in place: the layout with the first one, then its id.
    void drug(DrugItems d) {
        // A value in place has no reference to it, yet it uses up a number of the shared counter;
        // the sign sets it apart from the records.
        const std::int32_t id = -(next_++);
        // Mails and bag entries share this state, so the layout is written once for the whole
        // file, with whichever drug comes first.
        if (drugClass_ == 0) {
            u8(kClassWithMembersAndTypes);
            i32(id);
            string("DrugItems");
            i32(1);
            string("value__");
            u8(kPrimitive);
            u8(kInt32);
            i32(library_);
            drugClass_ = id;
        } else {
            u8(kClassWithId);
            i32(id);
            i32(drugClass_);
        }
        i32(static_cast<std::int32_t>(d));
    }

    void mail(const CustomerOrderData& m, std::int32_t id) {
        // The first mail carries names and types; later ones point back to it by id. The order of
        // the names here must match the order of the values written below.
        if (mailClass_ == 0) {
            u8(kClassWithMembersAndTypes);
            i32(id);
            string("CustomerOrderData");
            i32(4);
            string("IsComplete");
            string("Index");
            string("QuantityOfItemCustomerWants");
            string("drugType");
            u8(kPrimitive);
            u8(kPrimitive);
            u8(kPrimitive);
            u8(kClass);
            u8(kBoolean);
            u8(kInt32);
            u8(kInt32);
            classType("DrugItems");
            i32(library_);
            mailClass_ = id;
        } else {
            u8(kClassWithId);
            i32(id);
            i32(mailClass_);
        }
        u8(m.IsComplete ? 1 : 0);
        i32(m.Index);
        i32(m.QuantityOfItemCustomerWants);
        drug(m.drugType);
    }

    void entry(const SupplierOrderData& s, std::int32_t id) {
        // Kept apart from the mails' layout: the first bag entry writes its own names even when
        // mails came before it.
        if (entryClass_ == 0) {
            u8(kClassWithMembersAndTypes);
            i32(id);
            string("SupplierOrderData");
            i32(4);
            string("ItemDrug");
            string("QuantityOfItemPlayerWants");
            string("UserOwnedItemQuantity");
            string("Price");
            u8(kClass);
            u8(kPrimitive);
            u8(kPrimitive);
            u8(kPrimitive);
            classType("DrugItems");
            u8(kInt32);
            u8(kInt32);
            u8(kInt32);
            i32(library_);
            entryClass_ = id;
        } else {
            u8(kClassWithId);
            i32(id);
            i32(entryClass_);
        }
        // The drug is the first member of this class, so its record stands before the numbers,
        // while in a mail it comes last.
        drug(s.ItemDrug);
        i32(s.QuantityOfItemPlayerWants);
        i32(s.UserOwnedItemQuantity);
        i32(s.Price);
    }
};

// ---- Reading ----

class Reader {
public:
    // The graph is borrowed and filled in place. After a failed run it may hold a part of the file
    // and is not to be used.
    Reader(std::span<const std::uint8_t> bytes, WireGraph& out) : in_(bytes), g_(out) {}

    // Takes the stream in one pass: header, then records up to the end mark, then the references.
    // False covers both damaged files and valid ones with features that these records do not use;
    // the caller then asks the generic reader, so refusing here costs time but no data.
    bool run() {
        if (in_.size() > limits_.maxInputBytes)
            return false;
        // Starts from empty tables even if the caller passes a graph that was used before.
        g_.classes.clear();
        g_.elementTypes.clear();
        g_.objects.clear();
        g_.values.clear();
        // An estimate to avoid regrowth, not a limit: 1200 bytes give room for 108 objects and 432
        // values.
        const std::size_t guess = in_.size() / 12 + 8;
        g_.objects.reserve(guess);
        g_.values.reserve(guess * 4);
        // The id tables start at no more than 65536 places; registerId enlarges them when an id
        // needs it.
        positive_.assign(std::min<std::size_t>(guess, 1u << 16), 0);
        negative_.assign(std::min<std::size_t>(guess, 1u << 16), 0);
        std::uint8_t type;
        std::int32_t rootId, headerId, major, minor;
        // The header counts as a record too. Only version 1.0 is taken, and a root id of 0 is
        // refused because no object can be registered under it.
        if (!u8(type) || type != kHeader || !counted() || !i32(rootId) || !i32(headerId) || !i32(major) ||
            !i32(minor) || major != 1 || minor != 0 || rootId == 0)
            return false;
        for (;;) {
            if (!u8(type) || !counted())
                return false;
            if (type == kMessageEnd)
                break;
            if (type == kLibrary) {
                if (!library())
                    return false;
                continue;
            }
            std::uint32_t index;
            // These are the records that define an object at the top level. References and nulls
            // are valid only inside a member or an element, where slot reads them, so here they
            // fall through to the refusal.
            if (type == kClassWithId || type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes) {
                if (!classRecord(type, 0, false, index))
                    return false;
            } else if (type == kBinaryArray || type == kArraySingleObject) {
                if (!arrayRecord(type, index))
                    return false;
            } else {
                return false;
            }
        }
        // Bytes after the end mark make the direct reader give up.
        if (pos_ != in_.size())
            return false;
        // References, now that every record is known.
        for (const Pending& p : pending_) {
            // An id that no record has defined fails the file. Waiting until the end is needed
            // because the writer above puts references before the objects they name.
            const std::uint32_t target = objectOf(p.id);
            if (target == kNone)
                return false;
            g_.values[p.value] = nrbf::Value::object(target);
        }
        // The root may be any object here, even an array; the decoder decides whether it is a
        // GameData.
        g_.root = objectOf(rootId);
        return g_.root != kNone;
    }

private:
    // Marks an index that is absent. The id tables store index + 1 instead, so that their zero
    // fill means unused.
    static constexpr std::uint32_t kNone = 0xffffffffu;
    const nrbf::ReadLimits limits_{};
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    WireGraph& g_;
    std::size_t records_ = 0;
    std::size_t totalElements_ = 0;
    std::vector<std::pair<std::int32_t, std::string>> libraries_;
    std::vector<std::pair<std::int32_t, std::uint32_t>> layouts_; // declaring record's id -> class
    // Object index + 1 by id, for positive and negative ids.
    std::vector<std::uint32_t> positive_, negative_;
    // A reference whose target is looked up at the end. value is an index into g_.values and not a
    // pointer, as that vector still grows.
    struct Pending {
        std::uint32_t value;
        std::int32_t id;
    };
    std::vector<Pending> pending_;

    // Called once for each record, nested ones and nulls included, to keep the total within the
    // limit.
    bool counted() { return ++records_ <= limits_.maxRecords; }
    bool u8(std::uint8_t& out) {
        if (pos_ >= in_.size())
            return false;
        out = in_[pos_++];
        return true;
    }
    bool i32(std::int32_t& out) {
        // pos_ does not pass the end, so the subtraction cannot wrap, while adding 4 to the
        // position would need its own care.
        if (in_.size() - pos_ < 4)
            return false;
        std::uint32_t u;
        // Copied because the position in the stream need not be aligned for a 32-bit read.
        std::memcpy(&u, in_.data() + pos_, 4);
        pos_ += 4;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    // For lengths and member counts: a negative number is refused before the cast makes it large.
    bool count(std::int32_t& out, std::size_t limit) {
        return i32(out) && out >= 0 && static_cast<std::size_t>(out) <= limit;
    }
    // Names of plain ASCII only: anything else is the generic reader's to judge.
    bool string(std::string_view& out) {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b;
            // The fifth byte may add only three more bits, for 31 in all. The same mask covers its
            // continuation bit, so a sixth byte is refused too and the loop ends.
            if (!u8(b) || (shift == 28 && (b & 0xF8) != 0))
                return false;
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        if (length > limits_.maxStringLength || in_.size() - pos_ < length)
            return false;
        const auto* s = in_.data() + pos_;
        for (std::uint32_t i = 0; i < length; ++i)
            if (s[i] >= 0x80)
                return false;
        // A view into the input, valid while the bytes are; names that stay in the graph are
        // copied into strings by the callers.
        out = std::string_view(reinterpret_cast<const char*>(s), length);
        pos_ += length;
        return true;
    }

    std::uint32_t objectOf(std::int32_t id) const {
        const std::vector<std::uint32_t>& table = id > 0 ? positive_ : negative_;
        // Widened before the negation, as the smallest 32-bit number has no positive counterpart
        // in its own type.
        const std::size_t at = id > 0 ? static_cast<std::size_t>(id) : static_cast<std::size_t>(-static_cast<std::int64_t>(id));
        // Id 0 ends in kNone too, because registerId refuses it and its place stays zero.
        return at < table.size() && table[at] != 0 ? table[at] - 1 : kNone;
    }
    bool registerId(std::int32_t id, std::uint32_t object) {
        if (id == 0)
            return false;
        // Ids are numbered from one counter: no file of these records has one past its size.
        const std::int64_t magnitude = id > 0 ? id : -static_cast<std::int64_t>(id);
        if (static_cast<std::uint64_t>(magnitude) > in_.size() + 16)
            return false;
        std::vector<std::uint32_t>& table = id > 0 ? positive_ : negative_;
        const auto at = static_cast<std::size_t>(magnitude);
        // Grows at least twofold, so ids that rise one by one do not cause a copy each time. The
        // limit above bounds the size by the length of the file.
        if (at >= table.size())
            table.resize(std::max(at + 1, table.size() * 2), 0);
        // Each id may be defined once; a second record with the same id would make the references
        // ambiguous.
        if (table[at] != 0)
            return false;
        table[at] = object + 1;
        return true;
    }

    bool library() {
        std::int32_t id;
        std::string_view name;
        if (!i32(id) || id == 0 || !string(name))
            return false;
        // A plain search is enough, as the writer above puts one library in the whole file.
        for (const auto& l : libraries_)
            if (l.first == id)
                return false;
        libraries_.emplace_back(id, std::string(name));
        return true;
    }
    // The library record has to come before the first use of its id, here as a class's own library
    // or as that of a member type.
    bool libraryName(std::string& out) {
        std::int32_t id;
        if (!i32(id))
            return false;
        for (const auto& l : libraries_)
            if (l.first == id) {
                out = l.second;
                return true;
            }
        return false;
    }

    // The member and element types these records use: Boolean and Int32 primitives, classes.
    bool typeInfo(nrbf::TypeInfo& t) {
        std::string_view name;
        // Reads the details that belong to a kind read earlier by binaryType. SystemClass has a
        // name alone and leaves the library empty, Class has a library id as well, and Object has
        // nothing more to read.
        switch (t.binaryType) {
        case nrbf::BinaryType::Primitive: {
            std::uint8_t code;
            if (!u8(code) || (code != kBoolean && code != kInt32))
                return false;
            t.primitive = static_cast<nrbf::PrimitiveType>(code);
            return true;
        }
        case nrbf::BinaryType::SystemClass:
            if (!string(name))
                return false;
            t.className = name;
            return true;
        case nrbf::BinaryType::Class:
            if (!string(name))
                return false;
            t.className = name;
            return libraryName(t.library);
        case nrbf::BinaryType::Object:
            return true;
        default:
            return false;
        }
    }
    bool binaryType(nrbf::BinaryType& out) {
        std::uint8_t code;
        // The kinds are read in a separate step because the format lists all of them before the
        // first detail.
        if (!u8(code))
            return false;
        if (code != kPrimitive && code != kSystemClass && code != kClass &&
            code != static_cast<std::uint8_t>(nrbf::BinaryType::Object))
            return false;
        out = static_cast<nrbf::BinaryType>(code);
        return true;
    }

    bool classRecord(std::uint8_t type, std::size_t depth, bool nested, std::uint32_t& index) {
        // Stops the recursion between classRecord and slot on deep nesting. A class record at the
        // top has depth 0 and a DrugItems inside it depth 1.
        if (depth > 4)
            return false;
        std::int32_t id;
        if (!i32(id) || id == 0)
            return false;
        std::uint32_t cls = kNone;
        if (type == kClassWithId) {
            std::int32_t metadata;
            if (!i32(metadata))
                return false;
            // Only a layout read earlier in the stream can be reused. The id may be negative, as
            // the writer's drug layout has a negative one.
            for (const auto& l : layouts_)
                if (l.first == metadata)
                    cls = l.second;
            if (cls == kNone)
                return false;
        } else {
            nrbf::ClassInfo info;
            std::string_view name;
            std::int32_t members;
            // A member needs at least one byte for its name and one for its kind, so more members
            // than half the remaining bytes cannot be real. This is checked before the resize, so
            // a short file cannot ask for a large allocation.
            if (!string(name) || !count(members, limits_.maxMembers) ||
                static_cast<std::size_t>(members) > (in_.size() - pos_) / 2)
                return false;
            info.name = name;
            info.members.resize(static_cast<std::size_t>(members));
            for (nrbf::Member& m : info.members) {
                if (!string(name))
                    return false;
                m.name = name;
            }
            for (nrbf::Member& m : info.members)
                if (!binaryType(m.type.binaryType))
                    return false;
            for (nrbf::Member& m : info.members)
                if (!typeInfo(m.type))
                    return false;
            if (type == kClassWithMembersAndTypes && !libraryName(info.library))
                return false;
            cls = static_cast<std::uint32_t>(g_.classes.size());
            g_.classes.push_back(std::move(info));
            // Entered before the members are read, so a record nested inside this one could
            // already use the layout.
            layouts_.emplace_back(id, cls);
        }
        index = static_cast<std::uint32_t>(g_.objects.size());
        const std::size_t memberCount = g_.classes[cls].members.size();
        // Added before its members, so the outer object has a lower index than the ones nested in
        // it.
        g_.objects.push_back({false, cls, 0, static_cast<std::uint32_t>(g_.values.size()),
                              static_cast<std::uint32_t>(memberCount)});
        (void)nested;
        if (!registerId(id, index))
            return false;
        const std::size_t first = g_.values.size();
        // All members get their places at once, which keeps an object's values side by side; a
        // nested object puts its own behind them.
        g_.values.resize(first + memberCount);
        for (std::size_t k = 0; k < memberCount; ++k) {
            // Fetched anew for each member, because a nested class record may add to g_.classes
            // and move the layouts.
            const nrbf::TypeInfo& t = g_.classes[cls].members[k].type;
            if (t.binaryType == nrbf::BinaryType::Primitive) {
                if (t.primitive == nrbf::PrimitiveType::Boolean) {
                    std::uint8_t b;
                    if (!u8(b))
                        return false;
                    g_.values[first + k] = nrbf::Value::boolean(b != 0);
                } else {
                    std::int32_t v;
                    if (!i32(v))
                        return false;
                    g_.values[first + k] = nrbf::Value::int32(v);
                }
                continue;
            }
            std::uint32_t nulls = 0;
            // Passes an index for the value, since the vector may move while the slot is read.
            // nulls stays 0 here, as a run is refused outside an array.
            if (!slot(depth + 1, false, first + k, nulls))
                return false;
        }
        return true;
    }

    bool arrayRecord(std::uint8_t type, std::uint32_t& index) {
        std::int32_t id, length;
        nrbf::TypeInfo element;
        if (!i32(id) || id == 0)
            return false;
        if (type == kBinaryArray) {
            std::uint8_t shape;
            std::int32_t rank;
            // One dimension only, and no primitive elements: the item arrays of this save hold
            // objects.
            if (!u8(shape) || shape != 0 || !i32(rank) || rank != 1 || !count(length, limits_.maxArrayLength) ||
                !binaryType(element.binaryType) || element.binaryType == nrbf::BinaryType::Primitive ||
                !typeInfo(element))
                return false;
        } else {
            if (!count(length, limits_.maxArrayLength))
                return false;
            // The single object array has no element type in the stream, so it gets the general
            // one.
            element.binaryType = nrbf::BinaryType::Object;
        }
        const auto n = static_cast<std::size_t>(length);
        // Summed over all arrays, so that many arrays of allowed length cannot together exceed the
        // total.
        totalElements_ += n;
        if (totalElements_ > limits_.maxTotalElements)
            return false;
        index = static_cast<std::uint32_t>(g_.objects.size());
        const auto typeIndex = static_cast<std::uint32_t>(g_.elementTypes.size());
        g_.elementTypes.push_back(std::move(element));
        if (!registerId(id, index))
            return false;
        const std::size_t first = g_.values.size();
        // Only runs of nulls stretch an array past its bytes, and those are within the length.
        if (n > in_.size() - pos_ + 1 && n > 256)
            return false;
        g_.objects.push_back({true, 0, typeIndex, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(n)});
        g_.values.resize(first + n);
        // k moves by one element or by a whole run of nulls, so the loop has no step of its own.
        for (std::size_t k = 0; k < n;) {
            std::uint32_t nulls = 0;
            if (!slot(1, true, first + k, nulls))
                return false;
            if (nulls > 0) {
                // A run may fill the rest of the array but not go past it: with 5 elements and k
                // at 3, a run of 3 is refused.
                if (nulls > n - k)
                    return false;
                k += nulls; // the values are null already
                continue;
            }
            ++k;
        }
        return true;
    }

    // The record that fills a member or an element: null, a run of nulls (elements only), a
    // reference, or a class record written in place.
    bool slot(std::size_t depth, bool inArray, std::size_t value, std::uint32_t& nulls) {
        // Loops only for library records, which may stand before the value and fill no place
        // themselves; every other kind returns.
        for (;;) {
            std::uint8_t type;
            if (!u8(type) || !counted())
                return false;
            switch (type) {
            case kLibrary:
                if (!library())
                    return false;
                continue;
            case kObjectNull:
                g_.values[value] = nrbf::Value::null();
                return true;
            case kNullRun256:
            case kNullRun: {
                if (!inArray)
                    return false;
                std::int32_t n;
                if (type == kNullRun256) {
                    std::uint8_t b;
                    if (!u8(b))
                        return false;
                    n = b;
                } else if (!count(n, limits_.maxArrayLength)) {
                    return false;
                }
                // An empty run would leave the caller with nulls at 0, which it takes as one
                // element filled.
                if (n == 0)
                    return false;
                nulls = static_cast<std::uint32_t>(n);
                return true;
            }
            case kMemberReference: {
                std::int32_t id;
                if (!i32(id) || id == 0)
                    return false;
                // The place stays null until run has seen every record and puts the target in.
                pending_.push_back({static_cast<std::uint32_t>(value), id});
                return true;
            }
            case kClassWithId:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes: {
                std::uint32_t index;
                // The object is read completely before the value refers to it, so a value in place
                // needs no entry in pending_.
                if (!classRecord(type, depth, true, index))
                    return false;
                g_.values[value] = nrbf::Value::object(index);
                return true;
            }
            default:
                return false;
            }
        }
    }
};

} // namespace

bool readWireGraph(std::span<const std::uint8_t> bytes, WireGraph& out) {
    // Running out of memory counts as a refusal like any other here, so the caller goes on to the
    // generic reader.
    try {
        return Reader(bytes, out).run();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Makes a new Writer for each call, so numbering and layouts start afresh and equal data gives
// equal bytes.
std::vector<std::uint8_t> writeGameData(const GameData& data) {
    return Writer(data).run();
}

} // namespace game::wire
