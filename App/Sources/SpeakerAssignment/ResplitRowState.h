#pragma once

#include "SpeakerServices.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace speakerassignment {

// The row under the speaker chips from which the user separates the other side of the call once
// more: on this machine (automatically or for a fixed number of people) or with Soniox in the EU
// after a consent question. Every start is a full separation run, which resets the assignment
// of the other side. Offers what cannot be used disabled, never hidden. Main thread.
class ResplitRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a speaker strip")
    // "<found> Stimmen erkannt, <expected> Personen eingetragen" when fewer voices were found on
    // the meeting track than people are entered; empty otherwise.
    Q_PROPERTY(QString info READ info NOTIFY changed)
    // False while a separation of the meeting runs.
    Q_PROPERTY(bool menuEnabled READ menuEnabled NOTIFY changed)
    Q_PROPERTY(bool localEnabled READ localEnabled NOTIFY changed)
    Q_PROPERTY(bool sonioxEnabled READ sonioxEnabled NOTIFY changed)
    // The consent question for Soniox is shown.
    Q_PROPERTY(bool askSoniox READ askSoniox NOTIFY askSonioxChanged)

public:
    explicit ResplitRowState(QObject* parent = nullptr);

    // What the strip hands over with every document.
    void update(const storage::MeetingDocument& document, int foundOnMeetingTrack);
    // The larger of the participants other than the user and the invitees.
    static int expected(const storage::MeetingDocument& document);

    QString info() const;
    bool menuEnabled() const;
    bool localEnabled() const;
    bool sonioxEnabled() const;
    bool askSoniox() const { return askSoniox_; }

    Q_INVOKABLE void separateAutomatically();
    // For exactly `count` people on the other side (2 to 8).
    Q_INVOKABLE void separateFor(int count);
    Q_INVOKABLE void askForSoniox();
    // The two answers of the consent question; both close it.
    Q_INVOKABLE void sendToSoniox();
    Q_INVOKABLE void cancelSoniox();

signals:
    void changed();
    void askSonioxChanged();

private:
    void setAskSoniox(bool ask);

    QUuid meetingId_;
    int expected_ = 0;
    int found_ = 0;
    bool askSoniox_ = false;
    QPointer<SeparationPort> watched_;
};

} // namespace speakerassignment
