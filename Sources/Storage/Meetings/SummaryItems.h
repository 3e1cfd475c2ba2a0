#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <optional>

namespace storage {

// The tasks and decisions the meeting intelligence extracts from a summary, in summary order, each
// with its person as the summary names it (possibly still with "@" or "*" marks). Stored by
// replacing a meeting's summary tasks and decisions; the names are resolved with
// AppDatabase::resolve.
struct SummaryItems {
    struct Task {
        std::optional<QString> person;
        QString text;
        std::optional<QDateTime> dueDate;
        friend bool operator==(const Task&, const Task&) = default;
    };
    struct Decision {
        QString text;
        std::optional<QString> person;
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    QList<Task> tasks;
    QList<Decision> decisions;
    friend bool operator==(const SummaryItems&, const SummaryItems&) = default;

    // What makes two tasks the same when summary items are replaced: the text trimmed of spaces
    // and tabs and folded for case and diacritics, "|", the assignee's id in upper case (or
    // nothing). Pure.
    static QString taskKey(const QString& text, const std::optional<QUuid>& assignee);

    // The assignee's id in upper case, "|", the due date's day number in `zone`: equal exactly for
    // equal calendar days there. Pure.
    static QString dueDayKey(const QUuid& assignee, const QDateTime& dueDate,
                             const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace storage
