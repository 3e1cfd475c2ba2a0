/*
 * Decides whether an entry of the shared file may enter the library, and words the reports for
 * those that may not. The two checks stop at the first rule broken and return its reason, which
 * the caller passes on to the matching report. Outside text is shortened and put on one line
 * before it enters a message.
 */
#include "Storage/Dictionary/PulledEntries.h"

#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QSet>

namespace storage::PulledEntries {

namespace {

// Counted in UTF-16 units; 200 passes, 201 is refused.
constexpr qsizetype longestText = 200;
constexpr qsizetype mostAliases = 200;

QString tr(const char* text) { return QCoreApplication::translate("storage", text); }

bool hasControl(const QString& text) {
    for (const QChar ch : text) {
        // Tab and newline fall under Other_Control; U+2028 and U+2029 have categories of their own
        // and need naming.
        const auto category = ch.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

// A short, single-line form of outside text for a message.
QString quoted(const QString& text) {
    QString line = text;
    for (QChar& ch : line)
        if (hasControl(QString(ch))) ch = u' ';
    line = line.simplified();
    return line.size() > 40 ? line.left(40) + QStringLiteral("…") : line;
}

} // namespace

std::optional<QString> termProblem(const QString& term, const QStringList& aliases) {
    const QString right = term.trimmed();
    if (right.isEmpty()) return tr("der Begriff ist leer");
    // Tests the untrimmed text: a line break after the term vanishes in trimmed() but is refused
    // here.
    if (hasControl(term)) return tr("der Begriff enthält Steuerzeichen");
    if (term.size() > longestText) return tr("der Begriff ist zu lang");
    if (aliases.size() > mostAliases) return tr("er hat zu viele falsche Schreibweisen");
    QSet<QString> seen;
    for (const QString& alias : aliases) {
        const QString wrong = alias.trimmed();
        if (wrong.isEmpty()) return tr("eine falsche Schreibweise ist leer");
        if (hasControl(alias)) return tr("eine falsche Schreibweise enthält Steuerzeichen");
        if (alias.size() > longestText) return tr("eine falsche Schreibweise ist zu lang");
        if (wrong.compare(right, Qt::CaseInsensitive) == 0) return tr("eine falsche Schreibweise gleicht dem Begriff");
        // Trimmed and case-folded, so "Foo " and "foo" count as the same spelling.
        const QString key = wrong.toCaseFolded();
        if (seen.contains(key)) return tr("eine falsche Schreibweise steht doppelt");
        seen.insert(key);
    }
    return std::nullopt;
}

std::optional<QString> fillerProblem(const QString& word) {
    const QString trimmed = support::trimmedSpacesAndTabs(word);
    if (trimmed.trimmed().isEmpty()) return tr("das Füllwort ist leer");
    if (hasControl(word)) return tr("das Füllwort enthält Steuerzeichen");
    if (word.size() > longestText) return tr("das Füllwort ist zu lang");
    return std::nullopt;
}

QString refusedTerm(const QString& term, const QString& reason) {
    // Both values go in with one arg() call, so a "%2" inside the outside text is not replaced.
    return tr("Eintrag „%1“ aus dem gemeinsamen Wörterbuch übergangen: %2.").arg(quoted(term), reason);
}

QString refusedFiller(const QString& word, const QString& reason) {
    return tr("Füllwort „%1“ aus dem gemeinsamen Wörterbuch übergangen: %2.").arg(quoted(word), reason);
}

QString unreadableRow(const QString& table, qint64 rowid) {
    // The number goes in first; it cannot contain a placeholder for the second arg() to fill.
    return tr("Zeile %1 der Tabelle „%2“ im gemeinsamen Wörterbuch ist unlesbar; bis sie berichtigt ist, "
              "wird nicht abgeglichen.")
        .arg(rowid)
        .arg(quoted(table));
}

} // namespace storage::PulledEntries
