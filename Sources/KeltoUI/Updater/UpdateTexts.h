#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The update banner's texts for views (QML singleton `UpdateTexts`).
class UpdateTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString availableTitle READ availableTitle CONSTANT)
    Q_PROPERTY(QString updateNow READ updateNow CONSTANT)
    Q_PROPERTY(QString later READ later CONSTANT)
public:
    using QObject::QObject;
    static QString availableTitle();
    static QString updateNow();
    static QString later();
    // The banner's second line: "<brand display> <version> ist da." ("veskara_ 2.4 ist da.").
    Q_INVOKABLE static QString text(const QString& version);
};

} // namespace keltoui
