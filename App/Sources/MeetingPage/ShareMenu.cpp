/*
 * Turns the document the editor holds into clipboard text, a Markdown file, a follow-up mail sheet
 * or a delivery, and passes the sharing switch on to remote access. Copying, export, mail and
 * delivery fetch the document anew through `document()` and stop when there is none. The editor's
 * `documentChanged` raises `enabledChanged`, which in turn raises `integrationsChanged`, so bound
 * properties are read again. Services that are not installed turn their entries off.
 */
#include "App/Sources/MeetingPage/ShareMenu.h"

#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Delivery/DeliveryCenter.h"
#include "Intelligence/FollowUpMail.h"
#include "Storage/Reports/MeetingExport.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace app {

// The services are looked up here once for the connections, so they must be installed before a
// menu is created.
ShareMenu::ShareMenu(QObject* parent) : QObject(parent) {
    if (auto* center = MeetingPageServices::installed().delivery)
        connect(center, &delivery::DeliveryCenter::targetsChanged, this, &ShareMenu::integrationsChanged);
    // `canSendToIntegrations` depends on the document as well as on the targets.
    connect(this, &ShareMenu::enabledChanged, this, &ShareMenu::integrationsChanged);
    if (RemoteMCP* remote = MeetingPageServices::installed().remote)
        connect(remote, &RemoteMCP::settingsChanged, this, &ShareMenu::remoteChanged);
}

bool ShareMenu::integrationsOffered() const {
    const auto* center = MeetingPageServices::installed().delivery;
    return center && center->hasEnabledTargets();
}

bool ShareMenu::canSendToIntegrations() const {
    const auto* d = document();
    return integrationsOffered() && d && d->meeting.summaryMarkdown.has_value();
}

// Checking again here also guarantees that the delivery centre and the document used below are not
// null.
void ShareMenu::sendToIntegrations() {
    if (!canSendToIntegrations()) return;
    MeetingPageServices::installed().delivery->sendNow(document()->meeting.id);
}

void ShareMenu::setEditor(MeetingEditor* editor) {
    if (editor_ == editor) return;
    // Without this, changes in the previous editor would keep signalling through this menu.
    if (editor_) disconnect(editor_, nullptr, this, nullptr);
    editor_ = editor;
    if (editor_) connect(editor_, &MeetingEditor::documentChanged, this, &ShareMenu::enabledChanged);
    if (editor_) connect(editor_, &MeetingEditor::documentChanged, this, &ShareMenu::remoteChanged);
    emit editorChanged();
    emit enabledChanged();
}

bool ShareMenu::enabled() const { return document() != nullptr; }

bool ShareMenu::remoteOffered() const {
    const RemoteMCP* remote = MeetingPageServices::installed().remote;
    return remote && remote->enabled();
}

bool ShareMenu::remoteShared() const {
    const RemoteMCP* remote = MeetingPageServices::installed().remote;
    if (!remote || !editor_) return false;
    // With a document the whole scope decides, so a meeting can count as shared although its own
    // id is not listed.
    if (const storage::MeetingDocument* shown = document()) return remote->settings().scope().allows(shown->meeting);
    return remote->settings().meetingIds.contains(editor_->id());
}

void ShareMenu::setRemoteShared(bool shared) {
    RemoteMCP* remote = MeetingPageServices::installed().remote;
    if (remote && editor_) remote->setSharedMeeting(shared, editor_->id());
}

// The pointer leads into the editor's own document, so use it at once and don't keep it past a
// change of the editor or its document.
const storage::MeetingDocument* ShareMenu::document() const {
    if (!editor_ || !editor_->document()) return nullptr;
    return &*editor_->document();
}

QString ShareMenu::suggestedFileName() const {
    const auto* d = document();
    return d ? storage::MeetingExport::suggestedFileName(*d) : QString();
}

// The first participant marked as self decides: "Anna Maria Schmidt" gives "Anna Maria Schmidt"
// when formal and "Anna" otherwise. A name of spaces alone gives an empty string when informal,
// not `nullopt`.
std::optional<QString> ShareMenu::sender(const storage::MeetingDocument& document, bool formal) {
    for (const storage::Contact& person : document.participants) {
        if (!person.isSelf) continue;
        if (formal) return person.name;
        // The first word of the name, as the settings split a full name.
        return person.name.split(u' ', Qt::SkipEmptyParts).value(0);
    }
    return std::nullopt;
}

keltoui::FollowUpMailSheetState* ShareMenu::followUpMail() {
    const auto* d = document();
    if (!d) return nullptr;
    TranscriptionSettings* settings = MeetingPageServices::installed().settings;
    // Without settings the mail is informal.
    const bool formal = settings && settings->mailFormal();
    const std::optional<QString> signer = sender(*d, formal);
    const auto plain = storage::MeetingExport::mailDraft(*d, formal, signer);
    using Sheet = keltoui::FollowUpMailSheetState;
    // Stays an empty function unless the conditions below hold, which tells the sheet that there
    // is no AI writer.
    Sheet::Write write;
    const bool summarized = d->meeting.summaryMarkdown && !d->meeting.summaryMarkdown->trimmed().isEmpty();
    if (settings && summarized && settings->llmClient()) {
        // The document is copied because the sheet can outlive the editor's current one.
        // `settings` is captured as a bare pointer and must outlive the sheet. Form of address and
        // signature stay as they were when the sheet was opened.
        write = [settings, document = *d, formal, signer](const QString& instruction,
                                                          std::function<void(std::optional<Sheet::Draft>)> done) {
            // Fetched again for each run, since the client may have been removed from the settings
            // while the sheet was open.
            const auto client = settings->llmClient();
            if (!client) return done(std::nullopt);
            intelligence::FollowUpMail::write(
                *client, settings->llmModel(), document, formal, signer, instruction,
                [done](intelligence::AIOutcome<storage::MeetingExport::MailDraft> outcome) {
                    if (!outcome.ok()) return done(std::nullopt);
                    const auto& mail = outcome.value();
                    done(Sheet::Draft{mail.recipients, mail.subject, mail.body});
                });
        };
    }
    auto* state = new Sheet(
        Sheet::Draft{plain.recipients, plain.subject, plain.body}, intelligence::FollowUpMail::instruction(QSettings()),
        intelligence::FollowUpMail::defaultInstruction(), write,
        [](const QString& instruction) {
            QSettings defaults;
            intelligence::FollowUpMail::setInstruction(instruction, defaults);
        },
        [](const Sheet::Draft& draft) {
            return storage::MeetingExport::MailDraft{draft.recipients, draft.subject, draft.body}.url();
        });
    // The state has no parent, so the QML engine frees it once no script or binding refers to it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    return state;
}

void ShareMenu::copyNotion() {
    if (const auto* d = document()) QGuiApplication::clipboard()->setText(storage::MeetingExport::notion(*d));
}

void ShareMenu::copySlack() {
    if (const auto* d = document()) QGuiApplication::clipboard()->setText(storage::MeetingExport::slack(*d));
}

void ShareMenu::copyEmail() {
    const auto* d = document();
    if (!d) return;
    const auto mail = storage::MeetingExport::email(*d);
    // Both forms go into one clipboard entry, and the program pasted into picks the one it can
    // use. The clipboard takes ownership of `data`.
    auto* data = new QMimeData;
    data->setHtml(mail.html);
    data->setText(mail.plain);
    QGuiApplication::clipboard()->setMimeData(data);
}

bool ShareMenu::exportMarkdown(const QUrl& file) {
    const auto* d = document();
    if (!d) return false;
    std::optional<storage::MeetingConsent> consent;
    // A failed consent read must not stop the export; `consent` then stays empty.
    try {
        consent = editor_->database()->consent(d->meeting.id);
    } catch (const support::Error&) {
        // Exported without the consent block.
    }
    const QByteArray text = storage::MeetingExport::markdown(*d, consent).toUtf8();
    // The text goes to a temporary file that `commit` moves into place; after a failure it is
    // discarded and an existing file stays untouched. Permissions are set before the first byte is
    // written. A URL that is not a local file gives an empty path, so opening fails and is
    // reported.
    QSaveFile out(file.toLocalFile());
    // The export holds what was said in the meeting: only its owner may read it.
    const bool written = out.open(QIODevice::WriteOnly) &&
                         out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         out.write(text) == text.size() && out.commit();
    if (!written) {
        setError(QCoreApplication::translate("app", "Markdown-Export fehlgeschlagen: ") + out.errorString());
        return false;
    }
    // Clears the message of an earlier failed export.
    setError({});
    return true;
}

void ShareMenu::exportMarkdownWithDialog() {
    // The dialog is a widget and needs a `QApplication`; under a plain `QGuiApplication` nothing
    // happens.
    if (!document() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(nullptr, QString(), folder + u'/' + suggestedFileName(),
                                                      QStringLiteral("Markdown (*.md)"));
    // An empty path means the user cancelled, which leaves `error` as it was. The document is
    // fetched again by the export, as it may have changed while the dialog was open.
    if (!path.isEmpty()) exportMarkdown(QUrl::fromLocalFile(path));
}

void ShareMenu::clearError() { setError({}); }

void ShareMenu::setError(const QString& error) {
    if (error_ == error) return;
    error_ = error;
    emit errorChanged();
}

} // namespace app
