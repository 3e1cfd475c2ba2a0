#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The appearance picker's state: the stored choice (the user default "appearance"; a missing or
// unknown text shows "system") and the choosing, which stores the choice and applies it to every
// view at once (Tokens::choose). Creating it applies nothing.
class AppearanceSetting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString choice READ choice NOTIFY choiceChanged)
    // [{value, title}] in the order system, light, dark.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)
public:
    explicit AppearanceSetting(QObject* parent = nullptr);

    QString choice() const { return choice_; }
    QVariantList choices() const;

    Q_INVOKABLE void choose(const QString& raw);

signals:
    void choiceChanged();

private:
    QString choice_;
};

} // namespace keltoui
