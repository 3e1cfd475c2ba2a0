/*
 * Holds one mail draft that the user edits by hand and the writer callback may overwrite.
 * rewrite() passes the instruction out and takes the answer back in a callback; writing_ is set in
 * between, and while it is, a second rewrite() and openInMailProgram() do nothing. Property
 * updates share the one changed() signal, which the setters emit only when the value differs.
 */
#include "FollowUpMailSheetState.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace keltoui {

FollowUpMailSheetState::FollowUpMailSheetState(Draft fixed, QString instruction, QString defaultInstruction,
                                               Write write, std::function<void(const QString&)> saveInstruction,
                                               MailLink link, QObject* parent)
    : QObject(parent), draft_(std::move(fixed)), instruction_(std::move(instruction)),
      defaultInstruction_(std::move(defaultInstruction)), write_(std::move(write)), save_(std::move(saveInstruction)),
      link_(std::move(link)) {}

std::function<bool(const QUrl&)>& FollowUpMailSheetState::opener() {
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return open;
}

void FollowUpMailSheetState::setSubject(const QString& subject) {
    if (draft_.subject == subject) return;
    draft_.subject = subject;
    emit changed();
}

void FollowUpMailSheetState::setBody(const QString& body) {
    if (draft_.body == body) return;
    draft_.body = body;
    emit changed();
}

void FollowUpMailSheetState::setInstruction(const QString& instruction) {
    if (instruction_ == instruction) return;
    instruction_ = instruction;
    emit changed();
}

void FollowUpMailSheetState::rewrite() {
    if (!write_ || writing_) return;
    // Set before write_ is called, so a writer that answers within the call still leaves the flag
    // false at the end.
    writing_ = true;
    problem_.clear();
    emit changed();
    if (save_) save_(instruction_);
    QPointer<FollowUpMailSheetState> self(this);
    write_(instruction_, [self](std::optional<Draft> written) {
        // A closed sheet takes no answer.
        if (!self) return;
        // Only subject and body are taken over: the recipients stay those given to the
        // constructor, whatever the writer returns. Without a result the draft is left as it
        // stands and only the message is set.
        if (written) {
            self->draft_.subject = written->subject;
            self->draft_.body = written->body;
        } else {
            self->problem_ = QCoreApplication::translate(
                "FollowUpMailSheet", "Der Entwurf ließ sich nicht schreiben. Der einfache Entwurf bleibt stehen.");
        }
        self->writing_ = false;
        emit self->changed();
    });
}

QString FollowUpMailSheetState::copiedText() const {
    return QStringLiteral("Betreff: ") + draft_.subject + QStringLiteral("\n\n") + draft_.body;
}

void FollowUpMailSheetState::copy() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->clipboard()->clear();
        app->clipboard()->setText(copiedText());
    }
    // The flag stays set after the first copy, so later copies refresh the clipboard without
    // another signal.
    if (!copied_) {
        copied_ = true;
        emit changed();
    }
}

bool FollowUpMailSheetState::openInMailProgram() {
    if (writing_) return false;
    const std::optional<QUrl> url = link_ ? link_(draft_) : std::nullopt;
    if (!url) return true;
    if (opener()(*url)) return true;
    // Closing now would lose what the user edited.
    openProblem_ = QCoreApplication::translate(
        "FollowUpMailSheet", "Das Mail-Programm ließ sich nicht öffnen. Kopiere die Mail und füge sie dort ein.");
    emit changed();
    return false;
}

} // namespace keltoui
