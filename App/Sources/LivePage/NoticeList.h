#pragma once

#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Recorder/RecorderParts.h"
#include "LiveTranscription/LiveTranscriptionEvent.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace livepage {

// One line of the live page's notices.
struct Notice {
    enum class Tint { red, orange, graphite };
    QString id;
    QString text;
    QString symbol;
    Tint tint = Tint::graphite;
    std::optional<QString> detail;
    // The settings area that fixes what the notice reports ("transcription"), empty for none.
    QString settingsArea = {};
    bool operator==(const Notice&) const = default;
};

// The recorder state the notices are built from.
struct NoticeInput {
    std::optional<QString> startError;
    std::map<audiocapture::TrackKind, QString> trackFailures;
    // Tracks whose file takes no audio now: the reason, and whether the disk is full.
    struct Unsaved {
        QString reason;
        bool diskFull = false;
    };
    std::map<audiocapture::TrackKind, Unsaved> unsavedTracks;
    std::map<audiocapture::TrackKind, audiocapture::RecordingSession::Loss> lostTracks;
    std::map<audiocapture::TrackKind, int> driftingTracks;
    std::set<audiocapture::TrackKind> silentTracks;
    // How long each silent track has brought no sound, in seconds; at least the 20 that make it
    // silent when not given.
    std::map<audiocapture::TrackKind, int> silentSeconds;
    std::map<audiocapture::TrackKind, livetranscription::LiveConnectionStatus> liveStatus;
    // Tracks whose live transcriber could not be set up: their failure opens the settings.
    std::set<audiocapture::TrackKind> liveSetupFailures;
    std::optional<app::MicrophoneNote> microphoneNote;
    QStringList messages;
    int recoveredCount = 0;
    bool recording = false;
};

// The notices in display order: start; audio that is not saved (one notice for a full disk); per
// track (mic, then system) a source that went away, failure, drift or silence and the live
// transcription's state; the microphone; duplicates dropped; the two newest messages;
// the recovered recordings between recordings. A live transcriber that could not be set up ("Kein
// API-Key für …") names the transcription settings as the place to fix it.
std::vector<Notice> buildNotices(const NoticeInput& input);

// The notices of the live page as a list, rebuilt from the recorder on every change it reports.
// A change of texts under the same identifiers updates rows in place.
class NoticeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(NoticeList)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, SymbolRole, TintRole, TipRole, SettingsAreaRole };

    // Follows the live context's recorder unless `setRecorder` gives another.
    explicit NoticeListModel(QObject* parent = nullptr);
    void setRecorder(app::RecorderController* recorder);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(notices_.size()); }
    const std::vector<Notice>& notices() const { return notices_; }

    static NoticeInput input(const app::RecorderController& recorder);
    // Icon of our set for a symbol name of the table.
    static QString icon(const QString& symbol);
    // "red", "orange" or "graphite"; the view picks the colour for the appearance.
    static QString tintName(Notice::Tint tint);

signals:
    void countChanged();

private:
    void rebuild();

    QPointer<app::RecorderController> recorder_;
    std::vector<Notice> notices_;
};

} // namespace livepage
