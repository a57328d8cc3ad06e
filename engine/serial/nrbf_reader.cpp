// The MS-NRBF reader. Input is untrusted: every count and length is checked against the limits and
// against the bytes left before anything is allocated for it, the first violation stops the read,
// and the caller gets either the whole graph or none of it.
#include "engine/serial/nrbf.h"
#include "engine/serial/nrbf_input.h"
#include "engine/serial/nrbf_wire.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace engine::nrbf {
namespace {

using wire::Record;

// Gives names for error messages only. A null result means the byte is no known record kind, which
// is how unexpected() tells an unknown kind from a misplaced one.
const char* recordName(std::uint8_t type) {
    switch (static_cast<Record>(type)) {
    case Record::SerializedStreamHeader:
        return "stream header";
    case Record::ClassWithId:
        return "class with id";
    case Record::SystemClassWithMembers:
        return "system class without member types";
    case Record::ClassWithMembers:
        return "class without member types";
    case Record::SystemClassWithMembersAndTypes:
        return "system class";
    case Record::ClassWithMembersAndTypes:
        return "class";
    case Record::BinaryObjectString:
        return "string";
    case Record::BinaryArray:
        return "array";
    case Record::MemberPrimitiveTyped:
        return "typed primitive";
    case Record::MemberReference:
        return "member reference";
    case Record::ObjectNull:
        return "null";
    case Record::MessageEnd:
        return "message end";
    case Record::BinaryLibrary:
        return "library";
    case Record::ObjectNullMultiple256:
    case Record::ObjectNullMultiple:
        return "run of nulls";
    case Record::ArraySinglePrimitive:
        return "primitive array";
    case Record::ArraySingleObject:
        return "object array";
    case Record::ArraySingleString:
        return "string array";
    case Record::MethodCall:
        return "method call";
    case Record::MethodReturn:
        return "method return";
    }
    return nullptr;
}

// Both digits are written, so 23 gives "0x17" and 5 gives "0x05".
std::string hexByte(std::uint8_t b) {
    static const char digits[] = "0123456789abcdef";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// What a slot (a member value or an array element) turned out to hold.
struct Slot {
    Value value;
    std::uint32_t nulls = 0;    // a run of nulls inside an array
    // Zero can mean "no reference" because id() refuses 0 when the reference is read.
    std::int32_t reference = 0; // a member reference, resolved after the message end
};

// A reference may point forward to an object that has not been read yet, so the slot is noted here
// and filled by resolve(). It is named by index, not by pointer, because the object table grows
// during the read. The declared type and offset are kept so that the late type check can still
// report where the slot was.
struct PendingReference {
    std::uint32_t object;
    std::uint32_t slot;
    std::int32_t id;
    BinaryType declared;
    std::size_t offset;
};

// The index refers to the graph's strings or to its objects, depending on kind. Arrays count as
// Object.
struct Target {
    ValueKind kind; // String or Object
    std::uint32_t index;
};

// Recursive descent over the record stream. parse() drives the top level; a class or array record
// reads its slots through slotRecord(), which comes back to valueRecord() for inline objects.
// Objects and strings go into graph_ as they are met, and their ids into ids_. One Reader serves
// one read, since the cursor, the tables and the counters are not reset.
class Reader : private wire::Input {
public:
    Reader(std::span<const std::uint8_t> bytes, const ReadLimits& limits) : Input(bytes, limits) {}

    // The graph is moved out only after parse() has succeeded, references included. On failure the
    // partly built graph stays behind and is destroyed with the reader.
    ReadResult run() {
        ReadResult result;
        if (parse()) {
            result.graph = std::move(graph_);
        } else {
            result.status = status_;
            result.offset = failOffset_;
            result.message = "offset " + std::to_string(failOffset_) + ": " + reason_;
        }
        return result;
    }

private:
    Graph graph_;
    std::unordered_map<std::int32_t, Target> ids_;
    std::unordered_map<std::int32_t, std::uint32_t> metadata_; // object id -> class index
    std::unordered_map<std::int32_t, std::string> libraries_;
    std::vector<PendingReference> pending_;
    // Counts the stream header, the message end and the library records too. Values of primitive
    // members and primitive arrays carry no record kind and are not counted here.
    std::size_t records_ = 0;
    // Summed over all arrays, so that many arrays, each within its own length limit, still cannot
    // add up to an unbounded graph.
    std::size_t totalElements_ = 0;
    std::int32_t rootId_ = 0;

    bool countRecord() {
        // Incremented before the comparison, so exactly maxRecords records are accepted and the
        // next one fails.
        if (++records_ > limits_.maxRecords)
            return fail(ReadStatus::LimitExceeded,
                        "more than " + std::to_string(limits_.maxRecords) + " records");
        return true;
    }

    // Strings, classes and arrays share one id space: a string with id 3 followed by an array with
    // id 3 fails. Library ids live in their own map and may overlap with these.
    bool registerId(std::int32_t objectId, Target target, std::size_t at) {
        if (!ids_.emplace(objectId, target).second)
            return fail(ReadStatus::Malformed, "object id " + std::to_string(objectId) + " used twice", at);
        return true;
    }

    // Checks the input size, then reads the header, then top-level records until the message end.
    // References are resolved last, when every id in the stream is known.
    bool parse() {
        if (in_.size() > limits_.maxInputBytes)
            return fail(ReadStatus::LimitExceeded,
                        "input of " + std::to_string(in_.size()) + " bytes over the limit", 0);
        if (!header())
            return false;
        for (;;) {
            // Taken before the kind byte is read, so errors about a record point at its first
            // byte.
            std::size_t at = pos_;
            std::uint8_t type;
            if (!u8(type, "the record stream (no message end)"))
                return false;
            if (!countRecord())
                return false;
            if (type == static_cast<std::uint8_t>(Record::MessageEnd))
                break;
            if (!topLevelRecord(type, at))
                return false;
        }
        // The message end must be the last byte of the input; anything after it makes the whole
        // read fail.
        if (pos_ != in_.size())
            return fail(ReadStatus::Malformed, std::to_string(remaining()) + " bytes after the message end");
        return resolve();
    }

    bool header() {
        std::uint8_t type;
        if (!u8(type, "the stream header"))
            return false;
        if (type != static_cast<std::uint8_t>(Record::SerializedStreamHeader))
            return fail(ReadStatus::Malformed, "stream does not start with a stream header", 0);
        if (!countRecord())
            return false;
        std::int32_t rootId, headerId, major, minor;
        if (!i32(rootId, "the stream header") || !i32(headerId, "the stream header") ||
            !i32(major, "the stream header") || !i32(minor, "the stream header"))
            return false;
        if (major != 1 || minor != 0)
            return fail(ReadStatus::Unsupported,
                        "format version " + std::to_string(major) + "." + std::to_string(minor), 1);
        // Only 0 is refused here. Whether the id belongs to an object can be told only after all
        // records are read, so resolve() checks that.
        if (rootId == 0)
            return fail(ReadStatus::Malformed, "stream header names no root object", 1);
        rootId_ = rootId;
        return true;
    }

    // Handles the kinds that may stand outside an object. The slot is filled but dropped: what is
    // read here stays reachable through its id, by the root id or by member references.
    bool topLevelRecord(std::uint8_t type, std::size_t at) {
        Slot slot;
        switch (static_cast<Record>(type)) {
        case Record::BinaryLibrary:
            return library();
        case Record::ClassWithId:
        case Record::SystemClassWithMembersAndTypes:
        case Record::ClassWithMembersAndTypes:
        case Record::BinaryObjectString:
        case Record::BinaryArray:
        case Record::ArraySinglePrimitive:
        case Record::ArraySingleObject:
        case Record::ArraySingleString:
            // Depth 0 and nested = false mark the record as standing alone, so its object does not
            // get inlineValue set.
            return valueRecord(type, at, 0, false, slot);
        default:
            return unexpected(type, at, "at the top level");
        }
    }

    // Sorts a record that cannot be used into three failures. An unknown byte is malformed, a
    // known kind this reader does not implement is unsupported, and a kind it does implement but
    // met in the wrong place, such as a null at the top level, is malformed.
    bool unexpected(std::uint8_t type, std::size_t at, const char* where) {
        const char* name = recordName(type);
        if (!name)
            return fail(ReadStatus::Malformed, "unknown record kind " + hexByte(type), at);
        Record r = static_cast<Record>(type);
        if (r == Record::SystemClassWithMembers || r == Record::ClassWithMembers || r == Record::MethodCall ||
            r == Record::MethodReturn)
            return fail(ReadStatus::Unsupported, std::string(name) + " records are not supported", at);
        return fail(ReadStatus::Malformed, std::string(name) + " record not allowed " + where, at);
    }

    // The kind byte has been consumed by the caller, so the saved offset is that of the library
    // id.
    bool library() {
        std::size_t at = pos_;
        std::int32_t libId;
        std::string name;
        if (!id(libId, "library id") || !lengthPrefixedString(name, "library name"))
            return false;
        if (!libraries_.emplace(libId, std::move(name)).second)
            return fail(ReadStatus::Malformed, "library id " + std::to_string(libId) + " used twice", at);
        return true;
    }

    // A library has to be declared earlier in the stream than its first use. An id of 0 needs no
    // test of its own: library() refuses to declare it, so the lookup fails.
    bool libraryName(std::string& out) {
        std::size_t at = pos_;
        std::int32_t libId;
        if (!i32(libId, "library reference"))
            return false;
        auto it = libraries_.find(libId);
        if (it == libraries_.end())
            return fail(ReadStatus::Malformed, "reference to undeclared library " + std::to_string(libId),
                        at);
        out = it->second;
        return true;
    }

    // Reads what follows a type code, and its size depends on that code: one byte for primitives
    // and primitive arrays, a name for system classes, a name and a library id for other classes,
    // nothing for the rest. binaryType must already be set.
    bool typeInfo(TypeInfo& t) {
        switch (t.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            return primitiveCode(t.primitive);
        case BinaryType::SystemClass:
            return lengthPrefixedString(t.className, "class name");
        case BinaryType::Class:
            return lengthPrefixedString(t.className, "class name") && libraryName(t.library);
        default:
            return true;
        }
    }

    // Reads the record that fills a member slot or array element, skipping library records that
    // the runtime puts right before the first class of a library.
    bool slotRecord(std::size_t depth, bool inArray, Slot& out) {
        for (;;) {
            std::size_t at = pos_;
            std::uint8_t type;
            if (!u8(type, inArray ? "an array element" : "a member value"))
                return false;
            if (!countRecord())
                return false;
            switch (static_cast<Record>(type)) {
            case Record::BinaryLibrary:
                if (!library())
                    return false;
                // Goes round the loop, not out of the switch: the library record fills no slot, so
                // the value is still to come. Each pass counts as a record, which bounds the loop.
                continue;
            case Record::ObjectNull:
                out.value = Value::null();
                return true;
            case Record::ObjectNullMultiple256:
            case Record::ObjectNullMultiple: {
                // A run covers several slots, and a member is a single one, so runs are accepted
                // only in arrays.
                if (!inArray)
                    return unexpected(type, at, "in a member");
                std::int32_t n;
                if (type == static_cast<std::uint8_t>(Record::ObjectNullMultiple256)) {
                    std::uint8_t b;
                    if (!u8(b, "a run of nulls"))
                        return false;
                    n = b;
                } else if (!count(n, limits_.maxArrayLength, "null run length")) {
                    return false;
                }
                // An empty run would fill no element, and the nulls field uses 0 to mean "no run".
                if (n == 0)
                    return fail(ReadStatus::Malformed, "empty run of nulls", at);
                out.nulls = static_cast<std::uint32_t>(n);
                return true;
            }
            case Record::MemberReference:
                // Only the id is stored. The caller knows the object and slot index and queues the
                // reference for resolve().
                return id(out.reference, "referenced id");
            case Record::MemberPrimitiveTyped: {
                PrimitiveType t;
                return primitiveCode(t) && primitive(t, out.value, graph_);
            }
            case Record::BinaryObjectString:
            case Record::ClassWithId:
            case Record::SystemClassWithMembersAndTypes:
            case Record::ClassWithMembersAndTypes:
            case Record::BinaryArray:
            case Record::ArraySinglePrimitive:
            case Record::ArraySingleObject:
            case Record::ArraySingleString:
                // The value is nested in the record being read, so it is marked inline. The depth
                // was already raised by the caller.
                return valueRecord(type, at, depth, true, out);
            default:
                return unexpected(type, at, inArray ? "in an array" : "in a member");
            }
        }
    }

    // The record kinds a slot may hold follow its declared type: a boxed primitive only where any
    // object may go, an object never where a string must go. Finer checks are the caller's.
    bool fits(BinaryType declared, const Slot& slot, std::size_t at) {
        // Each test refuses one kind of value. A slot of a class type takes any object, whatever
        // its class name. For a reference the target is not known yet, so resolve() runs this
        // check again on what the id turned out to name.
        if (slot.value.kind == ValueKind::Primitive && declared != BinaryType::Object)
            return fail(ReadStatus::Malformed, "boxed primitive in a slot that is not of type object", at);
        if (slot.value.kind == ValueKind::Object && declared == BinaryType::String)
            return fail(ReadStatus::Malformed, "object in a slot of type string", at);
        if (slot.value.kind == ValueKind::String && declared != BinaryType::String &&
            declared != BinaryType::Object)
            return fail(ReadStatus::Malformed, "string in a slot that is not of type string or object", at);
        return true;
    }

    // A string, class or array record; `nested` marks records met inside another one.
    bool valueRecord(std::uint8_t type, std::size_t at, std::size_t depth, bool nested, Slot& out) {
        // Bounds the recursion through slotRecord(), classRecord() and arrayRecord(), and so the
        // use of the call stack. Top-level records have depth 0, so with a limit of 2 an object in
        // an object in a top-level object is still read, and one level further fails.
        if (depth > limits_.maxDepth)
            return fail(ReadStatus::LimitExceeded, "nesting deeper than " + std::to_string(limits_.maxDepth),
                        at);
        switch (static_cast<Record>(type)) {
        case Record::BinaryObjectString: {
            std::int32_t objectId;
            std::string text;
            if (!id(objectId, "string id") || !lengthPrefixedString(text, "string"))
                return false;
            // The string is added first because its index is what the id is registered with. If
            // the id turns out to be a duplicate, the read fails and the graph is discarded
            // anyway.
            std::uint32_t index = graph_.addString(std::move(text));
            out.value = Value::string(index);
            return registerId(objectId, {ValueKind::String, index}, at);
        }
        case Record::ClassWithId:
        case Record::SystemClassWithMembersAndTypes:
        case Record::ClassWithMembersAndTypes:
            return classRecord(static_cast<Record>(type), at, depth, nested, out);
        default:
            return arrayRecord(static_cast<Record>(type), at, depth, nested, out);
        }
    }

    // Gets the class layout, either from an earlier record or from this one, then adds the object
    // and reads one value per member in layout order.
    bool classRecord(Record type, std::size_t at, std::size_t depth, bool nested, Slot& out) {
        std::int32_t objectId;
        if (!id(objectId, "object id"))
            return false;
        std::uint32_t classIndex;
        if (type == Record::ClassWithId) {
            std::size_t metaAt = pos_;
            std::int32_t metadataId;
            if (!i32(metadataId, "metadata id"))
                return false;
            // The id is that of an object whose record spelled out its layout. Objects that only
            // reuse a layout are not entered in metadata_, so their ids do not work here.
            auto it = metadata_.find(metadataId);
            if (it == metadata_.end())
                return fail(ReadStatus::Malformed,
                            "class record reuses the layout of unknown id " + std::to_string(metadataId),
                            metaAt);
            classIndex = it->second;
        } else {
            ClassInfo info;
            std::int32_t memberCount;
            if (!lengthPrefixedString(info.name, "class name") ||
                !count(memberCount, limits_.maxMembers, "member count"))
                return false;
            // Each member takes at least a name length and a type code.
            if (static_cast<std::size_t>(memberCount) > remaining() / 2)
                return fail(ReadStatus::Truncated, "input ends inside the members of " + info.name);
            // The check above keeps this allocation in proportion to the input: with 19 bytes
            // left, 19 / 2 = 9, so a count of 10 has already been refused.
            info.members.resize(static_cast<std::size_t>(memberCount));
            // The stream holds all names, then all type codes, then the extra type data, so these
            // three loops cannot be merged. For an int member and a string member, the last pass
            // reads a single byte, the primitive code of the first.
            for (Member& m : info.members) {
                if (!lengthPrefixedString(m.name, "member name"))
                    return false;
            }
            for (Member& m : info.members) {
                if (!binaryTypeCode(m.type.binaryType))
                    return false;
            }
            for (Member& m : info.members) {
                if (!typeInfo(m.type))
                    return false;
            }
            if (type == Record::ClassWithMembersAndTypes && !libraryName(info.library))
                return false;
            classIndex = graph_.addClass(std::move(info));
            // Entered before the member values are read, so an object nested in this one can
            // already reuse its layout, as in a linked list of nodes. A repeated id leaves the
            // older entry in place, but registerId() below then ends the read.
            metadata_.emplace(objectId, classIndex);
        }

        Object object;
        object.kind = ObjectKind::Class;
        object.classIndex = classIndex;
        object.inlineValue = nested;
        // The object gets its index before its members are read, because the references queued for
        // those members need it.
        std::uint32_t index = graph_.addObject(std::move(object));
        if (!registerId(objectId, {ValueKind::Object, index}, at))
            return false;

        // Nested records may add classes and move the class table, so the member's type is looked
        // up afresh for each member rather than held by reference.
        const std::size_t memberCount = graph_.classes[classIndex].members.size();
        std::vector<Value> values(memberCount);
        for (std::size_t k = 0; k < memberCount; ++k) {
            const BinaryType declared = graph_.classes[classIndex].members[k].type.binaryType;
            // Members declared primitive are stored as bare bytes with no record kind in front, so
            // they bypass slotRecord().
            if (declared == BinaryType::Primitive) {
                if (!primitive(graph_.classes[classIndex].members[k].type.primitive, values[k], graph_))
                    return false;
                continue;
            }
            std::size_t slotAt = pos_;
            Slot slot;
            if (!slotRecord(depth + 1, false, slot) || !fits(declared, slot, slotAt))
                return false;
            // The slot keeps its default value for now; resolve() writes the real one.
            if (slot.reference != 0)
                pending_.push_back({index, static_cast<std::uint32_t>(k), slot.reference, declared, slotAt});
            values[k] = slot.value;
        }
        // Collected in a local vector and moved in at the end, through the index, since nested
        // records may have grown the object table in the meantime.
        graph_.objects[index].values = std::move(values);
        out.value = Value::object(index);
        return true;
    }

    // Covers four record kinds. They differ only in how length and element type are written, and
    // from there on share one path.
    bool arrayRecord(Record type, std::size_t at, std::size_t depth, bool nested, Slot& out) {
        std::int32_t objectId;
        if (!id(objectId, "array id"))
            return false;
        std::int32_t length;
        TypeInfo element;
        if (type == Record::BinaryArray) {
            std::size_t shapeAt = pos_;
            std::uint8_t shape;
            std::int32_t rank;
            if (!u8(shape, "array shape") || !i32(rank, "array rank"))
                return false;
            // Single and Jagged arrays are read alike, as the inner arrays of a jagged one arrive
            // as ordinary element records. Every shape code above Jagged is refused, as is any
            // rank other than 1.
            if (shape > static_cast<std::uint8_t>(wire::ArrayShape::Jagged) || rank != 1)
                return fail(ReadStatus::Unsupported, "only one-dimensional arrays from index 0 are supported",
                            shapeAt);
            if (!count(length, limits_.maxArrayLength, "array length") ||
                !binaryTypeCode(element.binaryType) || !typeInfo(element))
                return false;
        } else {
            if (!count(length, limits_.maxArrayLength, "array length"))
                return false;
            if (type == Record::ArraySinglePrimitive) {
                element.binaryType = BinaryType::Primitive;
                if (!primitiveCode(element.primitive))
                    return false;
            } else {
                // These two kinds have no type code in the stream; the record kind alone implies
                // the element type.
                element.binaryType =
                    type == Record::ArraySingleString ? BinaryType::String : BinaryType::Object;
            }
        }
        const std::size_t n = static_cast<std::size_t>(length);
        // The length is already limited to maxArrayLength, and the total was within its limit
        // before, so one check after the addition is enough.
        totalElements_ += n;
        if (totalElements_ > limits_.maxTotalElements)
            return fail(ReadStatus::LimitExceeded,
                        "more than " + std::to_string(limits_.maxTotalElements) + " array elements in all");
        const bool primitives = element.binaryType == BinaryType::Primitive;
        // Dividing avoids a product that could overflow. For 1000 Int32 elements with 3999 bytes
        // left, 3999 / 4 = 999, so the array is refused before anything is reserved.
        if (primitives && n > remaining() / wire::minPrimitiveSize(element.primitive))
            return fail(ReadStatus::Truncated,
                        "array of " + std::to_string(n) + " elements longer than the input");

        Object object;
        object.kind = ObjectKind::Array;
        object.elementType = element;
        object.inlineValue = nested;
        std::uint32_t index = graph_.addObject(std::move(object));
        if (!registerId(objectId, {ValueKind::Object, index}, at))
            return false;

        // Only runs of nulls can make an array longer than the bytes that describe it, and those
        // are bounded by the length checked above.
        std::vector<Value> values;
        // Reserves no more slots than there are bytes left: a length of 1000000 with 10 bytes to
        // go reserves 10. Longer runs of nulls make the vector grow when they are read.
        values.reserve(std::min(n, remaining()));
        // One pass may add several elements, so the loop goes by the size reached, not by a
        // counter.
        while (values.size() < n) {
            if (primitives) {
                Value v;
                if (!primitive(element.primitive, v, graph_))
                    return false;
                values.push_back(v);
                continue;
            }
            std::size_t slotAt = pos_;
            Slot slot;
            if (!slotRecord(depth + 1, true, slot) || !fits(element.binaryType, slot, slotAt))
                return false;
            if (slot.nulls > 0) {
                // The loop condition keeps n - values.size() above zero, so the subtraction cannot
                // wrap. With n = 5 and 3 elements read, a run of 2 fits and a run of 3 fails.
                if (slot.nulls > n - values.size())
                    return fail(ReadStatus::Malformed, "run of nulls past the end of the array", slotAt);
                values.resize(values.size() + slot.nulls);
                continue;
            }
            // values.size() is the index this element is about to get, so the reference must be
            // queued before the push_back.
            if (slot.reference != 0)
                pending_.push_back({index, static_cast<std::uint32_t>(values.size()), slot.reference,
                                    element.binaryType, slotAt});
            values.push_back(slot.value);
        }
        graph_.objects[index].values = std::move(values);
        out.value = Value::object(index);
        return true;
    }

    // Must run after the message end, when ids_ is complete and every object has its full list of
    // values. That makes forward references and cycles work, such as an object whose member names
    // the object itself.
    bool resolve() {
        for (const PendingReference& p : pending_) {
            auto it = ids_.find(p.id);
            if (it == ids_.end())
                return fail(ReadStatus::Malformed, "reference to unknown id " + std::to_string(p.id),
                            p.offset);
            const Target& t = it->second;
            Slot resolved;
            resolved.value = t.kind == ValueKind::String ? Value::string(t.index) : Value::object(t.index);
            if (!fits(p.declared, resolved, p.offset))
                return false;
            // The slot index is in range because it was taken while those same values were being
            // filled.
            graph_.objects[p.object].values[p.slot] = resolved.value;
        }
        auto it = ids_.find(rootId_);
        // A root id that names a string fails here, while one that names an array is accepted. The
        // reported offset 1 is where the header holds the root id, right after its kind byte.
        if (it == ids_.end() || it->second.kind != ValueKind::Object)
            return fail(ReadStatus::Malformed, "root id " + std::to_string(rootId_) + " names no object", 1);
        graph_.root = it->second.index;
        return true;
    }
};

} // namespace

// Running out of memory is reported as an exceeded limit, so callers get a status instead of a
// std::bad_alloc. The result is built anew, and nothing of the unfinished graph reaches it.
ReadResult readGraph(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    try {
        return Reader(bytes, limits).run();
    } catch (const std::bad_alloc&) {
        ReadResult r;
        r.status = ReadStatus::LimitExceeded;
        r.message = "offset 0: out of memory while reading";
        return r;
    }
}

} // namespace engine::nrbf
