#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The stored look of the floating indicators for views: the look picker edits it, indicators
// bind `look`. Every state follows a change made by any other in the process at once.
class IndicatorLookState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString look READ look NOTIFY lookChanged)
    // [{value, title}] in the order solid, glass.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)
    Q_PROPERTY(double glassDimming READ glassDimming CONSTANT)
public:
    explicit IndicatorLookState(QObject* parent = nullptr);

    QString look() const;
    static QVariantList choices();
    static double glassDimming();
    // Stores the look (a raw value; others are ignored) and tells every state.
    Q_INVOKABLE void choose(const QString& raw);

signals:
    void lookChanged();
};

} // namespace keltoui
