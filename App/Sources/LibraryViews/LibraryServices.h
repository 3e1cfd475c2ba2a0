#pragma once

#include "App/Sources/LibraryViews/TranscriptComparison.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUndoStack>
#include <QUuid>
#include <memory>
#include <qqmlintegration.h>

namespace app {

// What the transcript and library pages take from the application: the library, the long-lived
// objects the start-up builds, the window's undo stack, and the way back to the main window for
// opening a meeting. The start-up fills the one instance before the first page is loaded; pages
// read it when they are created. Main thread.
class LibraryServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(app::Trash* trash READ trash NOTIFY changed)
    Q_PROPERTY(app::RecorderController* recorder READ recorder NOTIFY changed)
    Q_PROPERTY(app::TranscriptComparison* comparison READ comparison NOTIFY changed)

public:
    explicit LibraryServices(QObject* parent);
    static LibraryServices& shared();
    static LibraryServices* create(QQmlEngine*, QJSEngine*);

    std::shared_ptr<storage::AppDatabase> database() const { return database_; }
    void setDatabase(std::shared_ptr<storage::AppDatabase> database);
    Trash* trash() const { return trash_; }
    void setTrash(Trash* trash);
    RecorderController* recorder() const { return recorder_; }
    void setRecorder(RecorderController* recorder);
    TranscriptComparison* comparison() const { return comparison_; }
    void setComparison(TranscriptComparison* comparison);
    QUndoStack* undoStack() const { return undo_; }
    void setUndoStack(QUndoStack* undo);
    support::Clock& clock() const { return *clock_; }
    void setClock(support::Clock& clock);

    // Asks the main window to show the stored meeting (its selection becomes that meeting).
    Q_INVOKABLE void openMeeting(const QUuid& meetingId) { emit openMeetingRequested(meetingId); }

signals:
    void changed();
    void openMeetingRequested(const QUuid& meetingId);

private:
    std::shared_ptr<storage::AppDatabase> database_;
    QPointer<Trash> trash_;
    QPointer<RecorderController> recorder_;
    QPointer<TranscriptComparison> comparison_;
    QPointer<QUndoStack> undo_;
    support::Clock* clock_ = &support::Clock::system();
};

} // namespace app
