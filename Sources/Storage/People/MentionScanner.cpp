/*
 * Finds "@" mentions in text and stores the resolved ones for a meeting. Contacts are searched in
 * a folded copy of the text, and each hit is mapped back to the original, where its surroundings
 * are checked and its characters claimed. The search for unknown names runs a pattern over the
 * text and drops what overlaps a resolved mention. The completion query does not look at contacts
 * at all, just at the text around the cursor. The database methods replace a meeting's stored
 * mentions for one target with a fresh scan.
 */
#include "Storage/People/MentionScanner.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Graphemes.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace storage::MentionScanner {

namespace {

// Letters (marks included, as the platform's letter set has them), decimal digits and "-". One
// UTF-16 unit is judged on its own, so a surrogate half is no name character.
bool isNameCharacter(QChar ch) {
    return ch.isLetter() || ch.isMark() || ch.category() == QChar::Number_DecimalDigit || ch == u'-';
}

// True for empty text as well, which keeps a contact without a name from matching a bare "@".
bool isBlankOnly(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), support::isHorizontalBlank);
}

// An unpaired surrogate comes back as its own unit value. The index must lie inside the text.
char32_t codePointAt(const QString& text, qsizetype i) {
    const QChar ch = text.at(i);
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(ch, text.at(i + 1));
    return ch.unicode();
}

// One spelling of a contact; its length in graphemes serves as the sort key.
struct Name {
    QString name;
    QUuid contactId;
    qsizetype characters;
};

} // namespace

QList<Match> matches(const QString& text, const QList<Contact>& contacts) {
    // The name and each alias become entries of their own with the same contact id. The sort is
    // stable, so between spellings of equal length the earlier contact claims the text.
    QList<Name> names;
    for (const Contact& contact : contacts) {
        QStringList spellings{contact.name};
        spellings += contact.aliases;
        for (const QString& spelling : spellings)
            if (!isBlankOnly(spelling))
                names.append({spelling, contact.id, support::graphemeCount(spelling)});
    }
    // Longest first, so that a full name claims its text before a contact whose name is its prefix.
    std::stable_sort(names.begin(), names.end(),
                     [](const Name& a, const Name& b) { return a.characters > b.characters; });

    // Folding can change the length of the text, so positions in it must go through mapRange
    // before they are used on the original.
    const support::FoldedText folded = support::foldWithOffsets(text);
    // One flag for each UTF-16 unit of the original text, set once a mention covers it.
    QList<bool> taken(text.size(), false);
    QList<Match> result;
    for (const Name& name : names) {
        // The needle has to be folded just like the text, or the two would not compare equal.
        const QString needle = support::fold(QLatin1Char('@') + name.name);
        qsizetype from = 0;
        qsizetype at;
        while ((at = folded.text.indexOf(needle, from)) >= 0) {
            const support::TextRange range = folded.mapRange(at, needle.size());
            const qsizetype end = range.end();
            // The edges of the text count as blanks. With a contact "Ann", "@Ann," is a mention,
            // while "@Anna" is not, because an "a" follows.
            const QChar before = range.start == 0 ? QChar(u' ') : text.at(range.start - 1);
            const QChar after = end >= text.size() ? QChar(u' ') : text.at(end);
            const bool free =
                std::none_of(taken.cbegin() + range.start, taken.cbegin() + end, [](bool t) { return t; });
            // A rejected occurrence claims nothing, so a shorter or later spelling can still take
            // that text.
            if (!isNameCharacter(before) && !isNameCharacter(after) && free) {
                std::fill(taken.begin() + range.start, taken.begin() + end, true);
                result.append({name.contactId, range});
            }
            // Go on behind the occurrence, measured in the original text.
            from = at + 1;
            // Several folded units can come from one original character; all that start before the
            // end of the occurrence are passed over. The step by one above guarantees progress.
            while (from < folded.text.size() && folded.offsets[from] < end)
                ++from;
        }
    }
    // Hits were collected spelling by spelling, so they still have to be put in text order.
    std::stable_sort(result.begin(), result.end(),
                     [](const Match& a, const Match& b) { return a.range.start < b.range.start; });
    return result;
}

QList<UnknownMention> unknown(const QString& text, const QList<Contact>& contacts) {
    // The lookbehind leaves out an "@" inside a word or address, such as "a@Bob". Each word needs
    // a capital and at least one more character, and a second word is taken when one blank
    // separates it.
    static const std::optional<support::Regex> pattern = support::Regex::make(
        QStringLiteral(R"((?<![\p{L}\p{N}@.])@(\p{Lu}[\p{L}'-]+(?: \p{Lu}[\p{L}'-]+)?))"));
    if (!pattern) return {};
    const QList<Match> resolved = matches(text, contacts);
    QList<UnknownMention> result;
    for (const support::Regex::Match& m : pattern->allMatches(text)) {
        const support::TextRange range = m.range();
        const bool overlaps = std::any_of(resolved.cbegin(), resolved.cend(), [&](const Match& r) {
            // Ranges are half-open, so ones that merely touch do not overlap. If "Anna" is a
            // contact, "@Anna Schmidt" is dropped as a whole: 0 to 5 overlaps 0 to 13.
            return range.start < r.range.end() && r.range.start < range.end();
        });
        if (!overlaps) result.append({m.captured(1), range});
    }
    return result;
}

std::optional<ActiveQuery> activeQuery(const QString& text, qsizetype cursor) {
    // At offset 0 nothing stands before the cursor, and the search below needs cursor - 1 to be an
    // index.
    if (cursor < 0 || cursor > text.size() || cursor == 0) return std::nullopt;
    // Starts before the cursor, so an "@" right behind it does not count.
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), cursor - 1);
    if (at < 0) return std::nullopt;

    const QString typed = text.mid(at + 1, cursor - at - 1);
    if (support::graphemeCount(typed) > 40) return std::nullopt;
    if (std::any_of(typed.cbegin(), typed.cend(), support::isNewline)) return std::nullopt;
    // Up to two blanks may be typed, enough for a name of three words; the third ends the mention.
    if (typed.startsWith(QLatin1Char(' ')) || typed.count(QLatin1Char(' ')) >= 3) return std::nullopt;

    if (at > 0) {
        // The character before the "@", judged by its first code point.
        const QList<qsizetype> bounds = support::graphemeBoundaries(text.left(at));
        // The boundaries include both ends, and the text before the "@" is not empty here, so
        // there are at least two; the last but one starts the character in front of the "@".
        const char32_t before = codePointAt(text, bounds.at(bounds.size() - 2));
        static constexpr char16_t openers[] = {u'(', u'[', u'{', u'\u201E', u'"', u'\''};
        const bool opener = std::find(std::begin(openers), std::end(openers), before) != std::end(openers);
        // Refuses an "@" glued to a word, as in an address. Any white space or one of the openers
        // may precede it.
        if (!u_isUWhiteSpace(UChar32(before)) && !opener) return std::nullopt;
    }

    // The rest of the word after the cursor: letters, numbers and "-", character by character.
    const QString rest = text.mid(cursor);
    const QList<qsizetype> bounds = support::graphemeBoundaries(rest);
    qsizetype extension = 0;
    // Goes by whole graphemes judged by their first code point, so a combining mark stays with its
    // letter. With nothing after the cursor the loop does not run.
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const char32_t first = codePointAt(rest, bounds[i]);
        const bool wordCharacter = u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC) ||
                                   u_getIntPropertyValue(UChar32(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
                                   first == U'-';
        if (!wordCharacter) break;
        extension = bounds[i + 1];
    }
    // In "Hi @Anna!" with the cursor at 6, the "@" is at 3, "An" is typed and the extension is 2:
    // the range starts at 3 with length 5, and the query is "Anna".
    return ActiveQuery{{at, cursor + extension - at}, typed + rest.left(extension)};
}

} // namespace storage::MentionScanner

namespace storage {

void AppDatabase::replaceMentions(const QUuid& meetingId, Mention::Target target, const QString& text,
                                  sql::Connection& db) {
    replaceMentions(meetingId, target, text, sql::fetchAllOf<Contact>(db), db);
}

void AppDatabase::replaceMentions(const QUuid& meetingId, Mention::Target target, const QString& text,
                                  const QList<Contact>& contacts, sql::Connection& db) {
    // Mentions of the meeting under another target stay. No transaction is opened here, so the
    // delete and the inserts belong together only if the caller's connection is already in one.
    db.execute(QStringLiteral("DELETE FROM mention WHERE meetingId = ? AND target = ?"),
               sql::args(meetingId, target));
    // Each row gets a new id, so a mention's id does not outlast a rescan even when the text is
    // unchanged.
    for (const MentionScanner::Match& match : MentionScanner::matches(text, contacts))
        sql::insert(db, Mention{.id = QUuid::createUuid(),
                                .meetingId = meetingId,
                                .contactId = match.contactId,
                                .target = target,
                                .segmentId = std::nullopt,
                                .rangeStart = match.range.start,
                                .rangeLength = match.range.length});
}

} // namespace storage
