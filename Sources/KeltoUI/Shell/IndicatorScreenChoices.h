#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The entries of the screen picker for a stored screen choice (`storage`, held by the caller):
// the built-in panel, the primary screen, the screen with the pointer, one entry per connected
// screen that is not built in, and the stored screen marked " (nicht verbunden)" while it is not
// connected. Follows screens coming and going.
class IndicatorScreenChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString storage READ storage WRITE setStorage NOTIFY storageChanged)
    // [{value, title}]
    Q_PROPERTY(QVariantList choices READ choices NOTIFY choicesChanged)
public:
    explicit IndicatorScreenChoices(QObject* parent = nullptr);

    QString storage() const { return storage_; }
    void setStorage(const QString& storage);
    QVariantList choices() const;

    struct Entry {
        QString title;
        QString value;
        bool operator==(const Entry&) const = default;
    };
    // The entries for the connected screens (name, built in) in the system's order.
    static QList<Entry> entries(const QList<QPair<QString, bool>>& screens, const QString& storage);

signals:
    void storageChanged();
    void choicesChanged();

private:
    QString storage_;
};

} // namespace keltoui
