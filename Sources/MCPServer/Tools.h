#pragma once

#include "MCPScope.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace storage {
class AppDatabase;
struct Meeting;
struct MeetingDocument;
struct MeetingListItem;
} // namespace storage

namespace mcpserver {

// The six read-only tools the server offers: list and search meetings, read one meeting or its
// transcript, list tasks and contacts. Built anew for every tool call; holds nothing between
// calls. Each database operation is one read transaction of its own; nothing is written. With a
// scope only the meetings it allows are shown (and a meeting in the trash is not looked up).
// Runs on the caller's thread.
class Tools {
public:
    Tools(storage::AppDatabase& database, QDateTime now, std::optional<MCPScope> scope)
        : database_(database), now_(std::move(now)), scope_(std::move(scope)) {}

    // The six tool descriptions, in their fixed order, for "tools/list".
    static const QJsonArray& definitions();

    // Runs the tool named `name` (exact, case-sensitive) and returns its value as pretty JSON
    // text. Throws ToolError (unknown tool, missing parameter, meeting not found) or the
    // database's error; nothing partial is returned.
    QByteArray call(const QString& name, const QJsonObject& arguments) const;

    // Argument readers, as every tool reads them. A whole number as is, a fraction cut toward
    // zero, a text of decimal digits with at most one sign; anything else (also a number outside
    // the 64-bit range) is absent.
    static std::optional<qint64> integer(const QJsonObject& arguments, const QString& key);
    // Only a JSON string, trimmed of white space and line breaks; blank is absent; at most its
    // first 200 user-perceived characters.
    static std::optional<QString> string(const QJsonObject& arguments, const QString& key);

private:
    // As pretty JSON text, as call() returns it.
    QByteArray listMeetings(const QJsonObject& arguments) const;
    QByteArray searchMeetings(const QJsonObject& arguments) const;
    QJsonObject getMeeting(const QJsonObject& arguments) const;
    QJsonObject getTranscript(const QJsonObject& arguments) const;
    QJsonArray listTasks(const QJsonObject& arguments) const;
    QJsonArray listContacts() const;

    storage::MeetingDocument document(const QJsonObject& arguments) const;
    // The list items of the meetings among `ids` that are outside the trash and visible, in the
    // order of `ids`, at most `maximum`. Their meetings hold only id, title, start, end, project,
    // area, template and an empty summary for one there is.
    QList<storage::MeetingListItem> listItems(const QList<QUuid>& ids, qsizetype maximum) const;
    static QJsonObject meta(const storage::Meeting& meeting, const std::optional<QString>& project,
                            const std::optional<QString>& area, const QStringList& tags);
    // The summaries of `items` as pretty JSON text: each one's meta() with its participants and
    // whether it has a summary.
    QByteArray summaries(const QList<storage::MeetingListItem>& items) const;
    // Per item the names of its meeting's participants, as and in the order its document lists
    // them.
    QList<QStringList> participantNames(const QList<storage::MeetingListItem>& items) const;
    bool visible(const storage::Meeting& meeting) const;
    // The ids of the visible meetings outside the trash, newest first; with `days` only those of
    // the last `days` days.
    QList<QUuid> visibleIds(std::optional<qint64> days) const;
    // Whether a meeting that started at `startedAt` lies within the last `days` days.
    bool within(const QDateTime& startedAt, qint64 days) const;

    storage::AppDatabase& database_;
    QDateTime now_;
    std::optional<MCPScope> scope_;
};

} // namespace mcpserver
