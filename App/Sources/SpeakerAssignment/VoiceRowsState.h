#pragma once

#include "KeltoUI/Design/RowsModel.h"
#include "SpeakerServices.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace speakerassignment {

// The voice suggestion rows under the speaker chips: the note while voices are compared, one row
// per speaker whose voice matches a stored profile (with its confidence), adopting one or all sure
// suggestions, and the offer to remember the voice of a person of the other side, which stores
// the profile only after the user confirmed the person's consent. Shows no error: failed reads
// count as empty, failed writes are skipped. Draws nothing while voice recognition is off.
// Main thread.
class VoiceRowsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a speaker strip")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "Stimmen werden auf diesem Computer verglichen …" is shown.
    Q_PROPERTY(bool comparing READ comparing NOTIFY changed)
    // speakerId, text ("<speaker> ist <person>"), confidence, symbol, tone ("sure", "likely",
    // "unsure"), adoptable (a button of its own: not sure).
    Q_PROPERTY(keltoui::RowsModel* suggestions READ suggestions CONSTANT)
    // "Sichere übernehmen", "Alle sicheren übernehmen (<n>)", or empty without a sure suggestion.
    Q_PROPERTY(QString adoptSureTitle READ adoptSureTitle NOTIFY changed)
    // speakerId, title ("Stimme von <person> für künftige Meetings merken …").
    Q_PROPERTY(keltoui::RowsModel* remember READ remember CONSTANT)
    // The consent question is open; its title names the person.
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmingChanged)

public:
    explicit VoiceRowsState(QObject* parent = nullptr);

    // What the strip hands over with every speaker list.
    void update(const QUuid& meetingId, const QList<storage::AppDatabase::SpeakerSummary>& speakers);

    bool shown() const;
    bool comparing() const;
    keltoui::RowsModel* suggestions() { return &suggestions_; }
    QString adoptSureTitle() const;
    keltoui::RowsModel* remember() { return &remember_; }
    bool confirming() const { return confirming_.has_value(); }
    QString confirmTitle() const;

    Q_INVOKABLE void adopt(const QString& speakerId);
    Q_INVOKABLE void adoptAllSure();
    Q_INVOKABLE void askToRemember(const QString& speakerId);
    // "Ja, Stimme merken": stores the voice; "Abbrechen" and any other dismissal store nothing.
    Q_INVOKABLE void confirmRemember();
    Q_INVOKABLE void cancelRemember();

signals:
    void changed();
    void confirmingChanged();

private:
    struct Suggestion {
        storage::AppDatabase::SpeakerSummary speaker;
        storage::Contact contact;
        Confidence confidence;
    };
    void refresh();
    void apply(const QList<Suggestion>& pairs);
    void setConfirming(std::optional<storage::AppDatabase::SpeakerSummary> speaker);

    QUuid meetingId_;
    QList<storage::AppDatabase::SpeakerSummary> speakers_;
    QList<Suggestion> current_;
    keltoui::RowsModel suggestions_;
    keltoui::RowsModel remember_;
    std::optional<storage::AppDatabase::SpeakerSummary> confirming_;
    QPointer<VoicePort> watched_;
};

} // namespace speakerassignment
