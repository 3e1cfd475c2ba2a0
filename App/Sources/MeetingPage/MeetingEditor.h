#pragma once

#include "App/Sources/Mirror/MirrorWriter.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace app {

// The page's copy of one stored meeting and the two texts edited on it. The document follows the
// database; title and notes are saved 1 s after the last edit, at once on saveNow() and when the
// application quits. Each text is written only when it was edited here, so saving the title never
// puts back notes that changed elsewhere meanwhile, and the reverse. Main thread only.
class MeetingEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the meeting page")
    Q_PROPERTY(QString meetingId READ meetingIdText CONSTANT)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY documentChanged)
    Q_PROPERTY(bool isMissing READ isMissing NOTIFY isMissingChanged)
    Q_PROPERTY(QString saveError READ saveErrorText NOTIFY saveErrorChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)

public:
    static constexpr std::chrono::milliseconds saveDelay{1000};
    static constexpr std::chrono::milliseconds mirrorDelay{2000};

    MeetingEditor(const QUuid& id, std::shared_ptr<storage::AppDatabase> database, MirrorWriter& mirror,
                  support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~MeetingEditor() override;

    // Follows the stored meeting until stop() or the editor goes; a read error ends it.
    void observe();
    void stop();
    // Writes pending edits now; a failure ends up in saveError.
    Q_INVOKABLE void saveNow();

    const QUuid& id() const { return id_; }
    QString meetingIdText() const { return id_.toString(QUuid::WithoutBraces); }
    const std::optional<storage::MeetingDocument>& document() const { return document_; }
    bool hasDocument() const { return document_.has_value(); }
    bool isMissing() const { return isMissing_; }
    const std::optional<QString>& saveError() const { return saveError_; }
    QString saveErrorText() const { return saveError_.value_or(QString()); }
    const QString& title() const { return title_; }
    const QString& notes() const { return notes_; }
    void setTitle(const QString& title);
    void setNotes(const QString& notes);
    bool hasLocalEdits() const { return titleEdited_ || notesEdited_; }
    std::shared_ptr<storage::AppDatabase> database() const { return database_; }
    MirrorWriter& mirror() const { return mirror_; }

signals:
    void documentChanged();
    void isMissingChanged();
    void saveErrorChanged();
    void titleChanged();
    void notesChanged();

private:
    void apply(const std::optional<storage::MeetingDocument>& document);
    void scheduleSave();
    void setSaveError(const std::optional<QString>& error);

    QUuid id_;
    std::shared_ptr<storage::AppDatabase> database_;
    MirrorWriter& mirror_;
    support::Clock& clock_;
    std::optional<storage::MeetingDocument> document_;
    bool isMissing_ = false;
    std::optional<QString> saveError_;
    QString title_;
    QString notes_;
    bool titleEdited_ = false;
    bool notesEdited_ = false;
    std::unique_ptr<support::TimerHandle> saveTask_;
    std::unique_ptr<sql::Observation> observation_;
};

} // namespace app
