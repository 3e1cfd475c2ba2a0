#pragma once

#include "BatchTranscription/BatchProvider.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class MirrorWriter;
class Summaries;

// What the speaker separation shows of one meeting: its progress text, its failure, or that it
// is done.
struct SeparationState {
    enum class Kind { running, failed, done };
    Kind kind = Kind::done;
    QString text; // running: progress; failed: the message
    bool operator==(const SeparationState&) const = default;
};

// The first name suggestion for a speaker: the matched contact, if any, and why.
struct NameSuggestion {
    std::optional<storage::Contact> contact;
    QString reason;
};

// What the after-meeting views share, installed once at start-up before the first meeting page:
// the summary runner and the speaker separation's state and retry as the application hands them
// over; the library, mirror writer and clock default to the stored meeting page's. A missing
// piece leaves its part of the views quiet: no runner, no summary can start; no separation state,
// none is shown. `changed(meetingId)` tells the views that a state outside the library changed.
// Main thread only.
class AfterMeetingServices : public QObject {
    Q_OBJECT
public:
    // Unset: the stored meeting page's (MeetingPageServices).
    std::shared_ptr<storage::AppDatabase> database;
    MirrorWriter* mirror = nullptr;
    support::Clock* clock = nullptr;
    QPointer<Summaries> summaries;
    // The separation's state of a meeting; none when it holds none.
    std::function<std::optional<SeparationState>(const QUuid& meetingId)> separationState;
    // Separates the meeting's speakers again with the provider, no speaker hint, not EU-only.
    std::function<void(const QUuid& meetingId, batchtranscription::BatchProvider provider)> runSeparation;
    // The first suggestion per speaker id; unset: the meeting intelligence's suggester.
    std::function<QHash<QUuid, NameSuggestion>(const storage::MeetingDocument& document,
                                               const QList<storage::Contact>& contacts,
                                               const QHash<QUuid, QUuid>& assigned)>
        nameSuggestions;
    // The tasks and decisions of an edited summary; unset: the summary extractor.
    std::function<std::optional<storage::SummaryItems>(const QString& markdown, const QDateTime& meetingStart,
                                                       const QTimeZone& zone)>
        extractItems;
    // The people list (person links and suggestions); the library's contacts when unset.
    std::function<QList<storage::Contact>()> contacts;

    static AfterMeetingServices& shared();
    // The library, mirror writer and clock: these, else the stored meeting page's.
    std::shared_ptr<storage::AppDatabase> library() const;
    MirrorWriter* mirrorWriter() const;
    support::Clock& now() const;
    // Wires the runner's state changes to `changed` and its settings' key changes to `keysChanged`.
    void setSummaries(Summaries* runner);
    QList<storage::Contact> allContacts() const;

signals:
    void changed(const QUuid& meetingId);
    // The people list changed (the application forwards the library's).
    void contactsChanged();
    // An own key was stored or removed: whether a summary can be written may have changed.
    void keysChanged();

private:
    QMetaObject::Connection keys_;
};

} // namespace app
