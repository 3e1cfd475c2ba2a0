#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>

namespace keltoui {
class AppLock;
}

namespace app {

class LibraryModel;
class MeetingWatcher;
class RecorderController;

// The "Zuletzt" rows of the status item's panel: the first three meetings of the library (latest
// start first), each with its id, its title (trimmed, "Meeting" when nothing remains) and the day
// and time of its start.
class MenuPanelRecents : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { meetingIdRole = Qt::UserRole + 1, titleRole, dayRole };
    struct Row {
        QUuid id;
        QString title;
        QString day;
        bool operator==(const Row&) const = default;
    };
    static constexpr int limit = 3;

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }
    const QList<Row>& rows() const { return rows_; }
    // Replaces the rows; nobody hears of an equal list.
    void setRows(const QList<Row>& rows);

signals:
    void countChanged();

private:
    QList<Row> rows_;
};

// What the status item's panel shows and does, from the recorder, the library, the meeting watcher
// and the app lock; the panel only lays it out. Outside a recording: the update offer, a detected
// meeting with "Aufnehmen", "Aufnahme starten", "veskara_ öffnen" and the three latest meetings,
// the whole panel under the lock's compact cover. While recording the panel is never covered: the
// title, the time line and the notes, "Stopp" and "Notiz öffnen"; with the lock closed the title
// and the notes stay hidden, like every other window's content. While finishing, one line says so.
// Main thread only.
class MenuPanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool updateShown READ updateShown NOTIFY changed)
    Q_PROPERTY(bool detectedShown READ detectedShown NOTIFY changed)
    Q_PROPERTY(QString detectedText READ detectedText NOTIFY changed)
    Q_PROPERTY(bool recordingShown READ recording NOTIFY changed)
    Q_PROPERTY(bool titleAndNotesShown READ titleAndNotesShown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString languageBadge READ languageBadge NOTIFY changed)
    Q_PROPERTY(QString languageBadgeLabel READ languageBadgeLabel NOTIFY changed)
    Q_PROPERTY(QString languageBadgeHelp READ languageBadgeHelp CONSTANT)
    Q_PROPERTY(QString timeLine READ timeLine NOTIFY timeLineChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool notesPlaceholderShown READ notesPlaceholderShown NOTIFY notesChanged)
    Q_PROPERTY(bool finishingShown READ finishingShown NOTIFY changed)
    Q_PROPERTY(QString startTitle READ startTitle NOTIFY changed)
    Q_PROPERTY(QString startSymbol READ startSymbol NOTIFY changed)
    Q_PROPERTY(bool startEnabled READ startEnabled NOTIFY changed)
    Q_PROPERTY(QString openTitle READ openTitle NOTIFY changed)
    Q_PROPERTY(bool recentShown READ recentShown NOTIFY changed)
    Q_PROPERTY(app::MenuPanelRecents* recent READ recent CONSTANT)
    // The lock may cover the panel: no recording runs.
    Q_PROPERTY(bool coverable READ coverable NOTIFY changed)
    Q_PROPERTY(QObject* lock READ lockObject NOTIFY changed)
    Q_PROPERTY(QObject* updater READ updater CONSTANT)
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)

public:
    struct Sources {
        RecorderController* recorder = nullptr;
        LibraryModel* library = nullptr;
        MeetingWatcher* watcher = nullptr; // none: nothing is ever detected
        keltoui::AppLock* lock = nullptr;  // none: nothing is covered or hidden
        QObject* updater = nullptr;        // the update banner's updater, or none
        QLocale locale = QLocale();
    };
    struct Hooks {
        std::function<void()> showMain;     // the main window, in front
        std::function<void()> openSettings; // the settings on the general area
        std::function<QString()> key;       // the global shortcut as text
    };

    MenuPanelState(Sources sources, Hooks hooks, QObject* parent = nullptr);

    bool recording() const;
    bool finishing() const;
    bool updateShown() const { return !recording(); }
    bool detectedShown() const;
    QString detectedText() const;
    bool titleAndNotesShown() const { return recording() && !locked(); }
    QString title() const;
    QString languageBadge() const;
    QString languageBadgeLabel() const;
    QString languageBadgeHelp() const;
    QString timeLine() const;
    QString notes() const;
    void setNotes(const QString& notes);
    bool notesPlaceholderShown() const { return notes().isEmpty(); }
    bool finishingShown() const { return finishing(); }
    QString startTitle() const;
    QString startSymbol() const;
    bool startEnabled() const;
    QString openTitle() const;
    bool recentShown() const { return !recording() && recent_->count() > 0; }
    MenuPanelRecents* recent() const { return recent_; }
    bool coverable() const { return !recording(); }
    QObject* lockObject() const;
    QObject* updater() const { return sources_.updater; }
    QString key() const { return hooks_.key ? hooks_.key() : QString(); }

    // The time line of a recording that started at `since` and has run until `now`: "seit 14:05
    // Uhr · 01:05" (hours from an hour on, "1:02:05").
    static QString timeLineOf(const QDateTime& since, const QDateTime& now, const QLocale& locale);
    // The list title of a meeting: trimmed, "Meeting" when nothing remains.
    static QString listTitle(const QString& title);
    // When a "Zuletzt" meeting started: its short day and its time, so that the meetings of one
    // day stand apart.
    static QString recentWhen(const QDateTime& startedAt, const QLocale& locale);

    Q_INVOKABLE void recordDetected();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void toggleLanguage();
    // The page of the current recording in the main window, in front.
    Q_INVOKABLE void openCurrent();
    // A meeting of "Zuletzt" in the main window, in front.
    Q_INVOKABLE void openMeeting(const QString& meetingId);
    Q_INVOKABLE void openSettings();
    // The global shortcut changed.
    void shortcutChanged() { emit keyChanged(); }

signals:
    void changed();
    void timeLineChanged();
    void notesChanged();
    void keyChanged();

private:
    bool locked() const;
    void refreshRecent();

    Sources sources_;
    Hooks hooks_;
    MenuPanelRecents* recent_;
};

} // namespace app
