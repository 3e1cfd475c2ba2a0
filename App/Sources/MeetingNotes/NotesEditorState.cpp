/*
 * Turns caret moves, keys, drops and calendar picks into popup updates and edits of a notes
 * document. refresh() finds the "@" word at the caret, searches the people and feeds completion_;
 * handleKey() passes a key on to it and runs accept() for a chosen entry. accept(), pickDay() and
 * insertText() write through insert() and return the new caret position, or -1 when nothing was
 * written. followContacts() keeps the search list and the highlighter in step with the library.
 * The services must be installed before construction, because the library's signal is connected
 * only there.
 */
#include "NotesEditorState.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "KeltoUI/Design/UiClock.h"
#include "MeetingNotesServices.h"
#include "Storage/People/DateScanner.h"
#include "Storage/People/DueDateParser.h"
#include "Storage/People/MentionScanner.h"
#include "Support/Clock.h"
#include "Support/TextBounds.h"
#include "Support/TextFolding.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace meetingnotes {

NotesEditorState::NotesEditorState(QObject* parent) : QObject(parent) {
    if (auto* library = MeetingNotesServices::installed().library)
        connect(library, &app::LibraryModel::peopleChanged, this, &NotesEditorState::followContacts);
    // The signal reports later changes only, so the people already loaded are fetched here.
    followContacts();
}

NotesEditorState::~NotesEditorState() { delete highlighter_; }

QTextDocument* NotesEditorState::textDocument() const {
    return document_ ? document_->textDocument() : nullptr;
}

QString NotesEditorState::plainText() const {
    QTextDocument* document = textDocument();
    return document ? document->toPlainText() : QString();
}

void NotesEditorState::setDocument(QQuickTextDocument* document) {
    if (document == document_) return;
    delete highlighter_;
    document_ = document;
    if (QTextDocument* text = textDocument()) {
        // A new highlighter knows neither the colours nor the people set earlier, so both are
        // handed over again for each document.
        highlighter_ = new NotesHighlighter(text);
        highlighter_->setColors(mentionColor_, dateColor_);
        highlighter_->setContacts(contacts_);
    }
    emit documentChanged();
}

void NotesEditorState::setReference(const QDateTime& reference) {
    if (reference == reference_) return;
    reference_ = reference;
    emit referenceChanged();
}

void NotesEditorState::setMentionColor(const QColor& color) {
    if (color == mentionColor_) return;
    mentionColor_ = color;
    // Without a document there is no highlighter yet; setDocument() passes the stored colours on
    // later.
    if (highlighter_) highlighter_->setColors(mentionColor_, dateColor_);
    emit colorsChanged();
}

void NotesEditorState::setDateColor(const QColor& color) {
    if (color == dateColor_) return;
    dateColor_ = color;
    if (highlighter_) highlighter_->setColors(mentionColor_, dateColor_);
    emit colorsChanged();
}

void NotesEditorState::followContacts() {
    const auto* library = MeetingNotesServices::installed().library;
    contacts_ = library ? library->contacts() : QList<storage::Contact>();
    if (highlighter_) highlighter_->setContacts(contacts_);
    searchable_.clear();
    for (const storage::Contact& contact : contacts_) {
        // The folded name has to stay first, before the aliases: search() returns the first entry
        // as the contact's name.
        QStringList folded{support::fold(contact.name)};
        for (const QString& alias : contact.aliases)
            folded << support::fold(alias);
        searchable_.append({contact, folded});
    }
    // The user's own contact comes first, then names by plain QString order, in which capitals
    // precede small letters. As the popup shows only the first few matches, this order decides who
    // appears.
    std::stable_sort(searchable_.begin(), searchable_.end(), [](const Searchable& a, const Searchable& b) {
        if (a.contact.isSelf != b.contact.isSelf) return a.contact.isSelf;
        return a.contact.name < b.contact.name;
    });
}

// The library's contact search (name or alias contains the query, ignoring case and diacritics)
// over the people the main window already holds; the database's own search when there are none.
QList<storage::Contact> NotesEditorState::search(const QString& query, QStringList& foldedNames) const {
    // The test is for the library, not for its people: a library without contacts yields no
    // matches and the database is not asked.
    if (!MeetingNotesServices::installed().library) {
        const auto& database = MeetingNotesServices::installed().database;
        QList<storage::Contact> found;
        try {
            if (database) found = database->searchContacts(query);
        } catch (const std::exception&) {
            // A failed search counts as nobody found, so typing goes on without an error.
            found.clear();
        }
        // One folded name per contact, in the same order: completion_ reads this list by the
        // contact's index.
        for (const storage::Contact& contact : found)
            foldedNames << support::fold(contact.name);
        return found;
    }
    qsizetype from = 0, to = query.size();
    // Blanks around the query are dropped but a line break is kept, so a query holding one does
    // not match like the bare word.
    while (from < to && query.at(from).isSpace() && query.at(from) != u'\n')
        ++from;
    while (to > from && query.at(to - 1).isSpace() && query.at(to - 1) != u'\n')
        --to;
    const QString folded = support::fold(query.mid(from, to - from));
    QList<storage::Contact> found;
    for (const Searchable& entry : searchable_)
        if (folded.isEmpty() || std::any_of(entry.folded.cbegin(), entry.folded.cend(),
                                            [&](const QString& name) { return name.contains(folded); })) {
            found.append(entry.contact);
            foldedNames.append(entry.folded.first());
        }
    return found;
}

void NotesEditorState::refresh(int selectionStart, int selectionEnd) {
    const QString text = plainText();
    std::optional<storage::MentionScanner::ActiveQuery> active;
    // Only a bare caret inside the text can have an active "@". Position 0 is excluded because
    // lastIndexOf() takes the resulting -1 as the last character and would search the whole text.
    if (selectionStart == selectionEnd && selectionStart > 0 && selectionStart <= text.size()) {
        // An "@" on an earlier line is never active: skip the scanner's grapheme count of the
        // stretch between, which would run over the notes on every key.
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'), selectionStart - 1);
        // On the first line this is -1, so lineStart + 1 is the start of the line in every case.
        const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), selectionStart - 1);
        if (at >= 0 && at > lineStart) active = storage::MentionScanner::activeQuery(text, selectionStart);
        // Words typed after a whole known name belong to the sentence, not to the name: no popup,
        // so Return after "@Anna Schmidt ruft an" breaks the line instead of creating a person.
        if (active && highlighter_) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), selectionStart);
            // The highlighter works on single lines, so the "@" is passed relative to the line and
            // the end it returns is shifted back. With a line starting at 20 and a name ending at
            // 13, a caret at 33 keeps the popup and one at 34 closes it.
            const QString line = text.mid(lineStart + 1, (lineEnd < 0 ? text.size() : lineEnd) - lineStart - 1);
            const auto known = highlighter_->mentionAt(line, at - lineStart - 1);
            if (known && selectionStart > lineStart + 1 + known->end()) active.reset();
        }
    }
    if (!active) {
        completion_.update(std::nullopt, QString(), {});
        return;
    }
    QList<storage::Contact> found;
    // An accepted or dismissed "@" stays closed: no search for it.
    QStringList foldedNames;
    // With no dismissal the optional is empty and differs from any position, so the search runs.
    // When it is skipped, both lists stay empty, and update() returns at its own dismissal check
    // before reading them.
    if (completion_.dismissedAt() != active->range.start) found = search(active->query, foldedNames);
    completion_.update(active->range, active->query, found, &foldedNames);
}

// Returns -2 when the popup does not want the key and the editor should handle it, -1 when the key
// is used up without moving the caret, and otherwise the new caret position.
int NotesEditorState::handleKey(int key) {
    MentionCompletion::Command command = MentionCompletion::Command::other;
    switch (key) {
    case Qt::Key_Tab: command = MentionCompletion::Command::tab; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: command = MentionCompletion::Command::newline; break;
    case Qt::Key_Down: command = MentionCompletion::Command::down; break;
    case Qt::Key_Up: command = MentionCompletion::Command::up; break;
    case Qt::Key_Escape: command = MentionCompletion::Command::cancel; break;
    default: break;
    }
    int acceptIndex = -1;
    const bool consumed = completion_.handle(command, [&](const MentionCompletion::Option& option) {
        // Only notes the index. accept() empties the option list, and the reference passed in here
        // points into that list, so it runs after handle() has returned.
        acceptIndex = int(completion_.options().indexOf(option));
    });
    if (!consumed) return -2;
    return acceptIndex >= 0 ? accept(acceptIndex) : -1;
}

int NotesEditorState::accept(int index) {
    const auto range = completion_.range();
    // The index may come from a click on a row that has gone since, so it is checked against the
    // current entries.
    if (!range || !textDocument() || index < 0 || index >= completion_.options().size()) return -1;
    const MentionCompletion::Option option = completion_.options().at(index);
    storage::Contact person;
    if (const auto* contact = std::get_if<storage::Contact>(&option)) {
        person = *contact;
    } else {
        const auto& database = MeetingNotesServices::installed().database;
        if (!database) return -1;
        storage::Contact fresh;
        fresh.id = QUuid::createUuid();
        fresh.name = std::get<MentionCompletion::Create>(option).name;
        fresh.createdAt = keltoui::uiClock().now();
        try {
            // The person is stored before the text is touched, so a failure leaves the notes
            // unchanged.
            person = database->createContact(fresh);
        } catch (const std::exception&) {
            return -1; // nothing inserted, the popup stays as it is
        }
    }
    const qsizetype at = range->start;
    // Replaces the "@" together with the typed word. In "Hi @An" the range 3, 3 becomes "@Anna "
    // and the caret lands at 9, behind the blank.
    const int caret = insert(at, range->length, QLatin1Char('@') + person.name + QLatin1Char(' '));
    if (caret < 0) return -1;
    completion_.update(std::nullopt, QString(), {});
    // Typing on after the inserted name would otherwise reopen the popup for this "@", and
    // Return would then create a person of the name and the words typed after it.
    completion_.setDismissedAt(at);
    return caret;
}

void NotesEditorState::placeCompletion(double x, double lineBottom, double width) {
    completion_.place(x, lineBottom, width);
}

int NotesEditorState::insert(qsizetype start, qsizetype length, const QString& text) {
    QTextDocument* document = textDocument();
    if (!document) return -1;
    // characterCount() includes the final paragraph separator, which is not part of the text:
    // "abc" counts 4 and gives 3.
    const qsizetype size = document->characterCount() - 1;
    if (start < 0 || start + length > size) return -1;
    QTextCursor cursor(document);
    cursor.setPosition(int(start));
    // Selects the old text so that insertText() replaces it; with length 0 nothing is selected and
    // the text is just inserted.
    cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    return int(start + text.size());
}

QVariantMap NotesEditorState::dateAt(int position) const {
    const QString text = plainText();
    for (const support::TextRange& range : storage::DateScanner::ranges(text)) {
        // The end is exclusive: a phrase at 5 of length 5 is hit from 5 to 9, not at 10.
        if (range.start <= position && position < range.end()) {
            const QString phrase = text.mid(range.start, range.length);
            const QDateTime reference = reference_.isValid() ? reference_ : keltoui::uiClock().now();
            // A phrase the parser can't resolve opens the calendar on the reference day.
            const QDateTime day = storage::DateParser::date(phrase, reference).value_or(reference);
            return {{"start", int(range.start)}, {"length", int(range.length)}, {"phrase", phrase}, {"date", day}};
        }
        // Relies on the scanner returning its ranges in rising order.
        if (range.start > position) break;
    }
    return {};
}

int NotesEditorState::pickDay(int start, int length, const QString& phrase, const QDateTime& day) {
    // The notes may have changed while the calendar was open: only the phrase itself is replaced.
    if (plainText().mid(start, length) != phrase || phrase.isEmpty()) return -1;
    return insert(start, length, storage::DateParser::written(day));
}

int NotesEditorState::insertText(int position, const QString& dropped) {
    QTextDocument* document = textDocument();
    if (dropped.isEmpty() || !document) return -1;
    // A drop of megabytes is cut to what the notes' bound leaves before it reaches the layout.
    const qsizetype room = std::max<qsizetype>(0, support::longTextLimit - (document->characterCount() - 1));
    const QString text = support::cutText(dropped, room);
    if (text.isEmpty()) return -1;
    // The position is checked in insert(), which refuses one beyond the text.
    return insert(position, 0, text);
}

QVariantList NotesEditorState::tints() const {
    QVariantList result;
    QTextDocument* document = textDocument();
    if (!document || !highlighter_) return result;
    // Reads back what the highlighter laid over the blocks, so it reports the ranges actually
    // tinted without scanning the text again.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.layout()) continue;
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            const QColor colour = range.format.background().color();
            // The kind is recognised by background colour alone; if both colours are equal, every
            // tint counts as a date.
            const QString kind = colour == highlighter_->dateColor()      ? QStringLiteral("date")
                                 : colour == highlighter_->mentionColor() ? QStringLiteral("mention")
                                                                          : QString();
            if (kind.isEmpty() || range.length <= 0) continue;
            // Format ranges count from their block: 3 in a block starting at 20 becomes 23 in the
            // document.
            result.append(QVariantMap{{"start", block.position() + range.start}, {"length", range.length}, {"kind", kind}});
        }
    }
    return result;
}

} // namespace meetingnotes
