/*
 * Keeps folded "@" spellings of the known people and uses them to pick, for one line, the few
 * worth handing to the mention scanner. Qt calls highlightBlock for a line whose text changed, and
 * a new contact list or colour calls rehighlight to redo the whole document. mentionAt goes
 * through the same filter and scanner, so its answer agrees with the tinted mentions.
 */
#include "NotesHighlighter.h"

#include "Storage/People/DateScanner.h"
#include "Storage/People/MentionScanner.h"
#include "Support/TextFolding.h"

#include <QTextCharFormat>

namespace meetingnotes {

NotesHighlighter::NotesHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document), mention_(QColor(0xc0, 0x39, 0x2b, 46)), date_(QColor(0x6b, 0x6b, 0x6b, 46)) {}

void NotesHighlighter::setContacts(const QList<storage::Contact>& contacts) {
    if (contacts == contacts_) return;
    contacts_ = contacts;
    spellings_.clear();
    for (qsizetype i = 0; i < contacts_.size(); ++i) {
        QStringList names{contacts_.at(i).name};
        names += contacts_.at(i).aliases;
        // An empty alias is skipped: its needle would be "@" alone, which every at sign matches.
        // The entry keeps the person's index into contacts_, so both lists must change together.
        for (const QString& name : names)
            if (!name.trimmed().isEmpty()) spellings_.append({support::fold(QLatin1Char('@') + name), i});
    }
    rehighlight();
}

void NotesHighlighter::setColors(const QColor& mention, const QColor& date) {
    if (mention == mention_ && date == date_) return;
    mention_ = mention;
    date_ = date;
    rehighlight();
}

QList<storage::Contact> NotesHighlighter::candidates(const QString& text) const {
    QList<storage::Contact> found;
    if (!text.contains(QLatin1Char('@')) || spellings_.isEmpty()) return found;
    // Only the people whose spelling occurs go to the scanner, which decides the mentions; a
    // line of notes holds a few of them, the library thousands.
    const QString folded = support::foldWithOffsets(text).text;
    QList<qsizetype> ats;
    for (qsizetype at = folded.indexOf(QLatin1Char('@')); at >= 0; at = folded.indexOf(QLatin1Char('@'), at + 1))
        ats.append(at);
    const QStringView line(folded);
    qsizetype last = -1;
    for (const Spelling& spelling : spellings_) {
        // A person's spellings stand next to each other, because setContacts appends them contact
        // by contact. Remembering the last index is therefore enough to add nobody twice: once
        // contact 3 matched by name, its alias entries are passed over.
        if (spelling.contact == last) continue;
        // Every needle begins with "@": compare only where the line has one.
        for (const qsizetype at : ats)
            if (line.mid(at).startsWith(spelling.needle)) {
                found.append(contacts_.at(spelling.contact));
                last = spelling.contact;
                break;
            }
    }
    return found;
}

// Only the exact start counts: for a mention that starts at 5, position 5 gives its range and 6
// gives nothing.
std::optional<support::TextRange> NotesHighlighter::mentionAt(const QString& line, qsizetype at) const {
    const QList<storage::Contact> people = candidates(line);
    if (people.isEmpty()) return std::nullopt;
    for (const auto& match : storage::MentionScanner::matches(line, people))
        if (match.range.start == at) return match.range;
    return std::nullopt;
}

void NotesHighlighter::highlightBlock(const QString& text) {
    const QList<storage::Contact> people = candidates(text);
    if (!people.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(mention_);
        for (const auto& match : storage::MentionScanner::matches(text, people))
            setFormat(int(match.range.start), int(match.range.length), format);
    }
    QTextCharFormat format;
    format.setBackground(date_);
    for (const support::TextRange& range : storage::DateScanner::ranges(text))
        setFormat(int(range.start), int(range.length), format);
}

} // namespace meetingnotes
