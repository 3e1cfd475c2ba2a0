#pragma once

#include "Storage/Meetings/SummaryItems.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace intelligence {

// Reads the tasks and decisions of a summary's Markdown without any AI: task and decision sections
// are found by words in their headings, item lines by the formats the summary prompt asks for
// ("**Person** – task – 05.11.", "decision (Person)"). Nothing fails: a line that fits no format
// gives an item without person or date, or no item. Pure; any thread.
struct SummaryExtractor {
    SummaryExtractor() = delete;

    enum class Section { tasks, decisions };

    // The most items of each kind taken from one summary, and the longest item line: an answer
    // must not fill the library or slow the filing with what nobody reads.
    static constexpr qsizetype maxItems = 500;
    static constexpr qsizetype maxItemLength = 1000;

    // The kind of a heading line (trimmed, number signs included): tasks for "aufgabe",
    // "action item" or "to-do" in the lower-cased line, else decisions for "entscheidung",
    // "vereinbarung" or "decision"; else none.
    static std::optional<Section> section(const QString& heading);

    // The items of every task and decision section, in text order, at most `maxItems` of each kind,
    // each line cut at `maxItemLength` characters and without bidirectional controls. `meetingStart` gives the year of
    // dates written without one; `timeZone` is where written dates are read (noon that day).
    static storage::SummaryItems extract(const QString& markdown, const QDateTime& meetingStart,
                                         const QTimeZone& timeZone);

    // Whether a line says "nothing here": after removing spaces, full stops, „ “ " and stars from
    // both ends and lower-casing, it is "keine" or "none".
    static bool isEmptyMarker(const QString& text);

    // One task line (bullet already removed). Always a task; optional only for its callers' sake.
    static std::optional<storage::SummaryItems::Task> task(const QString& text, const QDateTime& meetingStart,
                                                           const QTimeZone& timeZone);

    // The first "d.m." or "d.m.yy(yy)" anywhere in the text as noon of that day in `timeZone`, in UTC;
    // a date without year more than 60 days before `meetingStart` moves a year on. None when there is
    // no such date or it is out of range.
    static std::optional<QDateTime> dueDate(const QString& text, const QDateTime& meetingStart,
                                            const QTimeZone& timeZone);

    // One decision line: a closing "(Person)" of at most three words, or one with "@", names the
    // person and is cut from the text.
    static storage::SummaryItems::Decision decision(const QString& text);
};

} // namespace intelligence
