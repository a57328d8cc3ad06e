// A plain data value: null, true/false, a whole number, a number, a string, a list or a record
// of named values. It is what the engine hands to code that reads authored data without
// knowing its file format (the steps of a script, a settings section) and what it takes from
// code that writes records (the JSON-lines logs), so that only the engine's file readers and
// writers deal with JSON.
//
// Records keep their keys sorted, so a record reads and writes the same whatever order its
// fields were set in. Reading never throws: a missing key, an index past the end or a value
// of another kind reads as null (or as the fallback of the as* accessors).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value {
public:
    enum class Type { Null, Bool, Int, Float, String, List, Record };
    struct Member;
    using List = std::vector<Value>;
    using Record = std::vector<Member>; // sorted by key, keys unique

    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(int i);
    Value(long i);
    Value(long long i);
    Value(unsigned i);
    Value(unsigned long i);
    Value(unsigned long long i);
    Value(double d);
    Value(float f);
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(List l);

    static Value list(std::initializer_list<Value> items = {});
    // A record from key-value pairs; a later pair with the same key replaces an earlier one.
    static Value record(std::initializer_list<std::pair<std::string, Value>> members = {});

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isNumber() const { return type() == Type::Int || type() == Type::Float; }
    bool isString() const { return type() == Type::String; }
    bool isList() const { return type() == Type::List; }
    bool isRecord() const { return type() == Type::Record; }

    bool asBool(bool fallback = false) const;
    // Whole numbers and numbers alike; the fallback for anything else.
    long long asInt(long long fallback = 0) const;
    double asNumber(double fallback = 0.0) const;
    float asFloat(float fallback = 0.0f) const { return static_cast<float>(asNumber(fallback)); }
    // An empty string for anything but a string.
    const std::string& asString() const;
    // Empty for anything but a list, a record.
    const List& asList() const;
    const Record& asRecord() const;

    // Items of a list, members of a record, 0 for anything else.
    std::size_t size() const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const Value* find(std::string_view key) const;
    // Null when absent.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Value& operator[](const std::string& key) const { return (*this)[std::string_view(key)]; }
    const Value& operator[](std::size_t index) const;
    const Value& operator[](int index) const;

    // Makes this a record (a null becomes an empty one) and sets a member.
    Value& set(std::string_view key, Value v);
    // Makes this a list (a null becomes an empty one) and appends an item.
    Value& push(Value v);

    // Compact JSON text, as the engine's JSON writer gives it ({"a":1,"b":[true,"x"]}); bytes
    // that are not UTF-8 are replaced.
    std::string dump() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, long long, double, std::string, List, Record> data_;
};

struct Value::Member {
    std::string key;
    Value value;
    bool operator==(const Member& o) const { return key == o.key && value == o.value; }
};

// Defined once Member is complete: a Value holds a list of them.
inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(std::in_place_type<bool>, b) {}
inline Value::Value(int i) : Value(static_cast<long long>(i)) {}
inline Value::Value(long i) : Value(static_cast<long long>(i)) {}
inline Value::Value(long long i) : data_(std::in_place_type<long long>, i) {}
inline Value::Value(unsigned i) : Value(static_cast<long long>(i)) {}
inline Value::Value(unsigned long i) : Value(static_cast<long long>(i)) {}
inline Value::Value(unsigned long long i) : Value(static_cast<long long>(i)) {}
inline Value::Value(double d) : data_(std::in_place_type<double>, d) {}
inline Value::Value(float f) : Value(static_cast<double>(f)) {}
inline Value::Value(const char* s) : data_(std::in_place_type<std::string>, s) {}
inline Value::Value(std::string s) : data_(std::in_place_type<std::string>, std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::in_place_type<std::string>, s) {}
inline Value::Value(List l) : data_(std::in_place_type<List>, std::move(l)) {}
inline Value Value::list(std::initializer_list<Value> items) {
    return Value(List(items));
}

} // namespace engine
