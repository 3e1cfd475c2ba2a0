#pragma once

#include "Storage/Meetings/MeetingDocument.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace app {

class MeetingPage;

// The stored transcript's lines for the transcript column, one row per line of the meeting
// document (segments not hidden, by start time), and the count of sentences hidden from it.
// Changes go through the page, which writes them and reports failures.
class StoredTranscript : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a meeting page")
    Q_PROPERTY(int count READ count NOTIFY linesChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY hiddenCountChanged)
    Q_PROPERTY(QString hiddenText READ hiddenText NOTIFY hiddenCountChanged)

public:
    enum Role {
        SegmentIdRole = Qt::UserRole + 1,
        SpeakerRole,
        IsSelfRole,
        TimeRole,
        TextRole,
        HasSpeakerRole,
        StartMsRole,
        LanguageRole,
        OtherSpeakersRole,
        SpeakerIdRole
    };

    explicit StoredTranscript(QObject* parent = nullptr);

    void setLines(const QList<storage::MeetingDocument::Line>& lines);
    void setHiddenCount(qint64 count);
    int count() const { return int(lines_.size()); }
    int hiddenCount() const { return int(hidden_); }
    // "1 Satz ausgeblendet, gehört nicht zum Meeting" or "<n> Sätze ausgeblendet, gehören nicht
    // zum Meeting"; empty while nothing is hidden.
    QString hiddenText() const;
    Q_INVOKABLE int rowOf(const QString& segmentId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The distinct speakers of the lines in order of first appearance, each with the name of the
    // line where it first speaks; two speakers of the same name stay two.
    static QList<std::pair<QUuid, QString>> speakers(const QList<storage::MeetingDocument::Line>& lines);

    // "mm:ss" below an hour, "h:mm:ss" from then on.
    static QString clock(qint64 ms);

signals:
    void linesChanged();
    void hiddenCountChanged();

private:
    QList<storage::MeetingDocument::Line> lines_;
    qint64 hidden_ = 0;
};

} // namespace app
