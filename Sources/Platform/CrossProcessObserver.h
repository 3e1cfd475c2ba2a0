#pragma once

#include "CrossProcessNotifier.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>

class QDBusMessage;

namespace platform {

// Listens for cross-process notifications (see CrossProcessNotifier) by their full names and
// emits `notified` once per arrival, on this object's thread, which needs a running event loop.
// It also hears what this process posts itself. Arrivals of different names may be emitted in
// another order than they were posted. Without a session bus it registers nothing and never
// emits. Destroying it stops the listening.
class CrossProcessObserver : public QObject {
    Q_OBJECT
public:
    explicit CrossProcessObserver(const QStringList& names, QObject* parent = nullptr);
    CrossProcessObserver(const QStringList& names, const QDBusConnection& bus, QObject* parent = nullptr);
    ~CrossProcessObserver() override;

    // The names actually listened for: empty without a bus.
    QStringList registeredNames() const;

Q_SIGNALS:
    void notified(const QString& name);

private Q_SLOTS:
    void receive(const QDBusMessage& message);

private:
    struct Registration {
        QString name;
        CrossProcessNotifier::Address address;
    };
    QDBusConnection bus_;
    QList<Registration> registrations_;
};

} // namespace platform
