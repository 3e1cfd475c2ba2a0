/*
 * Converts a task's source to its stored text and back, and supplies the hashes of the record
 * types declared in the header.
 */
#include "Storage/People/TaskRecords.h"

#include "Storage/Database/RecordHash.h"

namespace storage {

QString toString(ActionItem::Source source) {
    switch (source) {
    case ActionItem::Source::summary:
        return QStringLiteral("summary");
    case ActionItem::Source::notes:
        return QStringLiteral("notes");
    case ActionItem::Source::manual:
        // Leaves the switch for the last return, so a value outside the enumerators is also
        // written as "manual".
        break;
    }
    return QStringLiteral("manual");
}

// The unused second parameter only selects the overload by type. The comparison is exact, so
// "Summary" gives nothing.
std::optional<ActionItem::Source> fromString(const QString& text, std::type_identity<ActionItem::Source>) {
    if (text == QLatin1String("summary")) return ActionItem::Source::summary;
    if (text == QLatin1String("notes")) return ActionItem::Source::notes;
    if (text == QLatin1String("manual")) return ActionItem::Source::manual;
    return std::nullopt;
}

size_t qHash(const ActionItem& item, size_t seed) {
    return hashRecord(item, seed);
}

size_t qHash(const DismissedTask& task, size_t seed) {
    return hashRecord(task, seed);
}

size_t qHash(const Decision& decision, size_t seed) {
    return hashRecord(decision, seed);
}

size_t qHash(const SummaryVersion& version, size_t seed) {
    return hashRecord(version, seed);
}

// A field added to the record enters this hash only when it is listed here.
size_t qHash(const DictionaryTerm& term, size_t seed) {
    // Not through its columns: those leave an absent scope out, and absent must still hash apart.
    return qHashMulti(seed, term.id, term.term, term.aliases, detail::hashField(term.scopeId));
}

} // namespace storage
