#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace keltoui {

// The running product of the family: a lower-case name and a one-character mark ("veskara_").
struct Brand {
    enum class Mark { cursor, fullStop };

    QString name;
    Mark mark = Mark::cursor;

    QString markText() const { return mark == Mark::cursor ? QStringLiteral("_") : QStringLiteral("."); }
    QString display() const { return name + markText(); }
    bool operator==(const Brand&) const = default;

    static Brand veskara() { return {QStringLiteral("veskara"), Mark::cursor}; }
    static Brand tarnello() { return {QStringLiteral("tarnello"), Mark::fullStop}; }

    // Process-wide; "kelto_" until start-up sets it, once, on the main thread before any view.
    static const Brand& current();
    static void setCurrent(Brand brand);
};

// The current brand for views (QML singleton `Brand`).
class BrandInfo : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Brand)
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString markText READ markText CONSTANT)
    Q_PROPERTY(QString display READ display CONSTANT)
public:
    using QObject::QObject;
    QString name() const { return Brand::current().name; }
    QString markText() const { return Brand::current().markText(); }
    QString display() const { return Brand::current().display(); }
    // The wordmark's name for assistive technologies: the name, or "<name>, Aufnahme läuft".
    Q_INVOKABLE static QString accessibleLabel(bool recording);
};

} // namespace keltoui
