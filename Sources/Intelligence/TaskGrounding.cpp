#include "Intelligence/TaskGrounding.h"

#include "Support/Graphemes.h"
#include "Support/Regex.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QSet>
#include <algorithm>

namespace intelligence {
namespace {

using Line = storage::MeetingDocument::Line;

// The name as a whole word, with an "@" directly before it belonging to the occurrence.
support::Regex namePattern(const QString& name) {
    return *support::Regex::make(QStringLiteral("(?<![\\p{L}\\p{N}])@?") +
                                     support::Regex::escapedPattern(name) +
                                     QStringLiteral("(?![\\p{L}\\p{N}])"),
                                 support::Regex::Option::caseInsensitive);
}

QString nameKey(const QString& name) {
    return support::fold(name.toLower());
}

QStringList words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool startsWithUpperCase(const QString& text) {
    if (text.isEmpty()) return false;
    const char32_t first = QStringView(text).toUcs4().value(0);
    return QChar::isUpper(first);
}

bool isTaskHeading(const QString& lowered) {
    return lowered.contains(QLatin1String("aufgabe")) || lowered.contains(QLatin1String("action item")) ||
           lowered.contains(QLatin1String("to-do"));
}

const QSet<QString>& prepositions() {
    static const QSet<QString> words{QStringLiteral("bei"),  QStringLiteral("mit"), QStringLiteral("an"),
                                     QStringLiteral("von"),  QStringLiteral("zu"),  QStringLiteral("nach"),
                                     QStringLiteral("für"),  QStringLiteral("aus"), QStringLiteral("über"),
                                     QStringLiteral("with"), QStringLiteral("to"),  QStringLiteral("from")};
    return words;
}

QString withFirstUpper(const QString& word) {
    if (word.isEmpty()) return word;
    const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    return word.left(first).toUpper() + word.mid(first);
}

// The notes this code inserted into a line. A name that also occurs in them ("Name", "Unklar",
// "Wem") must not be found there again, or neutralising would never end.
struct Inserted {
    QList<support::TextRange> ranges;

    bool overlaps(const support::TextRange& range) const {
        return std::any_of(ranges.begin(), ranges.end(), [&](const support::TextRange& r) {
            return range.start < r.end() && r.start < range.end();
        });
    }
    // Moves the ranges along a rewrite of the line; `map` is non-decreasing.
    template <class Map> void remap(Map map) {
        for (support::TextRange& r : ranges) {
            const qsizetype start = map(r.start);
            r.length = map(r.end()) - start;
            r.start = start;
        }
    }
};

} // namespace

QStringList TaskGrounding::names(const storage::Contact& contact) {
    QStringList result{contact.name};
    result += contact.aliases;
    const QStringList parts = words(contact.name);
    if (parts.size() >= 2) result << parts.first() << parts.last();
    return result;
}

bool TaskGrounding::asksBack(const QString& text) {
    static const QList<support::Regex> questions = [] {
        const char* patterns[] = {"did you say",
                                  "do you mean",
                                  "did you mean",
                                  "who did you say",
                                  "sorry, who",
                                  "meinst du",
                                  "meinen sie",
                                  "meintest du",
                                  "hast du .{0,40}gesagt",
                                  "haben sie .{0,40}gesagt",
                                  "sagtest du",
                                  "wie war der name",
                                  "wer war das"};
        QList<support::Regex> compiled;
        for (const char* pattern : patterns)
            compiled.append(*support::Regex::make(QString::fromUtf8(pattern)));
        return compiled;
    }();
    const QString lowered = text.toLower();
    return std::any_of(questions.begin(), questions.end(),
                       [&](const support::Regex& question) { return question.matches(lowered); });
}

bool TaskGrounding::isGrounded(const QString& name, const QList<Line>& lines, const QString& material) {
    const support::Regex pattern = namePattern(name);
    if (pattern.matches(material)) return true;
    for (const Line& mention : lines) {
        if (!pattern.matches(mention.segment.text)) continue;
        const qint64 from = mention.segment.startMs;
        const bool askedBack = std::any_of(lines.begin(), lines.end(), [&](const Line& other) {
            return other.speakerName != mention.speakerName && other.segment.startMs >= from &&
                   other.segment.startMs <= from + 60000 && asksBack(other.segment.text);
        });
        if (!askedBack) return true;
    }
    return false;
}

QString TaskGrounding::neutralize(const QString& name, const QString& input) {
    const support::Regex pattern = namePattern(name);
    QString line = input;
    Inserted inserted;
    qsizetype from = 0;
    // Every pass removes an occurrence of the original text or skips one inside an inserted note,
    // so the loop ends after at most as many passes as the line has occurrences.
    while (true) {
        const std::optional<support::Regex::Match> match = pattern.firstMatch(line, from);
        if (!match) return line;
        const support::TextRange occurrence = match->range();
        if (inserted.overlaps(occurrence)) {
            from = occurrence.start + 1;
            continue;
        }
        QString before = line.left(occurrence.start);
        if (before.endsWith(QLatin1Char(' '))) before.chop(1);
        const QStringList beforeWords = words(before);
        const QString previous = beforeWords.isEmpty() ? QString() : beforeWords.last();

        if (!previous.isEmpty() && before.endsWith(previous) && prepositions().contains(previous.toLower())) {
            const qsizetype prepositionStart = before.size() - previous.size();
            qsizetype next = occurrence.end();
            while (next < line.size() && line.at(next) == QLatin1Char(' '))
                ++next;
            qsizetype restStart = next;
            while (restStart < line.size()) {
                const QChar c = line.at(restStart);
                if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') ||
                    c == QLatin1Char(';'))
                    break;
                ++restStart;
            }
            const QString front = line.left(prepositionStart);
            QString word = line.mid(next, restStart - next);
            if (front.isEmpty() || front.endsWith(QStringLiteral("– ")) ||
                front.endsWith(QStringLiteral("** ")))
                word = withFirstUpper(word);
            const QString note =
                QStringLiteral(" (") + previous.toLower() + QStringLiteral(" wem, war unklar)");
            const qsizetype wordStart = front.size(), noteStart = wordStart + word.size(),
                            newRestStart = noteStart + note.size();
            inserted.remap([&](qsizetype pos) {
                if (pos <= prepositionStart) return pos;
                if (pos < next) return wordStart;
                if (pos < restStart) return wordStart + (pos - next);
                return newRestStart + (pos - restStart);
            });
            inserted.ranges.append({noteStart, note.size()});
            line = front + word + note + line.mid(restStart);
        } else {
            static const QString unclear = QStringLiteral("(Name unklar)");
            const qsizetype delta = unclear.size() - occurrence.length;
            inserted.remap([&](qsizetype pos) {
                if (pos <= occurrence.start) return pos;
                if (pos < occurrence.end()) return occurrence.start;
                return pos + delta;
            });
            inserted.ranges.append({occurrence.start, unclear.size()});
            line = line.left(occurrence.start) + unclear + line.mid(occurrence.end());
        }
        from = 0;
    }
}

TaskGrounding::Result TaskGrounding::apply(const QString& markdown, const storage::MeetingDocument& document,
                                           const QList<storage::Contact>& contacts) {
    QSet<QString> participantKeys;
    for (const storage::Contact& participant : document.participants)
        for (const QString& name : names(participant))
            participantKeys.insert(nameKey(name));

    QSet<QString> known;
    for (const storage::Contact& contact : contacts)
        if (!contact.isSelf)
            for (const QString& name : names(contact))
                known.insert(name);
    for (const storage::Invitee& invitee : document.invitees) {
        for (const QString& word : words(invitee.name))
            known.insert(word);
        known.insert(invitee.name);
    }

    QList<QPair<qsizetype, QString>> ranked;
    for (const QString& name : known)
        if (startsWithUpperCase(name) && !participantKeys.contains(nameKey(name))) {
            const qsizetype length = support::graphemeCount(name);
            if (length >= 3) ranked.append({length, name});
        }
    if (ranked.isEmpty()) return Result{markdown, {}};
    // Longest first, so a full name goes before the words it contains; ties in a fixed order.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    QStringList materialParts{document.meeting.notes};
    for (const storage::Attachment& attachment : document.attachments)
        if (attachment.text) materialParts.append(*attachment.text);
    const QString material = materialParts.join(QLatin1Char('\n'));

    Result result;
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inTasks = false;
    for (QString& line : lines) {
        if (support::trimmedBlanks(line).startsWith(QLatin1Char('#'))) {
            inTasks = isTaskHeading(line.toLower());
            continue;
        }
        if (!inTasks) continue;
        static const QString dash = QStringLiteral(" – ");
        const qsizetype dashAt = line.indexOf(dash);
        const QString tail = dashAt < 0 ? line : line.mid(dashAt + dash.size());
        for (const auto& [length, name] : ranked) {
            if (!namePattern(name).matches(tail)) continue;
            if (isGrounded(name, document.lines, material)) continue;
            line = neutralize(name, line);
            result.removed.append(name);
        }
    }
    result.markdown = lines.join(QLatin1Char('\n'));
    return result;
}

} // namespace intelligence
