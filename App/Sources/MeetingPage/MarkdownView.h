#pragma once

#include "Storage/People/Contact.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

namespace app {

// The text side of the Markdown renderer: a small line-based block grammar of our own (block i
// is always the i-th non-blank source line, which the line editor relies on) and the inline
// markup of one block as plain text with styled runs. Inline syntax is read by cmark-gfm; the
// result is never handed to a rich-text engine. Pure functions without state.
struct MarkdownView {
    MarkdownView() = delete;

    struct Heading {
        QString text;
        int level = 1;
        bool operator==(const Heading&) const = default;
    };
    struct Bullet {
        QString text;
        int depth = 0; // 0 to 3
        bool operator==(const Bullet&) const = default;
    };
    struct Paragraph {
        QString text;
        bool operator==(const Paragraph&) const = default;
    };
    struct Rule {
        bool operator==(const Rule&) const = default;
    };
    using Block = std::variant<Heading, Bullet, Paragraph, Rule>;

    // How a run of marked text is drawn.
    enum class LinkStyle { none, meeting, person, newPerson };

    struct Run {
        qsizetype start = 0; // UTF-16 offsets into MarkedText::text
        qsizetype length = 0;
        bool strong = false;
        bool emphasis = false;
        bool code = false;
        LinkStyle style = LinkStyle::none;
        bool date = false;
        QString link; // empty: not clickable
        bool operator==(const Run&) const = default;
    };

    // The displayed characters of one block and their runs, covering the text without gaps.
    struct MarkedText {
        QString text;
        QList<Run> runs;
        bool operator==(const MarkedText&) const = default;
    };

    static QList<Block> blocks(const QString& markdown);
    static QStringList sourceLines(const QString& markdown);
    // The part of a source line the line editor shows; nothing for headings and rules.
    static std::optional<QString> editableText(const QString& line);
    static MarkedText marked(const QString& text, const QList<storage::Contact>& contacts, bool dateLinks);
    static QString linkMentions(const QString& text, const QList<storage::Contact>& contacts);
    static QString withoutExternalLinks(const QString& text);
    static bool isOwnLink(const QUrl& url);

    // The replacement of source line `line` after the editor finished with `draft`: indentation
    // and bullet marker as written, then the edited text; nothing when nothing is to be reported.
    static std::optional<QString> committedLine(const QString& line, const QString& draft);
    // The heading text without a leading "1. " number, as compact headings show it.
    static QString withoutLeadingNumber(const QString& text);
    // The i-th date expression of a block's displayed text; empty when there is none.
    static QString dateText(const QString& blockText, int number);

    static QString personLink(const QUuid& contactId);
    static QString newPersonLink(const QString& name);

    // Helpers shared with the summary layout.
    static QStringList splitNewlines(const QString& text);
    static QString trimmed(const QString& text); // Unicode space separators and tab
};

} // namespace app
