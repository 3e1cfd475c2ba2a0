#pragma once

#include "App/Sources/MeetingPage/MeetingEditor.h"
#include "App/Sources/MeetingPage/ShareMenu.h"
#include "App/Sources/MeetingPage/StoredTranscript.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace app {

// The state behind the page of one stored meeting: its editor (made when the meeting id is set,
// over the installed services), the document column's derived texts, the stored transcript and the
// share menu. Actions the user starts on the page report their failure in `actionError` (shown as
// the red line of the document column) instead of dropping it. Pending edits are saved when the
// page goes. Main thread only.
class MeetingPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingIdText WRITE setMeetingId NOTIFY meetingIdChanged)
    Q_PROPERTY(app::MeetingEditor* editor READ editor NOTIFY meetingIdChanged)
    // "loading", "showing", "missing", or "storing": not in the library yet, its end still being
    // written by the recorder (unsavedEnd says why).
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool transcriptVisible READ transcriptVisible WRITE setTranscriptVisible NOTIFY transcriptVisibleChanged)
    // The transcript column's width as the user last dragged it ("transcriptColumnWidth", shared
    // with the live page); the view limits what it shows.
    Q_PROPERTY(double storedColumnWidth READ storedColumnWidth WRITE setStoredColumnWidth NOTIFY
                   storedColumnWidthChanged)
    Q_PROPERTY(QString meta READ meta NOTIFY documentChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY documentChanged)
    // The part of the summary that is shown: sections shown elsewhere or saying nothing left out.
    Q_PROPERTY(QString visibleSummary READ visibleSummary NOTIFY documentChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY documentChanged)
    Q_PROPERTY(bool summaryEdited READ summaryEdited NOTIFY documentChanged)
    Q_PROPERTY(bool interrupted READ interrupted NOTIFY documentChanged)
    // The recorder's notice while this meeting's end is not stored yet (a full disk); else empty.
    Q_PROPERTY(QString unsavedEnd READ unsavedEnd NOTIFY unsavedEndChanged)
    // "Fortsetzen" is offered only while the recorder is idle.
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY canContinueChanged)
    // The day the notes' relative date phrases are read against.
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY documentChanged)
    Q_PROPERTY(QStringList participants READ participants NOTIFY documentChanged)
    Q_PROPERTY(app::StoredTranscript* transcript READ transcript CONSTANT)
    Q_PROPERTY(app::ShareMenu* share READ share CONSTANT)
    Q_PROPERTY(QString actionError READ actionError NOTIFY actionErrorChanged)
    // The earlier summaries, newest first, as {title, markdown}: the time it was replaced, with
    // " · bearbeitet" when the user had edited it. Read again with every document.
    Q_PROPERTY(QVariantList versions READ versions NOTIFY documentChanged)
    // The regenerate menu: the current detail level's title, whether a summary runs, the levels
    // ({title, detail, current}) and, with two or more templates, the templates ({title, id}).
    // The after-meeting speaker separation of this meeting: "running", "failed", "done" or empty,
    // and its text.
    Q_PROPERTY(QString separationKind READ separationKind NOTIFY separationChanged)
    Q_PROPERTY(QString separationText READ separationText NOTIFY separationChanged)
    Q_PROPERTY(bool canRegenerate READ canRegenerate NOTIFY meetingIdChanged)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY regenerateChanged)
    Q_PROPERTY(bool summaryRunning READ summaryRunning NOTIFY regenerateChanged)
    Q_PROPERTY(QVariantList detailLevels READ detailLevels NOTIFY regenerateChanged)
    Q_PROPERTY(QVariantList templateChoices READ templateChoices NOTIFY regenerateChanged)
    // An edited summary asks before it is written anew.
    Q_PROPERTY(bool confirmingRegeneration READ confirmingRegeneration NOTIFY confirmingRegenerationChanged)

public:
    static inline const QString transcriptVisibleKey = QStringLiteral("transcriptPanelOpen");

    explicit MeetingPage(QObject* parent = nullptr);
    ~MeetingPage() override;

    QString meetingIdText() const;
    void setMeetingId(const QString& id);
    MeetingEditor* editor() const { return editor_.get(); }
    QString state() const;
    bool transcriptVisible() const { return transcriptVisible_; }
    void setTranscriptVisible(bool visible);
    double storedColumnWidth() const;
    void setStoredColumnWidth(double width);
    QString meta() const;
    QString summary() const;
    QString visibleSummary() const;
    bool hasSummary() const;
    bool summaryEdited() const;
    bool interrupted() const;
    QString unsavedEnd() const;
    bool canContinue() const;
    QDateTime startedAt() const;
    QStringList participants() const;
    QVariantList versions() const;
    QString separationKind() const;
    QString separationText() const;
    // "Erneut versuchen": the separation again with the configured provider.
    Q_INVOKABLE void retrySeparation();
    bool canRegenerate() const;
    QString detailTitle() const;
    bool summaryRunning() const;
    QVariantList detailLevels() const;
    QVariantList templateChoices() const;
    bool confirmingRegeneration() const { return confirmRegenerate_.has_value(); }

    // A new summary with the template (empty: the meeting's) and the detail level (empty: keep):
    // the level is stored first; an edited summary asks first, any other runs at once.
    Q_INVOKABLE void regenerate(const QString& templateId, const QString& detail);
    // "Neu erzeugen" and "Abbrechen" of that question.
    Q_INVOKABLE void confirmRegeneration();
    Q_INVOKABLE void cancelRegeneration();
    StoredTranscript* transcript() { return &transcript_; }
    ShareMenu* share() { return &share_; }
    const QString& actionError() const { return actionError_; }

    // Replaces one line of the stored summary as the Markdown view reported it; the replaced
    // summary is kept as an earlier version.
    Q_INVOKABLE bool replaceSummaryLine(const QString& oldLine, const QString& newLine);
    Q_INVOKABLE bool editTranscriptLine(const QString& segmentId, const QString& text);
    Q_INVOKABLE bool hideTranscriptLine(const QString& segmentId);
    Q_INVOKABLE bool moveTranscriptLine(const QString& segmentId, const QString& speakerId);
    Q_INVOKABLE bool showHiddenLines();
    // Brings an earlier summary back; the one shown now becomes a version itself.
    Q_INVOKABLE bool restoreVersion(int index);
    // A request to show a transcript line: opens the transcript column, which centres and
    // highlights the line (focusRequested).
    Q_INVOKABLE void focusTranscriptLine(const QString& segmentId);
    // The line an app link asked to be shown (the library's transcript focus), handed over once:
    // the request is cleared as it is taken. Empty when none is pending, and while the meeting has
    // no lines to show (the request then waits for them).
    Q_INVOKABLE QString takeTranscriptFocus();
    // A line's "Begriff korrigieren …": a dictionary draft of the line in the library model, which
    // brings up the quick dictionary sheet. Nothing without a library model.
    Q_INVOKABLE void correctTermOf(const QString& line);
    Q_INVOKABLE void toggleTranscript() { setTranscriptVisible(!transcriptVisible_); }
    // Saves pending edits, asks the main window for the live page (this page then goes away),
    // and has the recorder continue this meeting from the event loop, apart from the page.
    Q_INVOKABLE void continueRecording();
    // Asks the main window to show the live page, then moves the meeting to the trash.
    Q_INVOKABLE void moveToTrash();
    Q_INVOKABLE void leave();

signals:
    void meetingIdChanged();
    void stateChanged();
    void transcriptVisibleChanged();
    void storedColumnWidthChanged();
    void documentChanged();
    void actionErrorChanged();
    void regenerateChanged();
    void separationChanged();
    void confirmingRegenerationChanged();
    // For the main window: show the live page.
    void showLivePage();
    void canContinueChanged();
    void unsavedEndChanged();
    void focusRequested(const QString& segmentId);
    // A new transcript focus is pending (the column was opened for it); see takeTranscriptFocus.
    void transcriptFocusRequested();

private:
    const storage::MeetingDocument* document() const;
    void onDocument();
    void refreshHidden();
    bool attempt(const std::function<void()>& write, const QString& failure);
    void setActionError(const QString& error);
    void followRecorder();

    QUuid id_;
    std::unique_ptr<MeetingEditor> editor_;
    bool transcriptVisible_ = false;
    StoredTranscript transcript_;
    ShareMenu share_;
    QString actionError_;
    std::optional<QUuid> confirmRegenerate_;
    QString separationSeen_ = QStringLiteral("\n");
    QMetaObject::Connection recorderPhase_;
    QMetaObject::Connection recorderEnds_;
};

} // namespace app
