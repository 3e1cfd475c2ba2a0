// Citations of chat answers as links to the cited meeting and moment, and every other link of an
// answer reduced to its text.
#include "Intelligence/MeetingLink.h"
#include "AsciiNumber.h"
#include "MeetingChat.h"
#include "Storage/Reports/LocaleDates.h"
#include "Support/Regex.h"

#include <QCoreApplication>
#include <QHash>

namespace intelligence {

QString MeetingChat::links(const QString& text, const QList<Source>& sources, const Scope& scope) {
    static const auto citation = support::Regex::make(
        QStringLiteral(R"(\[(?:M(\d+))?[\s,;]*(?:(\d{1,3}):(\d{2}))?(?:[,;][^\]\[]{0,80})?\])"));
    QHash<int, QUuid> numbers;
    for (const Source& source : sources)
        numbers.insert(source.number, source.meetingId);
    const bool oneMeeting = scope.kind == Scope::Kind::meeting;

    QString result;
    qsizetype last = 0;
    for (const support::Regex::Match& match : citation->allMatches(text)) {
        const support::TextRange whole = match.range();
        const QString original = match.captured();
        result += QStringView(text).mid(last, whole.start - last);
        last = whole.end();

        const QString numberText = match.captured(1);
        const bool hasTime = !match.captured(2).isNull();
        std::optional<QUuid> target;
        if (!numberText.isNull()) {
            if (const auto number = asciiNumber(numberText); number && numbers.contains(*number))
                target = numbers.value(*number);
        } else if (oneMeeting) {
            target = scope.id;
        }
        const std::optional<int> minutes = hasTime ? asciiNumber(match.captured(2)) : std::nullopt;
        const std::optional<int> seconds = hasTime ? asciiNumber(match.captured(3)) : std::nullopt;
        if (!target || (numberText.isNull() && !hasTime) || (hasTime && (!minutes || !seconds))) {
            result += original;
            continue;
        }

        MeetingLink link{*target};
        QStringList parts;
        if (!oneMeeting) {
            for (const Source& source : sources) {
                if (source.meetingId != *target) continue;
                if (source.startedAt)
                    parts.append(
                        storage::LocaleDates::withSkeleton(*source.startedAt, QStringLiteral("ddMM")));
                break;
            }
        }
        if (hasTime) {
            // value_or: both are known here, but an optimising GCC cannot see it through the check above.
            const int m = minutes.value_or(0), s = seconds.value_or(0);
            link.timeMs = (qint64(m) * 60 + s) * 1000;
            parts.append(QString::asprintf("%d:%02d", m, s));
        }
        const QString label = parts.isEmpty() ? QCoreApplication::translate("MeetingChat", "Meeting")
                                              : parts.join(QStringLiteral(" · "));
        result += QLatin1Char('[') + label + QStringLiteral("](") + link.toString() + QLatin1Char(')');
    }
    result += QStringView(text).mid(last);
    return result;
}

QString MeetingChat::withoutForeignLinks(const QString& markdown) {
    // Inline links and images: "[text](target)" or "[text](<target> "title")".
    static const auto inline_ = support::Regex::make(QStringLiteral(
        R"((!?)\[((?:[^\[\]\\\n]|\\.){0,1000})\]\([ \t]*(<[^<>\n]*>|[^\s()]*)(?:[ \t]+(?:"[^"\n]*"|'[^'\n]*'))?[ \t]*\))"));
    // Autolinks: "<scheme:...>" and "<name@host>".
    static const auto autolink = support::Regex::make(QStringLiteral(
        R"(<([A-Za-z][A-Za-z0-9+.\-]{1,31}:[^\s<>]*|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~\-]+@[A-Za-z0-9.\-]+)>)"));
    // Link reference definitions, which would turn "[text][name]" into links: the whole line goes.
    static const auto definition =
        support::Regex::make(QStringLiteral(R"(^ {0,3}\[[^\]\n]{1,999}\]:[^\n]*(?:\n|$))"),
                             support::Regex::Option::anchorsMatchLines);
    // What a Markdown reader could still turn into a link or a loaded resource: raw HTML, bare web
    // addresses and mail addresses (GitHub's autolinks), and the "](" or "]:" of any link the
    // patterns above did not take. Each loses its meaning through a character reference, which
    // shows the same character and never makes structure.
    static const std::pair<support::Regex, QString> neutral[] = {
        {*support::Regex::make(QStringLiteral(R"(<(?=[A-Za-z/!?]))")), QStringLiteral("&lt;")},
        {*support::Regex::make(QStringLiteral(R"((?<=[A-Za-z0-9]):(?=//))")), QStringLiteral("&#58;")},
        {*support::Regex::make(QStringLiteral(R"((?<![A-Za-z0-9])(www)\.)"),
                               support::Regex::Option::caseInsensitive),
         QStringLiteral("$1&#46;")},
        {*support::Regex::make(QStringLiteral(R"((?<=[A-Za-z0-9._+\-])@(?=[A-Za-z0-9]))")),
         QStringLiteral("&#64;")},
        {*support::Regex::make(QStringLiteral(R"(\](?=[(:]))")), QStringLiteral("&#93;")},
    };
    // Kept meeting links stand in the text as these marks while the rest is neutralised.
    const QChar open(0xE000), close(0xE001);

    QString text = markdown;
    text.remove(open).remove(close);
    QStringList kept;
    QString result;
    qsizetype last = 0;
    for (const support::Regex::Match& match : inline_->allMatches(text)) {
        const support::TextRange whole = match.range();
        result += QStringView(text).mid(last, whole.start - last);
        last = whole.end();
        QString target = match.captured(3);
        if (target.startsWith(QLatin1Char('<'))) target = target.mid(1, target.size() - 2);
        const bool image = !match.captured(1).isEmpty();
        if (!image && MeetingLink::parse(target)) {
            result += QLatin1Char('[') + match.captured(2) + QLatin1Char(']') + open +
                      QString::number(kept.size()) + close;
            kept.append(QLatin1Char('(') + target + QLatin1Char(')'));
        } else {
            result += match.captured(2);
        }
    }
    result += QStringView(text).mid(last);
    result = autolink->replaceAll(result, QStringLiteral("$1"));
    result = definition->replaceAll(result, QString());
    for (const auto& [pattern, replacement] : neutral)
        result = pattern.replaceAll(result, replacement);

    QString restored;
    last = 0;
    for (qsizetype at = result.indexOf(open); at >= 0; at = result.indexOf(open, last)) {
        const qsizetype end = result.indexOf(close, at);
        restored += QStringView(result).mid(last, at - last);
        restored += kept.at(result.mid(at + 1, end - at - 1).toInt());
        last = end + 1;
    }
    restored += QStringView(result).mid(last);
    return restored;
}

} // namespace intelligence
