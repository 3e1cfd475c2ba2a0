#pragma once

#include "LiveTranscription/LiveTranscript.h"

#include <QAbstractListModel>
#include <vector>

namespace app {

// The live transcript of the running recording as a list for the views: the final segments that
// are not echoes, in meeting time, and the current preview of each track. The recorder hands it
// the transcript after every change; a final that lands at the end only adds its row.
class LiveTranscriptModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString micPreview READ micPreview NOTIFY previewsChanged)
    Q_PROPERTY(QString systemPreview READ systemPreview NOTIFY previewsChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TrackRole, StartMsRole, EndMsRole, TextRole, SpeakerRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // With `finalsChanged` false only the previews are read again.
    void update(const livetranscription::LiveTranscript& transcript, bool finalsChanged = true);
    const std::vector<livetranscription::TranscriptSegment>& rows() const { return rows_; }
    QString micPreview() const { return micPreview_; }
    QString systemPreview() const { return systemPreview_; }

signals:
    void previewsChanged();

private:
    std::vector<livetranscription::TranscriptSegment> rows_;
    // What the last update saw of the transcript, to tell a final appended at the end.
    std::size_t finalsSeen_ = 0;
    std::size_t echoesSeen_ = 0;
    QUuid lastFinalId_;
    QString micPreview_;
    QString systemPreview_;
};

} // namespace app
