#pragma once

#include "Sql/Value.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <type_traits>

// What a summary and the user add to a meeting beyond its transcript: tasks, dismissed tasks,
// decisions, earlier summary texts and the custom dictionary's terms. Plain values read by
// column name and written whole (absent optionals as NULL), with one exception: see
// DictionaryTerm. The records make no ids or dates of their own; callers supply them.

namespace storage {

// One task of a meeting. Table `actionItem`; rows older than `source` read as `summary`.
struct ActionItem {
    static constexpr const char* databaseTableName = "actionItem";

    // Where the task came from; stored as its case name. Any other text fails the fetch.
    enum class Source { summary, notes, manual };

    QUuid id;
    QUuid meetingId;
    std::optional<QUuid> assigneeContactId;
    QString text;
    std::optional<QDateTime> dueDate;
    bool done = false;
    Source source = Source::summary;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("assigneeContactId", self.assigneeContactId);
        column("text", self.text);
        column("dueDate", self.dueDate);
        column("done", self.done);
        column("source", self.source);
    }
    bool operator==(const ActionItem&) const = default;
};

QString toString(ActionItem::Source source);
std::optional<ActionItem::Source> fromString(const QString& text, std::type_identity<ActionItem::Source>);

// A task the user deleted, so that taking tasks from the summary again does not bring it back.
// Table `dismissedTask`; the assignee is no reference and outlives its contact.
struct DismissedTask {
    static constexpr const char* databaseTableName = "dismissedTask";

    QUuid id;
    QUuid meetingId;
    std::optional<QUuid> assigneeContactId;
    QString text;
    QDateTime dismissedAt;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("assigneeContactId", self.assigneeContactId);
        column("text", self.text);
        column("dismissedAt", self.dismissedAt);
    }
    bool operator==(const DismissedTask&) const = default;
};

// What deleting a task returns, so that the caller can undo it. Never stored.
struct DeletedTask {
    ActionItem task;                        // exactly as it was stored
    std::optional<QString> previousSummary; // absent: the summary was not changed
    // The summary as the deletion left it, present with previousSummary. Undo compares with this
    // text rather than removing the line again, which would depend on the contacts at undo time.
    std::optional<QString> summaryAfterDeletion{};
    bool operator==(const DeletedTask&) const = default;
};

// One decision taken in a meeting. Table `decision`.
struct Decision {
    static constexpr const char* databaseTableName = "decision";

    QUuid id;
    QUuid meetingId;
    std::optional<QUuid> contactId;
    QString text;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("contactId", self.contactId);
        column("text", self.text);
    }
    bool operator==(const Decision&) const = default;
};

// An earlier text of a meeting's summary, put aside when it was replaced. Table `summaryVersion`.
struct SummaryVersion {
    static constexpr const char* databaseTableName = "summaryVersion";

    QUuid id;
    QUuid meetingId;
    QString markdown;
    QDateTime createdAt;
    bool wasEdited = false; // the user had edited that text

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("markdown", self.markdown);
        column("createdAt", self.createdAt);
        column("wasEdited", self.wasEdited);
    }
    bool operator==(const SummaryVersion&) const = default;
};

// One term of the custom dictionary. Table `dictionaryTerm`.
//
// An absent `scopeId` is left out of the written columns rather than written as NULL: an
// insert stores NULL, but a plain record update keeps a scope stored earlier. Use
// AppDatabase::save(const DictionaryTerm&), which clears it, to move a term to all meetings.
struct DictionaryTerm {
    static constexpr const char* databaseTableName = "dictionaryTerm";

    QUuid id;
    QString term;
    QStringList aliases;          // other written forms that stand for the term
    std::optional<QUuid> scopeId; // an area or project; absent: all meetings

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("term", self.term);
        column("aliases", self.aliases);
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(self)>>) {
            if (self.scopeId) column("scopeId", self.scopeId);
        } else {
            column("scopeId", self.scopeId);
        }
    }
    bool operator==(const DictionaryTerm&) const = default;
};

size_t qHash(const ActionItem& item, size_t seed = 0);
size_t qHash(const DismissedTask& task, size_t seed = 0);
size_t qHash(const Decision& decision, size_t seed = 0);
size_t qHash(const SummaryVersion& version, size_t seed = 0);
size_t qHash(const DictionaryTerm& term, size_t seed = 0);

} // namespace storage
