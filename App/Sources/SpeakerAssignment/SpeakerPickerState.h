#pragma once

#include "KeltoUI/Design/RowsModel.h"
#include "SpeakerServices.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace speakerassignment {

// The panel in which the user decides who one separated speaker of a stored meeting is: pick a
// suggestion (a recognised voice, names heard in the transcript, invitees of the calendar event),
// search the people, create one from the search text, leave the speaker unknown, declare the
// voice as not belonging to the meeting, remove the assignment, or listen to a sample. Everything
// is read anew on each rebuild (text typed, voice changes, `refresh()`). A change that succeeds
// ends with `done`; a failed write shows its text in `error` and the panel stays. Main thread.
class SpeakerPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingIdText WRITE setMeetingIdText NOTIFY contentChanged)
    Q_PROPERTY(QString speakerId READ speakerIdText WRITE setSpeakerIdText NOTIFY contentChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // "Wer ist <name>?"
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    // "<n> Beiträge · gilt für alle"
    Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
    // A speaker of the meeting track whose track file exists.
    Q_PROPERTY(bool canListen READ canListen NOTIFY contentChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY contentChanged)
    // key (the person id, else the name), name, reason.
    Q_PROPERTY(keltoui::RowsModel* suggestions READ suggestions CONSTANT)
    // contactId, title, detail.
    Q_PROPERTY(keltoui::RowsModel* results READ results CONSTANT)
    // "„<text>“ neu anlegen", or empty when there is nothing to create.
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY contentChanged)
    Q_PROPERTY(bool canLeaveUnknown READ canLeaveUnknown NOTIFY contentChanged)
    Q_PROPERTY(bool hasContact READ hasContact NOTIFY contentChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit SpeakerPickerState(QObject* parent = nullptr);

    // The suggestion list of one speaker, best first: the recognised voice, then at most three
    // names the suggester found, then invitees up to six entries in all.
    static QList<NameSuggestion> suggestionsFor(const QUuid& speakerId,
                                                const storage::MeetingDocument& document,
                                                const QList<storage::Contact>& contacts,
                                                const QList<storage::AppDatabase::SpeakerSummary>& speakers,
                                                const std::optional<Match>& voice,
                                                const SuggestNames& suggest);

    QString meetingIdText() const;
    void setMeetingIdText(const QString& id);
    QString speakerIdText() const;
    void setSpeakerIdText(const QString& id);
    void setSpeaker(const QUuid& meetingId, const QUuid& speakerId);
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    QString title() const;
    QString countText() const;
    bool canListen() const { return canListen_; }
    bool playing() const;
    keltoui::RowsModel* suggestions() { return &suggestionRows_; }
    keltoui::RowsModel* results() { return &resultRows_; }
    QString createTitle() const;
    bool canLeaveUnknown() const { return speaker_ && !speaker_->speaker.isUnknown; }
    bool hasContact() const { return speaker_ && speaker_->contact.has_value(); }
    const QString& error() const { return error_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void chooseSuggestion(int index);
    Q_INVOKABLE void chooseContact(const QString& contactId);
    // Return in the search field and the create button.
    Q_INVOKABLE void createFromQuery();
    Q_INVOKABLE void leaveUnknown();
    Q_INVOKABLE void exclude();
    Q_INVOKABLE void removeAssignment();
    Q_INVOKABLE void toggleListen();

signals:
    void contentChanged();
    void queryChanged();
    void errorChanged();
    // A change succeeded; the host closes the panel.
    void done();

private:
    void create(const storage::Contact& contact);
    void assign(const std::optional<QUuid>& contactId);
    void settle(const std::function<void()>& write);
    void setError(const QString& error);
    QString trimmedQuery() const;

    QUuid meetingId_;
    QUuid speakerId_;
    QString query_;
    QString error_;
    std::optional<storage::MeetingDocument> document_;
    std::optional<storage::AppDatabase::SpeakerSummary> speaker_;
    QList<NameSuggestion> suggestions_;
    QList<storage::Contact> matches_;
    bool canListen_ = false;
    QPointer<VoicePort> watched_;
    keltoui::RowsModel suggestionRows_;
    keltoui::RowsModel resultRows_;
};

} // namespace speakerassignment
