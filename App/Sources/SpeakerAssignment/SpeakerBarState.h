#pragma once

#include "MeetingKindMenuState.h"
#include "ResplitRowState.h"
#include "VoiceRowsState.h"

#include <QAbstractListModel>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace sql {
class Observation;
}

namespace speakerassignment {

// The speaker strip at the head of a stored meeting's transcript: one chip per separated speaker
// (most segments first) with its segment count, how many still wait for a person, and the states
// of the meeting kind menu, the re-separation row and the voice suggestion rows below it. Writes
// nothing itself. The speaker list is read again with every new meeting document; a failed read
// counts as no speakers, and without speakers the strip is not shown and prepares no voices.
// Which picker is open (`picking`) belongs to the host. Main thread.
class SpeakerBarState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingIdText WRITE setMeetingIdText NOTIFY meetingIdChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY speakersChanged)
    Q_PROPERTY(int openCount READ openCount NOTIFY speakersChanged)
    // "Alle Sprecher zugeordnet", "1 Sprecher noch zuordnen", "<n> Sprecher noch zuordnen".
    Q_PROPERTY(QString status READ status NOTIFY speakersChanged)
    Q_PROPERTY(speakerassignment::MeetingKindMenuState* kindMenu READ kindMenu CONSTANT)
    Q_PROPERTY(speakerassignment::ResplitRowState* resplit READ resplit CONSTANT)
    Q_PROPERTY(speakerassignment::VoiceRowsState* voiceRows READ voiceRows CONSTANT)

public:
    enum Role { SpeakerIdRole = Qt::UserRole + 1, NameRole, CountRole, OpenRole, TrackRole };

    explicit SpeakerBarState(QObject* parent = nullptr);
    ~SpeakerBarState() override;

    QString meetingIdText() const;
    void setMeetingIdText(const QString& id);
    void setMeetingId(const QUuid& id);
    bool shown() const { return !speakers_.isEmpty(); }
    int openCount() const;
    QString status() const;
    const QList<storage::AppDatabase::SpeakerSummary>& speakers() const { return speakers_; }
    MeetingKindMenuState* kindMenu() { return &kindMenu_; }
    ResplitRowState* resplit() { return &resplit_; }
    VoiceRowsState* voiceRows() { return &voiceRows_; }

    // A speaker waiting for a person: no contact and not marked unknown.
    static bool isOpen(const storage::AppDatabase::SpeakerSummary& speaker);
    // Whether a chip has this speaker id (a picker can only open at a chip).
    Q_INVOKABLE bool hasChip(const QString& speakerId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void meetingIdChanged();
    void speakersChanged();

private:
    void show(const storage::MeetingDocument& document);

    QUuid meetingId_;
    QUuid prepared_;
    std::unique_ptr<sql::Observation> observation_;
    QList<storage::AppDatabase::SpeakerSummary> speakers_;
    MeetingKindMenuState kindMenu_;
    ResplitRowState resplit_;
    VoiceRowsState voiceRows_;
};

} // namespace speakerassignment
