// The material of the meeting chat: search words, one meeting as a block, and the budgeted
// selection of meetings of a multi-meeting scope.
#include "Intelligence/SummaryPrompt.h"
#include "MeetingChat.h"
#include "Storage/Reports/LocaleDates.h"
#include "Support/Graphemes.h"
#include "Support/Lines.h"
#include "Support/TextFolding.h"

#include <QLocale>
#include <QSet>
#include <QStringView>
#include <algorithm>

namespace intelligence {

using storage::MeetingDocument;

namespace {

const QSet<QString>& stopWords() {
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "was",      "wer",        "wie",   "wann",    "wo",      "warum",    "welche",     "welcher",
            "welches",  "haben",      "hat",   "habe",    "wurde",   "wurden",   "werden",     "wird",
            "ist",      "sind",       "war",   "waren",   "der",     "die",      "das",        "den",
            "dem",      "des",        "ein",   "eine",    "einen",   "und",      "oder",       "mit",
            "von",      "für",        "über",  "zum",     "zur",     "bei",      "auf",        "aus",
            "nach",     "vor",        "im",    "in",      "an",      "letzte",   "letzten",    "letzter",
            "woche",    "monat",      "heute", "gestern", "meeting", "meetings", "besprochen", "gesagt",
            "zugesagt", "vereinbart", "alle",  "allen",   "mir",     "mich",     "ich",        "wir",
            "uns",      "es",         "noch",  "schon",   "what",    "who",      "when",       "where",
            "which",    "did",        "does",  "the",     "and",     "with",     "about",      "last",
            "week"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromUtf8(word));
        return set;
    }();
    return words;
}

bool isAlphanumeric(char32_t codePoint) {
    if (QChar::isLetterOrNumber(codePoint)) return true;
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// At most the first `count` UTF-16 units of the text (what is sent), cut as support::prefixWithin.
QString firstCharacters(const QString& text, qsizetype count) {
    return text.left(support::prefixWithin(text, count));
}

QString oneLine(const QString& text) {
    return support::splitLines(text).join(QLatin1Char(' '));
}

QString heading(const storage::Meeting& meeting) {
    const QString title = meeting.title.trimmed();
    const QString date = storage::LocaleDates::withSkeleton(meeting.startedAt, QStringLiteral("EEEdMMMyHHmm"),
                                                            QLocale(QStringLiteral("de_DE")));
    return (title.isEmpty() ? QStringLiteral("Meeting") : title) + QStringLiteral(" (") + date +
           QLatin1Char(')');
}

QString entry(const MeetingDocument::Line& line) {
    const qint64 startMs = line.segment.startMs;
    return QString::asprintf("[%02lld:%02lld] ", startMs / 60000, (startMs / 1000) % 60) + line.speakerName +
           QStringLiteral(": ") + oneLine(line.segment.text) + QLatin1Char('\n');
}

} // namespace

QStringList MeetingChat::keywords(const QString& question) {
    QStringList words;
    QString piece;
    const auto finish = [&] {
        if (support::graphemeCount(piece) >= shortestWord && !stopWords().contains(piece))
            words.append(piece);
        piece.clear();
    };
    const QString lower = question.toLower();
    for (const char32_t codePoint : lower.toUcs4()) {
        if (isAlphanumeric(codePoint))
            piece += QString::fromUcs4(&codePoint, 1);
        else
            finish();
    }
    finish();
    return words;
}

QList<MeetingDocument::Line> MeetingChat::keywordLines(const MeetingDocument& document,
                                                       const QStringList& words) {
    QStringList folded;
    for (const QString& word : words)
        folded.append(support::fold(word));
    const qsizetype count = document.lines.size();
    QList<bool> taken(count, false);
    for (qsizetype i = 0; i < count; ++i) {
        const QString text = support::fold(document.lines.at(i).segment.text);
        const bool match = std::any_of(folded.begin(), folded.end(),
                                       [&](const QString& word) { return text.contains(word); });
        if (!match) continue;
        for (qsizetype k = std::max<qsizetype>(0, i - 1); k <= std::min(count - 1, i + 1); ++k)
            taken[k] = true;
    }
    QList<MeetingDocument::Line> lines;
    for (qsizetype i = 0; i < count; ++i) {
        if (taken.at(i)) lines.append(document.lines.at(i));
    }
    return lines;
}

QString MeetingChat::render(const MeetingDocument& document, std::optional<int> number,
                            const QList<MeetingDocument::Line>& transcript, qsizetype budget) {
    const storage::Meeting& meeting = document.meeting;
    QString block = number ? QStringLiteral("## M%1: ").arg(*number) + heading(meeting) + QLatin1Char('\n')
                           : QStringLiteral("## ") + heading(meeting) + QLatin1Char('\n');
    if (document.project) block += QStringLiteral("Projekt: ") + document.project->name + QLatin1Char('\n');
    const QStringList participants = SummaryPrompt::participantNames(document);
    if (!participants.isEmpty())
        block +=
            QStringLiteral("Teilnehmende: ") + participants.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (const QString notes = meeting.notes.trimmed(); !notes.isEmpty())
        block += QStringLiteral("### Notizen\n") + notes + QLatin1Char('\n');
    if (meeting.summaryMarkdown) {
        if (const QString summary = meeting.summaryMarkdown->trimmed(); !summary.isEmpty())
            block += QStringLiteral("### Zusammenfassung\n") + summary + QLatin1Char('\n');
    }
    for (const storage::Attachment& attachment : document.attachments) {
        if (!attachment.text || attachment.text->isEmpty()) continue;
        block += QStringLiteral("### Unterlage ") + attachment.fileName + QLatin1Char('\n') +
                 firstCharacters(*attachment.text, documentCharacters) + QLatin1Char('\n');
    }
    if (!transcript.isEmpty()) {
        block += QStringLiteral("### Transkript\n");
        // Every entry starts with "[" and the block ends with a line break, so lengths add up.
        qsizetype length = block.size();
        for (const MeetingDocument::Line& line : transcript) {
            const QString text = entry(line);
            const qsizetype entryLength = text.size();
            if (length + entryLength > budget) {
                block += QStringLiteral("…\n");
                break;
            }
            block += text;
            length += entryLength;
        }
    }
    return firstCharacters(block, std::max<qsizetype>(budget, 0));
}

MeetingChat::Material MeetingChat::library(const QString& question, storage::AppDatabase& database,
                                           const QDateTime& now, const std::optional<QSet<QUuid>>& only) {
    const QStringList words = keywords(question);
    const QList<QUuid> allHits =
        words.isEmpty() ? QList<QUuid>() : database.searchMeetings(words, searchLimit);
    const QSet<QUuid> hitSet(allHits.begin(), allHits.end());
    QList<QUuid> hits;
    for (const QUuid& id : allHits) {
        if (!only || only->contains(id)) hits.append(id);
    }

    QList<QUuid> recent;
    const qsizetype recentCount = only ? recentForScope : recentForLibrary;
    for (const storage::MeetingListItem& item : database.meetingList()) {
        if (recent.size() == recentCount) break;
        if (item.meeting->startedAt > now) continue;
        if (only && !only->contains(item.id())) continue;
        recent.append(item.id());
    }

    QList<QUuid> candidates;
    QSet<QUuid> seen;
    for (const QUuid& id : hits.mid(0, searchHitsTaken) + recent) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        candidates.append(id);
    }

    Material material;
    qsizetype remaining = materialBudget;
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        if (remaining <= budgetFloor) break;
        const QUuid& id = candidates.at(index);
        const std::optional<MeetingDocument> document = database.meetingDocument(id);
        if (!document) continue;
        const int number = int(index + 1);
        QList<MeetingDocument::Line> lines;
        if (only)
            lines = document->lines;
        else if (hitSet.contains(id))
            lines = keywordLines(*document, words);
        const QString text = render(*document, number, lines, std::min(remaining, meetingBudget));
        material.text += text + QLatin1Char('\n');
        remaining -= text.size();
        material.sources.append(Source{number, id, document->meeting.startedAt});
    }
    if (material.text.isEmpty()) material.text = QStringLiteral("Keine Meetings.");
    return material;
}

} // namespace intelligence
