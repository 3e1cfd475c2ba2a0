#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace keltoui {

// Marks a settings row for the settings search: `SettingsAnchor.id: "general.language"` on the row;
// the search finds it with find() to scroll to and highlight it.
class SettingsAnchor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Only as an attached property: SettingsAnchor.id")
    QML_ATTACHED(SettingsAnchor)
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
public:
    using QObject::QObject;

    QString id() const { return id_; }
    void setId(const QString& id);

    static SettingsAnchor* qmlAttachedProperties(QObject* object);
    // The first item in `root`'s tree (itself included) marked with `id`; null when none is.
    Q_INVOKABLE static QQuickItem* find(QQuickItem* root, const QString& id);

signals:
    void idChanged();

private:
    QString id_;
};

} // namespace keltoui
