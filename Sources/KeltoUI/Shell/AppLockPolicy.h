#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <optional>

class QSettings;

namespace keltoui {

// What is the same for every app lock: its two settings, the delay choices and the texts.
// The texts are German, looked up in the module's string table with the German text as the key.
struct AppLockPolicy {
    AppLockPolicy() = delete;

    static constexpr QLatin1String enabledKey{"appLock.enabled"};
    static constexpr QLatin1String delayKey{"appLock.delay"};

    // How long the application may stay in the background before it locks; the value is seconds.
    enum class Delay {
        immediately = 0,
        oneMinute = 60,
        fiveMinutes = 300,
        fifteenMinutes = 900,
        oneHour = 3600
    };
    static constexpr Delay allDelays[] = {Delay::immediately, Delay::oneMinute, Delay::fiveMinutes,
                                          Delay::fifteenMinutes, Delay::oneHour};
    static constexpr Delay standardDelay = Delay::oneMinute;
    // Exactly the five second counts; nothing for any other.
    static std::optional<Delay> delayFromSeconds(qint64 seconds);
    static double seconds(Delay delay) { return static_cast<double>(delay); }
    // "Sofort", "1 Minute", "5 Minuten", "15 Minuten", "1 Stunde".
    static QString title(Delay delay);

    // Which identity check the device offers; it only picks the footer of the settings section.
    // `computerPassword` is this computer's: the user's own login password.
    enum class Unlock { macTouchID, macPassword, faceID, phoneTouchID, passcode, computerPassword };

    static QString unavailableText();
    static QString promptReason();
    static QString failedText();
    // `name` followed by " ist gesperrt".
    static QString lockedTitle(const QString& name);
    static QString unlockTitle();
    static QString sectionTitle();
    static QString switchTitle();
    static QString delayTitle();
    static QString footer(Unlock kind);

    // The Bool under "appLock.enabled", false when absent.
    static bool isEnabled(const QSettings& settings);
    // The stored delay: `oneMinute` when absent; 0, 300, 900 and 3600 pick their case, every other
    // number (and anything that is no whole number) `oneMinute`.
    static Delay delay(const QSettings& settings);
    // False without `inactiveSince`; otherwise whether `now` lies at least the delay after it.
    static bool shouldLock(const std::optional<QDateTime>& inactiveSince, const QDateTime& now, Delay delay);
};

} // namespace keltoui
