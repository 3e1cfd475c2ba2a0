#pragma once

#include "LibraryFixtures.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Reports/MeetingExport.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <ctime>
#include <gtest/gtest.h>

namespace fixtures {

inline QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Local time is Berlin and the user defaults live in a private folder, so dates and the footer
// switch are the same on every machine.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        setFooter(false);
    }
    static void setFooter(bool on) {
        QSettings settings;
        settings.setValue(storage::MeetingExport::footerKey, on);
        settings.sync();
    }

    testsupport::TempDir settingsDir;
};

inline storage::Contact person(int n, const char* name, std::optional<QString> email = std::nullopt,
                               bool self = false) {
    return storage::Contact{
        .id = id(n), .name = QString::fromUtf8(name), .email = std::move(email), .isSelf = self};
}

inline storage::Tag tag(const char* name) {
    storage::Tag t{};
    t.name = QString::fromUtf8(name);
    return t;
}

inline storage::MeetingDocument::Line line(qint64 startMs, const char* speaker, const char* text) {
    storage::Segment segment{.id = QUuid::createUuid(),
                             .meetingId = id(7),
                             .trackKind = QStringLiteral("system"),
                             .startMs = startMs,
                             .endMs = startMs + 1000,
                             .text = QString::fromUtf8(text)};
    return storage::MeetingDocument::Line(segment, QString::fromUtf8(speaker), false);
}

// A finished meeting on Friday 14 March 2025, 09:05–10:35:30 in Berlin, with everything filled.
inline storage::MeetingDocument sampleDocument() {
    storage::MeetingDocument d;
    d.meeting = storage::Meeting{
        .id = id(7),
        .title = QStringLiteral("  Planung Q1  "),
        .startedAt = at(2025, 3, 14, 8, 5),
        .endedAt = at(2025, 3, 14, 9, 35, 30),
        .status = storage::Meeting::Status::finished,
        .notes = QStringLiteral("\nSiehe [Plan](https://plan.de) und <https://x.de>\n"),
        .summaryMarkdown = QStringLiteral("## Kurzfassung\n- Mit [Anna](veskara://person/2) besprochen, "
                                          "<mailto:anna@firma.de>\n"),
    };
    d.area.emplace();
    d.area->name = QStringLiteral("Arbeit");
    d.project.emplace();
    d.project->name = QStringLiteral("Messe");
    d.tags = {tag("Kunde"), tag("Intern")};
    d.participants = {person(2, "Anna Berg", QStringLiteral("anna@firma.de")), person(3, "Ben")};
    d.lines = {line(5000, "Anna Berg", "Hallo zusammen\nwir fangen an"), line(3723456, "Ben", "Gut.")};
    d.attachments = {
        storage::Attachment{.id = id(30), .meetingId = id(7), .fileName = QStringLiteral("Agenda.pdf")}};
    return d;
}

// Runs a Python snippet with `input` on standard input and returns its standard output.
inline QByteArray python(const char* script, const QByteArray& input) {
    return testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(script)}, input)
        .out;
}

} // namespace fixtures
