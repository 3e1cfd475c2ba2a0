#include "Support/LocalZone.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// The C library's local time (Qt's own) is the oracle: the one zone looked up must give the same
// local date and time, around the changes to and from summer time and at midnight.
TEST(LocalZone, GivesWhatTheCLibrarysLocalTimeGives) {
    const QByteArray saved = qgetenv("TZ");
    struct Case {
        const char* zone;
        const char* utc;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2026-03-29T00:59:59.999Z"}, {"Europe/Berlin", "2026-03-29T01:00:00Z"},
        {"Europe/Berlin", "2026-10-25T00:30:00Z"},     {"Europe/Berlin", "2026-10-25T01:30:00Z"},
        {"Europe/Berlin", "2026-12-19T22:59:59Z"},     {"Europe/Berlin", "2026-12-19T23:00:00Z"},
        {"America/New_York", "2026-11-01T05:30:00Z"},  {"America/New_York", "2026-11-01T06:30:00Z"},
        {"Australia/Lord_Howe", "2026-04-04T14:45:00Z"}, {"Asia/Kolkata", "1969-12-31T18:29:59Z"},
        {"UTC", "2026-06-30T23:59:59Z"},                {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-03-29T01:00:00Z"},
    };
    for (const Case& c : cases) {
        qputenv("TZ", c.zone);
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs);
        ASSERT_TRUE(at.isValid()) << c.utc;
        const QDateTime expected = at.toLocalTime();
        const QDateTime local = support::LocalZone().local(at);
        EXPECT_EQ(local.date(), expected.date()) << c.zone << " " << c.utc;
        EXPECT_EQ(local.time(), expected.time()) << c.zone << " " << c.utc;
        EXPECT_EQ(local.toMSecsSinceEpoch(), at.toMSecsSinceEpoch()) << c.zone << " " << c.utc;
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

} // namespace
