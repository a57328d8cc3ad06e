/*
 * Implements reading, building and JSON conversion for a variant-based value. Readers test which
 * alternative is held and hand back a fallback or a shared empty object on a mismatch, so lookups
 * can be chained without checks. Writers turn the value into the kind they need and keep record
 * members sorted, which the binary search in find() depends on. The two conversion functions walk
 * lists and records recursively, and dump() goes through toJson().
 */
#include "engine/core/value.h"

#include "engine/core/json_internal.h"

#include <algorithm>

namespace engine {

namespace {

// Misses return references to these, so they need static lifetime. They also let v["a"]["b"] read
// as null when "a" is absent.
const Value kNull;
const std::string kEmptyString;
const Value::List kEmptyList;
const Value::Record kEmptyRecord;

} // namespace

Value Value::record(std::initializer_list<std::pair<std::string, Value>> members) {
    Value v;
    v.data_.emplace<Record>();
    // Going through set() keeps the keys sorted whatever the order of the pairs.
    for (const auto& [key, value] : members)
        v.set(key, value);
    return v;
}

bool Value::asBool(bool fallback) const {
    const bool* b = std::get_if<bool>(&data_);
    return b ? *b : fallback;
}

long long Value::asInt(long long fallback) const {
    if (const long long* i = std::get_if<long long>(&data_))
        return *i;
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (const double* d = std::get_if<double>(&data_))
        return static_cast<long long>(*d);
    return fallback;
}

double Value::asNumber(double fallback) const {
    if (const double* d = std::get_if<double>(&data_))
        return *d;
    if (const long long* i = std::get_if<long long>(&data_))
        return static_cast<double>(*i);
    return fallback;
}

const std::string& Value::asString() const {
    const std::string* s = std::get_if<std::string>(&data_);
    return s ? *s : kEmptyString;
}

const Value::List& Value::asList() const {
    const List* l = std::get_if<List>(&data_);
    return l ? *l : kEmptyList;
}

const Value::Record& Value::asRecord() const {
    const Record* r = std::get_if<Record>(&data_);
    return r ? *r : kEmptyRecord;
}

std::size_t Value::size() const {
    if (const List* l = std::get_if<List>(&data_))
        return l->size();
    if (const Record* r = std::get_if<Record>(&data_))
        return r->size();
    return 0;
}

const Value* Value::find(std::string_view key) const {
    const Record* r = std::get_if<Record>(&data_);
    if (!r)
        return nullptr;
    // The search stops at the first key not less than the wanted one, so equality is checked
    // afterwards. Looking for "b" among "a" and "c" stops at "c" and gives null.
    auto it = std::lower_bound(r->begin(), r->end(), key,
                               [](const Member& m, std::string_view k) { return m.key < k; });
    return it != r->end() && it->key == key ? &it->value : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : kNull;
}

const Value& Value::operator[](std::size_t index) const {
    const List& l = asList();
    return index < l.size() ? l[index] : kNull;
}

const Value& Value::operator[](int index) const {
    return index < 0 ? kNull : (*this)[static_cast<std::size_t>(index)];
}

// Anything that is not a record is discarded first, a list included. An insertion shifts later
// members and may reallocate, so pointers from find() and references from operator[] must not be
// kept across a call.
Value& Value::set(std::string_view key, Value v) {
    if (!isRecord())
        data_.emplace<Record>();
    Record& r = std::get<Record>(data_);
    auto it = std::lower_bound(r.begin(), r.end(), key,
                               [](const Member& m, std::string_view k) { return m.key < k; });
    if (it != r.end() && it->key == key)
        it->value = std::move(v);
    else
        r.insert(it, Member{std::string(key), std::move(v)});
    return *this;
}

// Discards any earlier content that is not a list. Growth may reallocate, so references to items
// do not survive a call.
Value& Value::push(Value v) {
    if (!isList())
        data_.emplace<List>();
    std::get<List>(data_).push_back(std::move(v));
    return *this;
}

std::string Value::dump() const {
    // An indent of -1 keeps the text on one line. The library's default error handler would throw
    // on invalid UTF-8; this one substitutes a replacement character.
    return toJson(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Value::operator==(const Value& other) const {
    // The variants must hold the same kind to be equal, so the whole number 1 differs from the
    // float 1.0.
    return data_ == other.data_;
}

nlohmann::json toJson(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return v.asBool();
    case Value::Type::Int:
        return v.asInt();
    case Value::Type::Float:
        return v.asNumber();
    case Value::Type::String:
        return v.asString();
    case Value::Type::List: {
        nlohmann::json out = nlohmann::json::array();
        for (const Value& item : v.asList())
            out.push_back(toJson(item));
        return out;
    }
    case Value::Type::Record: {
        nlohmann::json out = nlohmann::json::object();
        for (const Value::Member& m : v.asRecord())
            out[m.key] = toJson(m.value);
        return out;
    }
    }
    return nullptr;
}

Value fromJson(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return j.get<long long>();
    // The parser stores non-negative whole numbers as unsigned and negative ones as signed, so 5
    // arrives here and -5 in the case above; both become Int.
    case nlohmann::json::value_t::number_unsigned:
        return static_cast<long long>(j.get<unsigned long long>());
    case nlohmann::json::value_t::number_float:
        return j.get<double>();
    case nlohmann::json::value_t::string:
        return j.get<std::string>();
    case nlohmann::json::value_t::array: {
        Value::List items;
        items.reserve(j.size());
        for (const auto& item : j)
            items.push_back(fromJson(item));
        return Value(std::move(items));
    }
    case nlohmann::json::value_t::object: {
        Value out = Value::record();
        for (auto it = j.begin(); it != j.end(); ++it)
            out.set(it.key(), fromJson(it.value()));
        return out;
    }
    // JSON null ends up here, as do the library's binary and discarded kinds.
    default:
        return {};
    }
}

} // namespace engine
