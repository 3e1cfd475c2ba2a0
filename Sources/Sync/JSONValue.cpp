/*
 * Builds tagged JSON values, compares them and converts them to and from Qt's JSON types. The
 * factories set the kind together with its one payload, and equality and toJson() look only at the
 * payload that the kind selects. Both conversions recurse through arrays and objects, so their
 * stack use grows with the nesting depth.
 */
#include "Sync/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>

namespace syncing {

JSONValue JSONValue::fromBool(bool b) {
    JSONValue v;
    v.kind_ = Kind::boolean;
    v.bool_ = b;
    return v;
}

JSONValue JSONValue::fromNumber(double n) {
    JSONValue v;
    v.kind_ = Kind::number;
    v.number_ = n;
    return v;
}

JSONValue JSONValue::fromString(QString s) {
    JSONValue v;
    v.kind_ = Kind::string;
    v.string_ = std::move(s);
    return v;
}

JSONValue JSONValue::fromArray(Array a) {
    JSONValue v;
    v.kind_ = Kind::array;
    v.array_ = std::move(a);
    return v;
}

JSONValue JSONValue::fromObject(Object o) {
    JSONValue v;
    v.kind_ = Kind::object;
    v.object_ = std::move(o);
    return v;
}

bool JSONValue::operator==(const JSONValue& other) const {
    // Kinds must match before payloads count: the number 0, false and null are three different
    // values, although their unused payloads may be alike.
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::boolean:
        return bool_ == other.bool_;
    case Kind::number:
        return number_ == other.number_;
    case Kind::string:
        return string_ == other.string_;
    case Kind::array:
        return array_ == other.array_;
    case Kind::object:
        return object_ == other.object_;
    case Kind::null:
        return true;
    }
    return false;
}

QJsonValue JSONValue::toJson() const {
    switch (kind_) {
    case Kind::boolean:
        return QJsonValue(bool_);
    case Kind::number:
        return QJsonValue(number_);
    case Kind::string:
        return QJsonValue(string_);
    case Kind::array: {
        QJsonArray a;
        for (const JSONValue& e : array_)
            a.append(e.toJson());
        return a;
    }
    case Kind::object: {
        QJsonObject o;
        for (const auto& [key, e] : object_)
            o.insert(key, e.toJson());
        return o;
    }
    case Kind::null:
        break;
    }
    // An explicit null keeps the member: inserting an undefined value into a QJsonObject would
    // remove the key instead, and a null field would vanish on the way out.
    return QJsonValue(QJsonValue::Null);
}

JSONValue JSONValue::fromJson(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::Bool:
        return fromBool(json.toBool());
    case QJsonValue::Double:
        // Numbers are held as double, so integers are exact only up to 2^53: 9007199254740993
        // reads as 9007199254740992.
        return fromNumber(json.toDouble());
    case QJsonValue::String:
        return fromString(json.toString());
    case QJsonValue::Array: {
        Array a;
        const QJsonArray array = json.toArray();
        a.reserve(std::size_t(array.size()));
        for (const QJsonValue& e : array)
            a.push_back(fromJson(e));
        return fromArray(std::move(a));
    }
    case QJsonValue::Object: {
        Object o;
        const QJsonObject object = json.toObject();
        // Keys land in a std::map, so members are held in QString order, and two objects compare
        // equal whatever order their members were written in.
        for (auto it = object.begin(); it != object.end(); ++it)
            o.emplace(it.key(), fromJson(it.value()));
        return fromObject(std::move(o));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace syncing
