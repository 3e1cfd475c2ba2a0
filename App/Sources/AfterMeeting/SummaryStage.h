#pragma once

#include "App/Sources/AfterMeeting/AfterMeetingServices.h"
#include "App/Sources/AfterMeeting/SpeakerStep.h"
#include "Intelligence/SummaryDetail.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QObject>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace app {

// One step of the after-meeting bar.
struct FlowStep {
    enum class State { done, running, active, waiting, failed };
    QString title;
    QString detail; // empty: none
    State state = State::waiting;
    bool operator==(const FlowStep&) const = default;
};
QString toString(FlowStep::State state);

// The after-meeting section at the top of a stored meeting's page. Without a summary it leads
// through the four steps (transcript, speaker separation, speaker assignment, summary) and shows
// what the current one needs; with a summary it shows it (lead section apart) and lets the user
// edit it whole, rewrite one line or change a due date in place. Below: the runner's status and
// the last save failure. Every derived value is read afresh from the library when asked; the QML
// asks again on `changed`, which follows the page's document (`refresh`), the runner and the
// separation. Main thread only.
class SummaryStage : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SummaryStageModel)
    Q_PROPERTY(QString meetingId READ meetingIdText WRITE setMeetingId NOTIFY changed)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // "summary", "editor", "steps" or "empty"
    Q_PROPERTY(QString content READ content NOTIFY changed)
    // The rendered summary: the lead section and the rest, or (without a lead) all in `rest`.
    Q_PROPERTY(QString lead READ lead NOTIFY changed)
    Q_PROPERTY(QString rest READ rest NOTIFY changed)
    // [{title, detail, state}] with state "done", "running", "active", "waiting", "failed".
    Q_PROPERTY(QVariantList steps READ stepList NOTIFY changed)
    // "separating", "separationFailed", "summarizing" or "assign"
    Q_PROPERTY(QString currentStep READ currentStep NOTIFY changed)
    Q_PROPERTY(QString separationText READ separationText NOTIFY changed)
    // Why nothing separated the speakers and what would; empty when something did.
    Q_PROPERTY(QString separationWhy READ separationWhy NOTIFY changed)
    // The separation can run now ("Sprecher trennen").
    Q_PROPERTY(bool canSeparate READ canSeparate NOTIFY changed)
    Q_PROPERTY(app::SpeakerStep* speakerStep READ speakerStep CONSTANT)
    Q_PROPERTY(bool hasSpeakers READ hasSpeakers NOTIFY changed)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
    // Speakers to confirm while no summary can be written (no AI key, no relay).
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    // Whether the meeting has transcript lines (the separation's hint points at them).
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
    // The shown detail level (raw value) and the choices [{value, title}].
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QVariantList details READ details CONSTANT)
    // [{id, name}] by name.
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(QString unnamedNote READ unnamedNote NOTIFY changed)
    // "failed", "outdated" or "" and its text.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString reference READ reference NOTIFY changed)
    // The known people (QList<storage::Contact>), so that the summary's "@Name" links a person.
    Q_PROPERTY(QVariant contacts READ contacts NOTIFY contactsChanged)

public:
    explicit SummaryStage(QObject* parent = nullptr);
    ~SummaryStage() override;

    // ---- the rules, pure ----
    // The four steps for a meeting without summary. `separated`: voices were told apart within a
    // track (labels from the live service or an earlier separation); one voice per live track is
    // no separation.
    static QList<FlowStep> steps(qsizetype lineCount, const std::optional<SeparationState>& separation,
                                 bool separated, qsizetype speakers, qsizetype open, bool confirmed,
                                 bool running);
    // The summary with the `index`-th date expression of `blockText` set to `date` in the first
    // line that holds the block (every occurrence of the block in that line); none when no line
    // holds it or the index addresses no date expression.
    static std::optional<QString> changedDate(const QString& summary, const QString& blockText, int index,
                                              const QDateTime& date, const QTimeZone& zone);
    // The summary with its first line equal to `oldLine` replaced; none when there is none.
    static std::optional<QString> replacedLine(const QString& summary, const QString& oldLine,
                                               const QString& newLine);
    static QString detailTitle(intelligence::SummaryDetail detail);

    QString meetingIdText() const;
    void setMeetingId(const QString& id);
    bool editing() const { return editing_; }
    void setEditing(bool on);
    const QString& draft() const { return draft_; }
    void setDraft(const QString& text);
    const QString& error() const { return error_; }
    QString content() const;
    QString lead() const;
    QString rest() const;
    QList<FlowStep> steps() const;
    QVariantList stepList() const;
    QString currentStep() const;
    QString separationText() const;
    QString separationWhy() const;
    bool canSeparate() const;
    SpeakerStep* speakerStep() { return &speakerStep_; }
    bool hasSpeakers() const { return !readSpeakers().isEmpty(); }
    bool canWrite() const;
    bool canConfirm() const;
    bool hasLines() const { return document() && !document()->lines.isEmpty(); }
    QString detail() const;
    QVariantList details() const;
    QVariantList templates() const;
    QString unnamedNote() const;
    QString status() const;
    QString statusText() const;
    QString reference() const;
    QVariant contacts() const;
    // The day a date link's picker starts on: the date text read relative to the meeting's start,
    // else the meeting's start (else now).
    Q_INVOKABLE QDateTime pickerDay(const QString& dateText) const;
    // Speakers with neither a contact nor the unknown mark.
    qsizetype openSpeakers() const;

    // Reads the meeting again (the page calls it with every new document).
    Q_INVOKABLE void refresh();
    // Stores the editor's text; an unchanged text closes the editor without a write.
    Q_INVOKABLE void saveEdit();
    Q_INVOKABLE void cancelEdit() { setEditing(false); }
    // Marks open speakers unknown, confirms the speakers and starts the summary.
    Q_INVOKABLE void confirm(const QString& templateId);
    // Marks open speakers unknown and confirms the speakers, without starting a summary.
    Q_INVOKABLE void confirmSpeakers();
    Q_INVOKABLE void chooseDetail(const QString& raw);
    Q_INVOKABLE void changeDate(const QString& blockText, int index, const QDateTime& date);
    Q_INVOKABLE void replaceLine(const QString& oldLine, const QString& newLine);
    // A line's "Begriff korrigieren …": a dictionary draft of its text in the library model.
    Q_INVOKABLE void correctTermOf(const QString& line);
    Q_INVOKABLE void retrySeparation();

signals:
    void changed();
    void editingChanged();
    void draftChanged();
    void errorChanged();
    void contactsChanged();

private:
    const storage::MeetingDocument* document() const { return document_ ? &*document_ : nullptr; }
    QList<storage::AppDatabase::SpeakerSummary> readSpeakers() const;
    std::optional<SeparationState> separation() const;
    // No separation holds a state for the meeting and no voice carries a label.
    bool neverSeparated() const;
    bool isRunning() const;
    // Stores `summary` as the user's edit with its items; the failure's text, or none.
    std::optional<QString> storeEdit(const QString& summary);
    void setError(const QString& error);

    AfterMeetingServices& services_;
    QUuid id_;
    std::optional<storage::MeetingDocument> document_;
    bool editing_ = false;
    QString draft_;
    QString error_;
    SpeakerStep speakerStep_;
};

} // namespace app
