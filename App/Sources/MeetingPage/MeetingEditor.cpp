#include "App/Sources/MeetingPage/MeetingEditor.h"
#include "Support/Error.h"
#include "Support/TextBounds.h"

#include <QCoreApplication>

namespace app {

namespace {

using support::describe;

} // namespace

MeetingEditor::MeetingEditor(const QUuid& id, std::shared_ptr<storage::AppDatabase> database, MirrorWriter& mirror,
                             support::Clock& clock, QObject* parent)
    : QObject(parent), id_(id), database_(std::move(database)), mirror_(mirror), clock_(clock) {
    // Edits typed within the last second reach the disk before the process ends.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            saveNow();
            mirror_.flush();
        });
    }
}

MeetingEditor::~MeetingEditor() = default;

void MeetingEditor::observe() {
    observation_ = database_->observeMeetingDocument(
        id_, this, [this](const std::optional<storage::MeetingDocument>& document) { apply(document); },
        [this](std::exception_ptr error) {
            observation_.reset();
            setSaveError(describe(error));
        });
}

void MeetingEditor::stop() { observation_.reset(); }

void MeetingEditor::apply(const std::optional<storage::MeetingDocument>& document) {
    if (!document) {
        if (!isMissing_) {
            isMissing_ = true;
            emit isMissingChanged();
        }
        return;
    }
    if (document_ != document) {
        document_ = document;
        emit documentChanged();
    }
    // A text edited here and not yet saved wins over the stored one; the other follows the database.
    if (!titleEdited_ && title_ != document->meeting.title) {
        title_ = document->meeting.title;
        emit titleChanged();
    }
    if (!notesEdited_ && notes_ != document->meeting.notes) {
        notes_ = document->meeting.notes;
        emit notesChanged();
    }
}

void MeetingEditor::setTitle(const QString& entered) {
    // What the editor holds is what will be stored: one line, notes within their bound.
    const QString title = support::oneLine(entered);
    const bool changed = title_ != title;
    title_ = title;
    titleEdited_ = true;
    scheduleSave();
    if (changed) emit titleChanged();
}

void MeetingEditor::setNotes(const QString& entered) {
    const QString notes = support::longText(entered);
    const bool changed = notes_ != notes;
    notes_ = notes;
    notesEdited_ = true;
    scheduleSave();
    if (changed) emit notesChanged();
}

void MeetingEditor::scheduleSave() {
    if (saveTask_) saveTask_->cancel();
    saveTask_ = clock_.schedule(saveDelay, this, [this] { saveNow(); });
}

void MeetingEditor::saveNow() {
    if (saveTask_) saveTask_->cancel();
    if (!hasLocalEdits()) return;
    try {
        if (titleEdited_) {
            database_->updateTitle(title_, id_, false);
            titleEdited_ = false;
        }
        if (notesEdited_) {
            database_->updateNotes(notes_, id_);
            notesEdited_ = false;
        }
    } catch (const support::Error& error) {
        setSaveError(QCoreApplication::translate("app", "Änderungen konnten nicht gespeichert werden: ") +
                     error.description());
        return;
    }
    setSaveError(std::nullopt);
    mirror_.schedule(id_, mirrorDelay);
}

void MeetingEditor::setSaveError(const std::optional<QString>& error) {
    if (saveError_ == error) return;
    saveError_ = error;
    emit saveErrorChanged();
}

} // namespace app
