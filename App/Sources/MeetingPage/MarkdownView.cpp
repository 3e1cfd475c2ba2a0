#include "App/Sources/MeetingPage/MarkdownView.h"

#include "Storage/People/DateScanner.h"
#include "Storage/People/MentionScanner.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <cmark-gfm.h>

namespace app {

namespace {

bool isNewline(QChar c) {
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool startsWithMarker(const QString& trimmedLine) {
    return trimmedLine.startsWith(u"- ") || trimmedLine.startsWith(u"* ");
}

bool isRuleLine(const QString& trimmedLine) { return trimmedLine == u"---" || trimmedLine == u"***"; }

} // namespace

QStringList MarkdownView::splitNewlines(const QString& text) {
    QStringList pieces;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            pieces << text.mid(from, i - from);
            from = i + 1;
        }
    }
    pieces << text.mid(from);
    return pieces;
}

QString MarkdownView::trimmed(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QList<MarkdownView::Block> MarkdownView::blocks(const QString& markdown) {
    QList<Block> result;
    for (const QString& piece : splitNewlines(markdown)) {
        QString expanded = piece;
        expanded.replace(u'\t', QStringLiteral("    "));
        const QString line = trimmed(expanded);
        if (line.isEmpty()) continue;
        if (isRuleLine(line)) {
            result << Rule{};
        } else if (line.startsWith(u'#')) {
            int level = 0;
            while (level < line.size() && line[level] == u'#') ++level;
            result << Heading{trimmed(line.mid(level)), level};
        } else if (startsWithMarker(line)) {
            int spaces = 0;
            while (spaces < expanded.size() && expanded[spaces] == u' ') ++spaces;
            result << Bullet{line.mid(2), std::min(spaces / 2, 3)};
        } else {
            result << Paragraph{line};
        }
    }
    return result;
}

QStringList MarkdownView::sourceLines(const QString& markdown) {
    QStringList lines;
    for (const QString& piece : splitNewlines(markdown)) {
        if (!trimmed(piece).isEmpty()) lines << piece;
    }
    return lines;
}

std::optional<QString> MarkdownView::editableText(const QString& line) {
    const QString t = trimmed(line);
    if (t.startsWith(u'#') || isRuleLine(t)) return std::nullopt;
    if (startsWithMarker(t)) return t.mid(2);
    return t;
}

std::optional<QString> MarkdownView::committedLine(const QString& line, const QString& draft) {
    QString edited = draft.trimmed();
    edited.replace(u'\n', u' ');
    const auto current = editableText(line);
    if (!current || edited == *current || edited.isEmpty()) return std::nullopt;
    qsizetype indent = 0;
    while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t')) ++indent;
    const QString t = trimmed(line);
    const QString marker = startsWithMarker(t) ? t.left(2) : QString();
    return line.left(indent) + marker + edited;
}

QString MarkdownView::withoutLeadingNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\.\\s*"));
    QString result = text;
    return result.replace(number, QString());
}

QString MarkdownView::dateText(const QString& blockText, int number) {
    const auto ranges = storage::DateScanner::ranges(blockText);
    if (number < 0 || number >= ranges.size()) return {};
    return blockText.mid(ranges[number].start, ranges[number].length);
}

bool MarkdownView::isOwnLink(const QUrl& url) {
    return url.scheme() == u"veskara" || url.scheme() == u"veskara-date";
}

QString MarkdownView::personLink(const QUuid& contactId) {
    return QStringLiteral("veskara://person/") + contactId.toString(QUuid::WithoutBraces).toUpper();
}

QString MarkdownView::newPersonLink(const QString& name) {
    QUrl url;
    url.setScheme(QStringLiteral("veskara"));
    url.setHost(QStringLiteral("new-person"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString MarkdownView::withoutExternalLinks(const QString& text) {
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\(([^)]*)\\)"));
    static const QRegularExpression autolink(QStringLiteral("<(https?:[^>]+)>"));
    QString pass1;
    qsizetype last = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        pass1 += text.mid(last, m.capturedStart() - last);
        pass1 += m.captured(2).startsWith(u"veskara://") ? m.captured(0) : m.captured(1);
        last = m.capturedEnd();
    }
    pass1 += text.mid(last);
    return pass1.replace(autolink, QStringLiteral("\\1"));
}

QString MarkdownView::linkMentions(const QString& text, const QList<storage::Contact>& contacts) {
    struct Pair {
        support::TextRange range;
        QString link;
    };
    QList<Pair> pairs;
    for (const auto& m : storage::MentionScanner::matches(text, contacts)) pairs << Pair{m.range, personLink(m.contactId)};
    for (const auto& u : storage::MentionScanner::unknown(text, contacts)) pairs << Pair{u.range, newPersonLink(u.name)};
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.range.start > b.range.start; });
    QString result = text;
    for (const Pair& p : pairs) {
        const QString label = result.mid(p.range.start, p.range.length);
        result.replace(p.range.start, p.range.length, u'[' + label + QStringLiteral("](") + p.link + u')');
    }
    return result;
}

namespace {

// Collects the displayed text of an inline cmark tree with one attribute set per UTF-16 unit.
struct Flattener {
    QString text;
    QList<MarkdownView::Run> perUnit;

    void append(const QString& s, const MarkdownView::Run& attrs) {
        text += s;
        for (qsizetype i = 0; i < s.size(); ++i) perUnit << attrs;
    }

    void walk(cmark_node* node, MarkdownView::Run attrs) {
        for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
            const char* literal = cmark_node_get_literal(child);
            switch (cmark_node_get_type(child)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_HTML_INLINE:
                append(QString::fromUtf8(literal ? literal : ""), attrs);
                break;
            case CMARK_NODE_CODE: {
                auto code = attrs;
                code.code = true;
                append(QString::fromUtf8(literal ? literal : ""), code);
                break;
            }
            case CMARK_NODE_SOFTBREAK:
                append(QStringLiteral(" "), attrs);
                break;
            case CMARK_NODE_LINEBREAK:
                append(QStringLiteral("\n"), attrs);
                break;
            case CMARK_NODE_EMPH: {
                auto inner = attrs;
                inner.emphasis = true;
                walk(child, inner);
                break;
            }
            case CMARK_NODE_STRONG: {
                auto inner = attrs;
                inner.strong = true;
                walk(child, inner);
                break;
            }
            case CMARK_NODE_LINK: {
                auto inner = attrs;
                const char* url = cmark_node_get_url(child);
                inner.link = QString::fromUtf8(url ? url : "");
                walk(child, inner);
                break;
            }
            default:
                walk(child, attrs);
                break;
            }
        }
    }
};

// The block grammar is ours, so cmark must read the text as one paragraph whatever it starts
// with ("1. ", "> ", "---", "```"): a leading no-break space opens no block construct and, being
// Unicode white space, leaves the flanking of a first "*" or "_" as at the start of a line.
constexpr char16_t shield = u'\u00A0';

std::optional<Flattener> parseInline(const QString& text) {
    const QByteArray source = (QString(QChar(shield)) + text).toUtf8();
    cmark_node* document = cmark_parse_document(source.constData(), size_t(source.size()), CMARK_OPT_DEFAULT);
    if (!document) return std::nullopt;
    Flattener flat;
    flat.walk(document, {});
    cmark_node_free(document);
    if (!flat.text.startsWith(QChar(shield))) return std::nullopt;
    flat.text.remove(0, 1);
    flat.perUnit.removeFirst();
    return flat;
}

} // namespace

MarkdownView::MarkedText MarkdownView::marked(const QString& text, const QList<storage::Contact>& contacts,
                                              bool dateLinks) {
    const QString linked = linkMentions(withoutExternalLinks(text), contacts);
    Flattener flat;
    if (auto parsed = parseInline(linked)) {
        flat = std::move(*parsed);
    } else {
        flat.append(linked, {});
    }

    for (Run& unit : flat.perUnit) {
        if (unit.link.isEmpty()) continue;
        const QUrl url(unit.link);
        if (!isOwnLink(url)) {
            unit.link.clear();
        } else if (url.scheme() == u"veskara") {
            if (url.host() == u"meeting") unit.style = LinkStyle::meeting;
            else if (url.host() == u"new-person") unit.style = LinkStyle::newPerson;
            else unit.style = LinkStyle::person;
        }
    }

    const auto dates = storage::DateScanner::ranges(flat.text);
    for (int n = 0; n < dates.size(); ++n) {
        const auto& r = dates[n];
        if (r.start < 0 || r.end() > flat.text.size()) continue;
        for (qsizetype i = r.start; i < r.end(); ++i) {
            Run& unit = flat.perUnit[i];
            unit.date = true;
            if (dateLinks) unit.link = QStringLiteral("veskara-date://") + QString::number(n);
        }
    }

    MarkedText result{flat.text, {}};
    for (qsizetype i = 0; i < flat.perUnit.size(); ++i) {
        Run unit = flat.perUnit[i];
        if (!result.runs.isEmpty()) {
            Run& last = result.runs.last();
            Run probe = unit;
            probe.start = last.start;
            probe.length = last.length;
            if (probe == last) {
                ++last.length;
                continue;
            }
        }
        unit.start = i;
        unit.length = 1;
        result.runs << unit;
    }
    return result;
}

} // namespace app
