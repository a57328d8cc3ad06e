// The MS-NRBF writer. It follows the runtime's own habits so that a graph read from a runtime
// stream is written back byte for byte: objects in the order of first reference, the layout of a
// class written once and reused by id, value types written in place, array records chosen as the
// runtime chooses them, runs of nulls folded.
//
// Ids come from one counter, as the runtime numbers them: every lookup of a reference object,
// string or new library takes the next number, even when the object already has an id (so that
// number is skipped), except a lookup of the very object looked up last; a value type written in
// place takes the negated next number.
#include "engine/serial/nrbf.h"
#include "engine/serial/nrbf_wire.h"

#include <deque>
#include <new>
#include <unordered_map>

namespace engine::nrbf {
namespace {

using wire::Record;

// Values nested deeper than this are written as records of their own, so that whatever the
// writer produces stays within the reader's default nesting limit.
const std::size_t kMaxInlineDepth = ReadLimits{}.maxDepth;

// Names the slot being written, put into words only for an error message.
struct Where {
    const ClassInfo* cls = nullptr; // with `member`, a class member; otherwise an array element
    std::size_t index = 0;
    std::string str() const {
        return cls ? cls->name + "." + cls->members[index].name : "array element " + std::to_string(index);
    }
};

// A Writer serves one graph, since run() moves out_ away at the end. write() sends the header and
// then drains queue_; object() and array() each write one record with its slots; slot() decides
// whether a value goes in place, becomes a reference or joins the queue. A false return means that
// error_ is set, and it passes straight up to run(), which then drops the bytes.
class Writer {
public:
    explicit Writer(const Graph& graph) : g_(graph) {}

    WriteResult run() {
        WriteResult result;
        if (!write()) {
            result.status = WriteStatus::InvalidGraph;
            result.message = std::move(error_);
            return result;
        }
        result.bytes = std::move(out_);
        return result;
    }

private:
    const Graph& g_;
    std::vector<std::uint8_t> out_;
    std::string error_;
    std::int32_t nextId_ = 1;
    // Indexed like the graph's objects: 0 while no id is given (the counter starts at 1), positive
    // for an object with a record of its own, negative for a value written in place.
    std::vector<std::int32_t> objectIds_;
    std::vector<std::int32_t> stringIds_;
    std::vector<std::int32_t> classIds_; // object id of the record that carried the layout
    std::unordered_map<std::string, std::int32_t> libraryIds_;
    // Graph indices of objects that have an id but no record yet. An index goes in only when its
    // id is fresh, so no object is written twice and a cycle comes to an end.
    std::deque<std::uint32_t> queue_;
    // All ones matches no real key, since the kinds in the upper half stop at 2, so the very first
    // lookup takes an id.
    std::uint64_t previousKey_ = ~std::uint64_t{0};
    std::int32_t previousId_ = 0;

    enum class Key : std::uint64_t { Object = 0, String = 1, Library = 2 };
    static std::uint64_t key(Key kind, std::uint64_t index) {
        return static_cast<std::uint64_t>(kind) << 32 | index;
    }

    // The id of a reference object; `assigned` is its slot in one of the id tables.
    std::int32_t lookup(std::uint64_t k, std::int32_t& assigned, bool& fresh) {
        // With the counter at 2: A gets 2, B gets 3, A again returns 2 but uses up 4, and A once
        // more returns 2 and uses up nothing. `fresh` is true just when this call gave the id,
        // which tells the caller that the content has still to be written.
        fresh = false;
        if (k == previousKey_)
            return previousId_;
        const std::int32_t taken = nextId_++;
        if (assigned == 0) {
            assigned = taken;
            fresh = true;
        }
        previousKey_ = k;
        previousId_ = assigned;
        return assigned;
    }

    bool invalid(std::string why) {
        error_ = std::move(why);
        return false;
    }

    void u8(std::uint8_t v) { out_.push_back(v); }
    void record(Record r) { u8(static_cast<std::uint8_t>(r)); }
    void le(std::uint64_t v, int n) {
        for (int k = 0; k < n; ++k)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
    // The byte length goes first in groups of seven bits, lowest group first, with the top bit set
    // while more follow: a length of 300 gives AC 02.
    void string(const std::string& s) {
        std::uint32_t n = static_cast<std::uint32_t>(s.size());
        while (n >= 0x80) {
            u8(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        u8(static_cast<std::uint8_t>(n));
        out_.insert(out_.end(), s.begin(), s.end());
    }

    bool write() {
        if (g_.root >= g_.objects.size())
            return invalid("root object " + std::to_string(g_.root) + " is not in the graph");
        objectIds_.assign(g_.objects.size(), 0);
        stringIds_.assign(g_.strings.size(), 0);
        classIds_.assign(g_.classes.size(), 0);
        out_.reserve(256 + g_.objects.size() * 24);

        bool fresh;
        lookup(key(Key::Object, g_.root), objectIds_[g_.root], fresh);
        record(Record::SerializedStreamHeader);
        i32(objectIds_[g_.root]);
        i32(-1);
        i32(1);
        i32(0);
        queue_.push_back(g_.root);
        // Writing one object may append others, so the index is copied and popped before the call.
        // First in, first out keeps the order of first reference, and a queued object starts again
        // at depth 0.
        while (!queue_.empty()) {
            std::uint32_t index = queue_.front();
            queue_.pop_front();
            if (!object(index, objectIds_[index], 0))
                return false;
        }
        record(Record::MessageEnd);
        return true;
    }

    // This writes a record of its own, so it must run before the record that uses the id has
    // begun. An empty name stands for a system class, which has no library, and a known name needs
    // no second record.
    void library(const std::string& name) {
        if (name.empty() || libraryIds_.count(name))
            return;
        std::int32_t libId = 0;
        bool fresh;
        lookup(key(Key::Library, libraryIds_.size()), libId, fresh);
        libraryIds_.emplace(name, libId);
        record(Record::BinaryLibrary);
        i32(libId);
        string(name);
    }

    // What follows a type byte; strings, objects and arrays of them add nothing. For a class,
    // library() must have been called first, since at() throws on a name without an id.
    void typeInfo(const TypeInfo& t) {
        switch (t.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            u8(static_cast<std::uint8_t>(t.primitive));
            break;
        case BinaryType::SystemClass:
            string(t.className);
            break;
        case BinaryType::Class:
            string(t.className);
            i32(libraryIds_.at(t.library));
            break;
        default:
            break;
        }
    }

    bool checkType(const TypeInfo& t, const std::string& where) {
        if ((t.binaryType == BinaryType::Primitive || t.binaryType == BinaryType::PrimitiveArray) &&
            !wire::isValidPrimitive(static_cast<std::uint8_t>(t.primitive)))
            return invalid(where + " has no primitive type");
        if (t.binaryType == BinaryType::Class && t.library.empty())
            return invalid(where + " names a class without a library");
        if (t.binaryType > BinaryType::PrimitiveArray)
            return invalid(where + " has an invalid type");
        return true;
    }

    bool object(std::uint32_t index, std::int32_t objectId, std::size_t depth) {
        const Object& o = g_.objects[index];
        if (o.kind == ObjectKind::Array)
            return array(o, objectId, depth);
        if (o.classIndex >= g_.classes.size())
            return invalid("object " + std::to_string(index) + " has no class");
        const ClassInfo& c = g_.classes[o.classIndex];
        // The record carries no count of values, so a reader takes as many as the layout has
        // members; one too many or too few would shift everything after it.
        if (o.values.size() != c.members.size())
            return invalid("object " + std::to_string(index) + " of class " + c.name + " has " +
                           std::to_string(o.values.size()) + " values for " +
                           std::to_string(c.members.size()) + " members");
        // Compared with 0 and not tested for being positive, because the layout may have gone out
        // with a value written in place, whose id is negative.
        if (classIds_[o.classIndex] != 0) {
            record(Record::ClassWithId);
            i32(objectId);
            i32(classIds_[o.classIndex]);
        } else {
            library(c.library);
            for (const Member& m : c.members) {
                if (!checkType(m.type, c.name + "." + m.name))
                    return false;
                if (m.type.binaryType == BinaryType::Class)
                    library(m.type.library);
            }
            record(c.library.empty() ? Record::SystemClassWithMembersAndTypes
                                     : Record::ClassWithMembersAndTypes);
            i32(objectId);
            string(c.name);
            i32(static_cast<std::int32_t>(c.members.size()));
            for (const Member& m : c.members)
                string(m.name);
            // The layout goes column by column: all names, then all type bytes, then the extra
            // type data. These loops therefore can't be merged into one.
            for (const Member& m : c.members)
                u8(static_cast<std::uint8_t>(m.type.binaryType));
            for (const Member& m : c.members)
                typeInfo(m.type);
            if (!c.library.empty())
                i32(libraryIds_.at(c.library));
            // Set before the members are written, so that a value of the same class nested among
            // them already refers back to this layout.
            classIds_[o.classIndex] = objectId;
        }
        for (std::size_t k = 0; k < c.members.size(); ++k) {
            if (!slot(c.members[k].type, o.values[k], depth, {&c, k}))
                return false;
        }
        return true;
    }

    bool array(const Object& o, std::int32_t objectId, std::size_t depth) {
        const TypeInfo& t = o.elementType;
        if (!checkType(t, "array element type"))
            return false;
        const auto length = static_cast<std::int32_t>(o.values.size());
        switch (t.binaryType) {
        case BinaryType::Primitive:
            record(Record::ArraySinglePrimitive);
            i32(objectId);
            i32(length);
            u8(static_cast<std::uint8_t>(t.primitive));
            break;
        case BinaryType::Object:
            record(Record::ArraySingleObject);
            i32(objectId);
            i32(length);
            break;
        case BinaryType::String:
            record(Record::ArraySingleString);
            i32(objectId);
            i32(length);
            break;
        default:
            if (t.binaryType == BinaryType::Class)
                library(t.library);
            record(Record::BinaryArray);
            i32(objectId);
            u8(static_cast<std::uint8_t>(wire::ArrayShape::Single));
            i32(1);
            i32(length);
            u8(static_cast<std::uint8_t>(t.binaryType));
            typeInfo(t);
            break;
        }
        for (std::size_t k = 0; k < o.values.size();) {
            // Nulls are folded in arrays alone; object() writes one record for each null member.
            // Elements [null, null, x] give one record for a run of 2 and then x. Primitive
            // elements have no records to fold, so a null there goes on to slot(), which refuses
            // it.
            if (t.binaryType != BinaryType::Primitive && o.values[k].isNull()) {
                std::size_t run = 1;
                while (k + run < o.values.size() && o.values[k + run].isNull())
                    ++run;
                nulls(run);
                k += run;
                continue;
            }
            if (!slot(t, o.values[k], depth, {nullptr, k}))
                return false;
            ++k;
        }
        return true;
    }

    void nulls(std::size_t run) {
        // Picks the shortest form: a lone null needs no count, a run of 2 to 255 has its count in
        // one byte, and a longer one takes four bytes.
        if (run == 1) {
            record(Record::ObjectNull);
        } else if (run < 256) {
            record(Record::ObjectNullMultiple256);
            u8(static_cast<std::uint8_t>(run));
        } else {
            record(Record::ObjectNullMultiple);
            i32(static_cast<std::int32_t>(run));
        }
    }

    bool primitive(const Value& v, const Where& where) {
        switch (v.type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            le(v.bits, static_cast<int>(wire::minPrimitiveSize(v.type)));
            return true;
        case PrimitiveType::Char: {
            auto cp = static_cast<std::uint32_t>(v.bits);
            // Surrogates have no UTF-8 form of their own, so they are refused along with anything
            // above 0x10FFFF. The rest take one to four bytes: 0x20AC becomes E2 82 AC.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return invalid(where.str() + " holds an invalid char");
            if (cp < 0x80) {
                u8(static_cast<std::uint8_t>(cp));
            } else if (cp < 0x800) {
                u8(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
                u8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                u8(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
                u8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
                u8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
            } else {
                u8(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
                u8(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
                u8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
                u8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
            }
            return true;
        }
        // A decimal travels as text, so the value holds an index into the graph's strings. The
        // text goes out in full each time, without an id.
        case PrimitiveType::Decimal:
            if (v.index() >= g_.strings.size())
                return invalid(where.str() + " names a missing decimal text");
            string(g_.strings[v.index()]);
            return true;
        default:
            return invalid(where.str() + " has no primitive type");
        }
    }

    bool slot(const TypeInfo& declared, const Value& v, std::size_t depth, const Where& where) {
        // The layout or array header has already told the reader the type, so the value goes out
        // bare, with no record byte. It must match the declared type exactly, or the reader would
        // misread it.
        if (declared.binaryType == BinaryType::Primitive) {
            if (v.kind != ValueKind::Primitive || v.type != declared.primitive)
                return invalid(where.str() + " does not hold its declared primitive type");
            return primitive(v, where);
        }
        switch (v.kind) {
        case ValueKind::Null:
            record(Record::ObjectNull);
            return true;
        case ValueKind::Primitive:
            if (declared.binaryType != BinaryType::Object)
                return invalid(where.str() + " holds a primitive in a slot that is not of type object");
            record(Record::MemberPrimitiveTyped);
            u8(static_cast<std::uint8_t>(v.type));
            return primitive(v, where);
        case ValueKind::String: {
            if (v.index() >= g_.strings.size())
                return invalid(where.str() + " names a missing string");
            bool fresh;
            // The first use carries the text and later ones its id. Sharing goes by index, so
            // equal texts at two indices are written as two strings.
            const std::int32_t sid = lookup(key(Key::String, v.index()), stringIds_[v.index()], fresh);
            if (!fresh) {
                record(Record::MemberReference);
                i32(sid);
                return true;
            }
            record(Record::BinaryObjectString);
            i32(sid);
            string(g_.strings[v.index()]);
            return true;
        }
        case ValueKind::Object:
            break;
        }
        if (v.index() >= g_.objects.size())
            return invalid(where.str() + " names a missing object");
        if (declared.binaryType == BinaryType::String)
            return invalid(where.str() + " holds an object in a slot of type string");
        // A value written in place has its id from then on, so a graph that points at it again (or
        // from inside itself) gets a reference; so does one nested too deep, which is written as a
        // record of its own instead. The runtime's graphs hold each value once and never that deep.
        const Object& target = g_.objects[v.index()];
        std::int32_t& known = objectIds_[v.index()];
        if (target.inlineValue && known == 0 && depth < kMaxInlineDepth) {
            // The id is stored before object() runs, so a path leading back here finds it non-zero
            // and falls through to the reference below. With the counter at 5, the value gets -5
            // and the next id taken is 6.
            known = -(nextId_++);
            return object(v.index(), known, depth + 1);
        }
        bool fresh;
        // A value nested too deep also comes here: it takes a positive id and waits in the queue,
        // where its depth starts again at 0.
        const std::int32_t oid = lookup(key(Key::Object, v.index()), objectIds_[v.index()], fresh);
        if (fresh)
            queue_.push_back(v.index());
        record(Record::MemberReference);
        i32(oid);
        return true;
    }
};

} // namespace

// Running out of memory shares the InvalidGraph status with faults of the graph itself, and the
// message tells them apart. Other exceptions pass on to the caller.
WriteResult writeGraph(const Graph& graph) {
    try {
        return Writer(graph).run();
    } catch (const std::bad_alloc&) {
        WriteResult r;
        r.status = WriteStatus::InvalidGraph;
        r.message = "out of memory while writing";
        return r;
    }
}

} // namespace engine::nrbf
