#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;
class QDBusVariant;

namespace keltoui {

// The desktop's appearance preferences from the freedesktop settings portal
// (org.freedesktop.appearance): "color-scheme" (1 = prefer dark) and "reduced-motion"
// (1 = reduce). Without a portal, or before it answers, both are false: light, with motion.
// Reads are asynchronous so a slow or missing portal never holds up the interface; later
// changes arrive through the portal's SettingChanged signal. Main thread only.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(QDBusConnection bus, QObject* parent = nullptr);

    bool prefersDark() const { return prefersDark_; }
    bool reducedMotion() const { return reducedMotion_; }

    // No read of the portal is waiting for its answer.
    bool settled() const { return pendingReads_ == 0; }

    // Asks the portal again (also done at construction and whenever the portal appears).
    void refresh();

    // The portal's color-scheme value: 0 no preference, 1 prefer dark, 2 prefer light.
    static bool prefersDarkFrom(uint colorScheme) { return colorScheme == 1; }

signals:
    void changed();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& key);
    void take(const QString& key, const QVariant& value);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    bool prefersDark_ = false;
    bool reducedMotion_ = false;
    int pendingReads_ = 0;
};

} // namespace keltoui
