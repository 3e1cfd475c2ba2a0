#pragma once

#include "LiveTranscription/LiveTranscript.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <optional>
#include <qqmlintegration.h>
#include <vector>

namespace app {

class RecorderController;

// The live transcript as the transcript view lists it: the stored lines of the earlier part of a
// continued meeting, the continuation marker, the final lines that are no echo, and the not yet
// final line of each track (microphone first on equal starts). Follows the recorder it is given
// (by default the application's); a change at the end touches only the rows at the end, so a
// long meeting is never rebuilt for each new word. Main thread.
class TranscriptViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selfName READ selfName WRITE setSelfName NOTIFY selfNameChanged)
    Q_PROPERTY(int scrollKey READ scrollKey NOTIFY contentChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY contentChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY contentChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        MarkerRole,
        StartMsRole,
        SpeakerRole,
        IsSelfRole,
        TextRole,
        ProvisionalRole,
        LanguageRole,
    };

    struct Row {
        QUuid id{};
        bool marker = false;
        qint64 startMs = 0;
        QString speaker{};
        bool isSelf = false;
        QString text{}; // as stored or received; the row filters fillers when it shows it
        bool provisional = false;
        std::optional<QString> language{};
        bool operator==(const Row&) const = default;
    };

    explicit TranscriptViewModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows `recorder` from now on (nothing: shows the idle state).
    void follow(RecorderController* recorder);
    // The whole input of the view; what following the recorder calls after every change.
    void update(const QList<storage::MeetingDocument::Line>& previousLines,
                const std::optional<QDateTime>& continuedAt,
                const livetranscription::LiveTranscript& transcript, bool recording);

    // The name of a live segment's speaker: the own name on the microphone; on the meeting side
    // "Sprecher A".."Sprecher Z" for a label that is a whole number 1..26, else "Gegenseite".
    static QString speakerName(const livetranscription::TranscriptSegment& segment, const QString& selfName);
    // The not yet final segments of both tracks by start, microphone first on equal starts.
    static std::vector<livetranscription::TranscriptSegment>
    volatileSegments(const livetranscription::LiveTranscript& transcript);

    const std::vector<Row>& rows() const { return rows_; }
    QString selfName() const { return selfName_; }
    void setSelfName(const QString& name);
    int scrollKey() const { return scrollKey_; }
    int lineCount() const { return lineCount_; }
    QString hint() const { return hint_; }

signals:
    void selfNameChanged();
    void contentChanged();

private:
    void reread();
    void apply(std::vector<Row> rows);

    QPointer<RecorderController> recorder_;
    QString selfName_;
    std::vector<Row> rows_;
    int scrollKey_ = 0;
    int lineCount_ = 0;
    QString hint_;
};

} // namespace app
