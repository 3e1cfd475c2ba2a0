#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

namespace storage {
class AppDatabase;
}

// A small library for the MCP tests, written through our storage records:
//   contacts: self "Marta Schulz", "Friedrich Lang", "Anna Berger" (alias "Anni", company, role,
//             e-mail), "Zoe Ohnetermin" (in no meeting)
//   area "Kunden" with project "Messe 2026", area "Intern"; tags "Büro", "Büros";
//   templates "Standard" and "Kunde"
//   planning:  "  Projektplanung Q2\n", area › project, tag Büro, template Standard, 59 min 59 s,
//              notes with a path and a line break, a summary, transcript (self, Anna, an echo),
//              two tasks and two decisions
//   untitled:  blank title, area "Intern" only, tag "Büros", no end, no summary, template Kunde
//   customer:  "Kundentermin Berger", project, template Kunde, Anna, an empty summary, a task of
//              Anna due later
//   trashed:   "Alte Besprechung" in the trash, template Standard, tag Büro, one transcript line
namespace mcpfixture {

struct Library {
    QUuid self, friedrich, anna, zoe;
    QUuid customers, internal, fair;
    QUuid office, offices;
    QUuid standard, customer;
    QUuid planning, untitled, customerMeeting, trashed;

    // The ids above as canonical upper-case texts, for the Node test.
    QJsonObject manifest() const;
};

// The moment the fixture's "days" filters count back from.
QDateTime now();

// Fills an empty, migrated library in one write.
Library fill(storage::AppDatabase& database);

} // namespace mcpfixture
