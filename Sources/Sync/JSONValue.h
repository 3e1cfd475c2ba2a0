#pragma once

#include <QJsonValue>
#include <QString>
#include <map>
#include <vector>

namespace syncing {

// A JSON value as field values carry it: bool, number (double), string, array, object or null.
// Equal when the same case with equal payloads (numbers by floating-point equality, so NaN
// equals nothing; objects by equal key sets with equal values).
class JSONValue {
public:
    enum class Kind { boolean, number, string, array, object, null };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    JSONValue() = default; // null
    static JSONValue fromBool(bool b);
    static JSONValue fromNumber(double n);
    static JSONValue fromString(QString s);
    static JSONValue fromArray(Array a);
    static JSONValue fromObject(Object o);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::null; }
    bool boolValue() const { return bool_; }
    double number() const { return number_; }
    const QString& string() const { return string_; }
    const Array& array() const { return array_; }
    const Object& object() const { return object_; }

    bool operator==(const JSONValue& other) const;

    QJsonValue toJson() const;
    // Any JSON value reads (an undefined one as null).
    static JSONValue fromJson(const QJsonValue& json);

private:
    Kind kind_ = Kind::null;
    bool bool_ = false;
    double number_ = 0;
    QString string_;
    Array array_;
    Object object_;
};

} // namespace syncing
