#pragma once

#include "Storage/Reports/MeetingBriefing.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QSettings;

namespace app {
class RecorderController;
}
namespace storage {
class AppDatabase;
}
namespace support {
class Clock;
}

namespace livepage {

// What the live page and the overlay read of the meeting watcher: the meeting detected while
// nothing is recorded (`hint`) and the meeting offered for a switch while recording
// (`switchOffer`), each an application name or empty. The watcher sets them; the actions clear
// what they answer and hand the rest to the watcher's hooks.
class MeetingPilot : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString hint READ hint NOTIFY pilotChanged)
    Q_PROPERTY(QString switchOffer READ switchOffer NOTIFY pilotChanged)
public:
    using QObject::QObject;
    QString hint() const { return hint_; }
    QString switchOffer() const { return switchOffer_; }
    void setHint(const QString& app);
    void setSwitchOffer(const QString& app);

    // Records the hinted meeting (the watcher's start that continues a meeting ended within 180 s).
    Q_INVOKABLE void recordDetected();
    Q_INVOKABLE void acceptSwitch();
    Q_INVOKABLE void declineSwitch();
    Q_INVOKABLE void dismissDetected();
    // Ignores the application for good; clears a hint or offer that names it.
    Q_INVOKABLE void ignore(const QString& app);

    // The meeting watcher behind the banners: each answer is passed on to it, and it sets the hint
    // and the offer back.
    struct Hooks {
        std::function<void(const QString& app)> recordDetected;
        std::function<void(const QString& app)> acceptSwitch;
        std::function<void(const QString& app)> ignore;
        std::function<void()> dismissDetected;
        std::function<void()> declineSwitch;
    } hooks;

signals:
    void pilotChanged();

private:
    QString hint_;
    QString switchOffer_;
};

// The main window's page as far as the live side needs it.
class LibraryLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selection READ selectionText NOTIFY selectionChanged)
public:
    enum class Page { none, meeting, current, people, tasks, chat, trash, history };
    struct Selection {
        Page page = Page::none;
        QUuid meeting; // page meeting
        bool operator==(const Selection&) const = default;
    };

    using QObject::QObject;
    const Selection& selection() const { return selection_; }
    void setSelection(const Selection& selection);
    QString selectionText() const;
    // True when nothing is selected, the live page is, or the selected meeting is `current`.
    bool showsRecordingPage(const std::optional<QUuid>& currentMeetingID) const;
    static bool showsRecordingPage(const Selection& selection, const std::optional<QUuid>& currentMeetingID);
    Q_INVOKABLE void openMeeting(const QString& id);

signals:
    void selectionChanged();

private:
    Selection selection_;
};

// The permissions recording needs, as the permission check reports them.
class PermissionState : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString title;   // "Mikrofon", "Audioaufnahme"
        QString purpose; // "deine Beiträge aufnehmen", ...
        QUrl settingsURL;
        bool required = true;
        bool denied = false;
    };
    using QObject::QObject;
    const QList<Item>& items() const { return items_; }
    void setItems(const QList<Item>& items);
    // Required and denied, in item order.
    QList<Item> blocking() const;
    // Opens a settings address on the desktop; replaced by tests.
    std::function<void(const QUrl&)> open;

signals:
    void itemsChanged();

private:
    QList<Item> items_;
};

// The calendar's next event as the briefing needs it.
struct UpcomingEvent {
    struct Invitee {
        QString name;
        std::optional<QString> email;
    };
    QString title;
    QDateTime start;
    QList<Invitee> invitees;
};
// Asks for the meeting about to begin; the answer comes through `done`, at once or later on the
// main thread.
using UpcomingLookup = std::function<void(int windowSeconds, const QDateTime& now,
                                          std::function<void(std::optional<UpcomingEvent>)> done)>;

// Everything the live page's rows take from the application, set once at start-up. The rows reach
// it as the QML singleton LiveContext; C++ types reach it through shared().
class LiveContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* recorder READ recorderObject CONSTANT)
    Q_PROPERTY(QObject* pilot READ pilotObject CONSTANT)
    Q_PROPERTY(QString selfName READ selfName NOTIFY selfNameChanged)
public:
    static LiveContext& shared();
    static LiveContext* create(QQmlEngine*, QJSEngine*);

    app::RecorderController* recorder = nullptr;
    MeetingPilot* pilot = nullptr;
    LibraryLink* library = nullptr;
    PermissionState* permissions = nullptr;
    std::shared_ptr<storage::AppDatabase> database;
    // Every wait of the live side: the consent card's close delay, the briefing's refresh.
    support::Clock* clock = nullptr; // none: the system clock
    support::Clock& waitClock() const;
    UpcomingLookup upcoming;
    // Writes the briefing's digest (three to five points) through the AI model; `done` gets the
    // text or nothing on failure. The function gives none without an AI client: then no digest.
    using DigestWriter = std::function<void(const storage::MeetingBriefing& briefing, const QString& eventTitle,
                                            std::function<void(std::optional<QString>)> done)>;
    std::function<std::optional<DigestWriter>()> digest;
    // Brings the live page of the main window to the front (the overlay's notes button).
    std::function<void()> showNote;
    // The application's settings (the overlay's, "consentCardEnabled", "transcriptColumnWidth").
    std::function<std::unique_ptr<QSettings>()> settings;
    // The capsule re-evaluates its settings (RecordingOverlay::refresh); set once it exists.
    std::function<void()> refreshOverlay;

    QObject* recorderObject() const;
    QObject* pilotObject() const { return pilot; }
    QString selfName() const { return selfName_; }
    void setSelfName(const QString& name);
    std::unique_ptr<QSettings> openSettings() const;
    // "Neues Meeting in <app>. Aktuelles beenden und neues aufnehmen?"
    Q_INVOKABLE QString switchQuestion(const QString& app) const;

signals:
    void selfNameChanged();
    // The capsule's settings were written outside the design pane (a drag to a place of its own).
    void overlaySettingsChanged();

private:
    LiveContext() = default;
    QString selfName_;
};

} // namespace livepage
