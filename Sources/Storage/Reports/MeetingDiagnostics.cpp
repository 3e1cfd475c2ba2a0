/*
 * Stores and loads the diagnostics row of a meeting and maps its two source enums to their stored
 * texts. One table per enum serves both directions, so writing and reading cannot drift apart.
 * Updates are a read, a change by the caller's function and a save, all inside one write.
 */
#include "Storage/Reports/MeetingDiagnostics.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <array>
#include <utility>

namespace storage {

namespace {

using Start = MeetingDiagnostics::StartSource;
using End = MeetingDiagnostics::EndSource;

// A new enum value needs an entry here and a larger array size. Without the entry it is written as
// a null string and its text is not recognised on reading.
constexpr std::array<std::pair<Start, const char*>, 5> startTexts{{{Start::automatic, "automatic"},
                                                                   {Start::hint, "hint"},
                                                                   {Start::switched, "switched"},
                                                                   {Start::manual, "manual"},
                                                                   {Start::resumed, "resumed"}}};
constexpr std::array<std::pair<End, const char*>, 3> endTexts{
    {{End::detected, "detected"}, {End::switched, "switched"}, {End::manual, "manual"}}};

template <class E, std::size_t N>
QString textOf(E value, const std::array<std::pair<E, const char*>, N>& table) {
    for (const auto& [v, text] : table)
        if (v == value) return QString::fromLatin1(text);
    return {};
}

// Searches the same table by text, exactly and case-sensitively; no match gives no value.
template <class E, std::size_t N>
std::optional<E> valueOf(const QString& text, const std::array<std::pair<E, const char*>, N>& table) {
    for (const auto& [v, t] : table)
        if (text == QLatin1String(t)) return v;
    return std::nullopt;
}

} // namespace

QString toString(Start source) {
    return textOf(source, startTexts);
}
std::optional<Start> fromString(const QString& text, std::type_identity<Start>) {
    return valueOf(text, startTexts);
}
QString toString(End source) {
    return textOf(source, endTexts);
}
std::optional<End> fromString(const QString& text, std::type_identity<End>) {
    return valueOf(text, endTexts);
}

std::optional<MeetingDiagnostics> AppDatabase::diagnostics(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) { return diagnostics(meetingId, db); });
}

// Takes the caller's connection, so it can run inside a read or write already in progress, as
// `updateDiagnostics` and the quality measurement do.
std::optional<MeetingDiagnostics> AppDatabase::diagnostics(const QUuid& meetingId, sql::Connection& db) {
    return sql::fetchOne<MeetingDiagnostics>(
        db, QStringLiteral("SELECT * FROM meetingDiagnostics WHERE meetingId = ?"), sql::args(meetingId));
}

void AppDatabase::updateDiagnostics(const QUuid& meetingId,
                                    const std::function<void(MeetingDiagnostics&)>& change) {
    writer().write([&](sql::Connection& db) {
        // Nothing is stored for an unknown meeting, and `change` is not called then.
        if (!db.exists(QStringLiteral("SELECT 1 FROM meeting WHERE id = ?"), sql::args(meetingId))) return;
        // The first update starts from a record with default values and just the key set.
        MeetingDiagnostics record = diagnostics(meetingId, db).value_or(MeetingDiagnostics(meetingId));
        // `change` runs inside the write and sees the stored values, so it can add to a counter.
        // It should leave `meetingId` alone, because the record is saved under that key.
        change(record);
        sql::save(db, record);
    });
}

} // namespace storage
