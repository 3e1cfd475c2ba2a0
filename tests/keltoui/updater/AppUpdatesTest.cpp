/*
 * Checks the parts of the updater that only turn input into values: status JSON into a release, a
 * base address into the service's addresses, names into banner text and appcast XML into a list of
 * items. Failure is reported in two ways. Status::decode throws a DecodingError that can name the
 * offending key, whereas Appcast::parse returns an empty optional for an unusable document and
 * leaves out single items it cannot use. A status without a release is not a failure, and the
 * tests keep the two apart.
 */
#include "KeltoUI/Updater/AppUpdates.h"

#include "KeltoUI/Updater/Appcast.h"
#include "TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using keltoui::AppcastItem;
using keltoui::AppUpdates::DecodingError;
using keltoui::AppUpdates::Release;
using keltoui::AppUpdates::Status;
namespace Appcast = keltoui::Appcast;
namespace AppUpdates = keltoui::AppUpdates;

namespace {

// The additional key "other" is part of each document built here, so these rows also show that
// unknown keys are ignored.
QByteArray withLatest(const QByteArray& release) {
    return "{\"other\": 1, \"latest\": " + release + "}";
}

} // namespace

TEST(AppUpdatesTest, StatusDocuments) {
    // A date without a time means midnight UTC. Rows with a time are written as offsets from it:
    // 09:30 at +01:00 is 08:30 UTC, hence 8 * 3600 + 1800 seconds.
    const QDateTime march1 = QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc());
    struct Case {
        QByteArray json;
        std::optional<Release> latest; // expected when decoding succeeds
        bool fails = false;
        // Left empty, this and the description are not compared, and the row only demands that
        // decoding throws.
        QString failingKey = {};
        QString description = {};
    };
    // A build may be a JSON integer or a string with an optional sign, but without spaces, dots or
    // a fraction. The version has to be a string. A date may stand alone or carry a time with a
    // zone, but no fractional seconds, and it must exist in the calendar: 30 February is refused.
    // A null "latest" is treated like a missing one.
    const Case cases[] = {
        {"{}", std::nullopt},
        {"{\"latest\": null}", std::nullopt},
        {withLatest(R"({"version": "2.4", "build": 240, "date": "2025-03-01", "x": [1]})"),
         Release{"2.4", 240, march1}},
        {withLatest(R"({"version": "2.4", "build": "240", "date": "2025-03-01"})"),
         Release{"2.4", 240, march1}},
        {withLatest(R"({"version": "2.4", "build": "+240", "date": "2025-03-01"})"),
         Release{"2.4", 240, march1}},
        {withLatest(R"({"version": "2.4", "build": "-3", "date": "2025-03-01"})"),
         Release{"2.4", -3, march1}},
        {withLatest(R"({"version": "2.4", "build": 240, "date": "2025-03-01T09:30:00+01:00"})"),
         Release{"2.4", 240, march1.addSecs(8 * 3600 + 1800)}},
        {withLatest(R"({"version": "2.4", "build": 240, "date": "2025-03-01T09:30:00Z"})"),
         Release{"2.4", 240, march1.addSecs(9 * 3600 + 1800)}},
        {withLatest(R"({"version": "2.4", "build": "2.4.0", "date": "2025-03-01"})"), {}, true, "build"},
        {withLatest(R"({"version": "2.4", "build": "", "date": "2025-03-01"})"), {}, true, "build"},
        {withLatest(R"({"version": "2.4", "build": " 240", "date": "2025-03-01"})"), {}, true, "build"},
        {withLatest(R"({"version": "2.4", "build": 240.5, "date": "2025-03-01"})"), {}, true, "build"},
        {withLatest(R"({"version": "2.4", "build": true, "date": "2025-03-01"})"), {}, true, "build"},
        {withLatest(R"({"version": "2.4", "build": 240, "date": "01.03.2025"})"),
         {},
         true,
         "date",
         "date 01.03.2025"},
        {withLatest(R"({"version": "2.4", "build": 240, "date": "2025-03-01T09:30:00.5Z"})"),
         {},
         true,
         "date",
         "date 2025-03-01T09:30:00.5Z"},
        {withLatest(R"({"version": "2.4", "build": 240, "date": "2025-02-30"})"), {}, true, "date"},
        {withLatest(R"({"version": "2.4", "build": 240})"), {}, true, "date"},
        {withLatest(R"({"version": 2.4, "build": 240, "date": "2025-03-01"})"), {}, true, "version"},
        {withLatest("[1]"), {}, true, "latest"},
        {"[]", {}, true},
        {"not json", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        // Only DecodingError is expected from bad input; an exception of another type is not
        // caught here and fails the test.
        try {
            const Status status = Status::decode(c.json);
            EXPECT_FALSE(c.fails);
            EXPECT_EQ(status.latest, c.latest);
        } catch (const DecodingError& error) {
            EXPECT_TRUE(c.fails);
            if (!c.failingKey.isEmpty()) {
                EXPECT_EQ(error.key(), c.failingKey);
            }
            if (!c.description.isEmpty()) {
                EXPECT_EQ(error.description(), c.description);
            }
        }
    }
}

TEST(AppUpdatesTest, AddressesBelowTheBase) {
    // With or without a trailing slash the base gives the same address, and a path already in the
    // base, such as /api below, is kept.
    for (const char* base : {"https://api.halvorex.app", "https://api.halvorex.app/"})
        EXPECT_EQ(AppUpdates::statusURL("veskara", "mac", QUrl(base)).toString(),
                  "https://api.halvorex.app/updates/veskara/mac/status.json");
    EXPECT_EQ(AppUpdates::appcastURL("veskara", "mac", QUrl("http://127.0.0.1:8080/api")).toString(),
              "http://127.0.0.1:8080/api/updates/veskara/mac/appcast.xml");
    // The name is encoded as part of the path. FullyEncoded is needed to see that, because the
    // default form of toString() shows %20 as a plain space.
    EXPECT_EQ(AppUpdates::statusURL("a b", "mac", QUrl("https://h/")).toString(QUrl::FullyEncoded),
              "https://h/updates/a%20b/mac/status.json");
}

TEST(AppUpdatesTest, BannerLine) {
    EXPECT_EQ(AppUpdates::availableText("veskara_", "2.4"), "veskara_ 2.4 ist da.");
    EXPECT_EQ(AppUpdates::availableTitle(), "Neue Version verfügbar");
}

TEST(AppcastTest, ItemsAndTheNewestAboveTheInstalledBuild) {
    // Five items, of which three are kept. Build and version may be attributes of the enclosure,
    // as for 230, or elements of the item, as for 250. An item without an enclosure or without a
    // build is dropped, even with a build as high as 999.
    const QByteArray feed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel>
  <title>veskara</title>
  <item><title>2.3</title>
   <enclosure url="https://dl.example/veskara-230.deb" length="12" type="application/vnd.debian.binary-package"
     sparkle:version="230" sparkle:shortVersionString="2.3" sparkle:edSignature="AAAA"/></item>
  <item><title>2.5</title><sparkle:version>250</sparkle:version>
   <sparkle:shortVersionString>2.5</sparkle:shortVersionString>
   <enclosure url="https://dl.example/veskara-250.deb" length="7"/></item>
  <item><title>no enclosure</title><sparkle:version>999</sparkle:version></item>
  <item><title>no build</title><enclosure url="https://dl.example/x.deb"/></item>
  <item><title>bad signature text</title>
   <enclosure url="https://dl.example/veskara-240.deb" sparkle:version="240" sparkle:edSignature="%%%"/></item>
 </channel>
</rss>)";
    const auto items = Appcast::parse(feed);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3);
    EXPECT_EQ((*items)[0].build, 230);
    EXPECT_EQ((*items)[0].version, "2.3");
    EXPECT_EQ((*items)[0].length, 12);
    // Four base64 characters carry 24 bits, so "AAAA" becomes three zero bytes and not an empty
    // signature.
    EXPECT_EQ((*items)[0].signature, QByteArray(3, '\0'));
    EXPECT_EQ((*items)[1].build, 250);
    EXPECT_EQ((*items)[1].version, "2.5");
    EXPECT_TRUE((*items)[1].signature.isEmpty());
    // This item has no short version, so the build number takes its place; the title is not used.
    EXPECT_EQ((*items)[2].version, "240");
    // Text that is not base64 costs the item its signature but not its place in the list, so it
    // looks like an unsigned one.
    EXPECT_TRUE((*items)[2].signature.isEmpty());

    // The highest build strictly above the given one wins, wherever it stands in the feed: 250
    // comes before 240 here. With 250 installed nothing is left.
    EXPECT_EQ(Appcast::newest(*items, 229)->build, 250);
    EXPECT_EQ(Appcast::newest(*items, 249)->build, 250);
    EXPECT_FALSE(Appcast::newest(*items, 250));

    // XML with another root, a feed that breaks off and empty input each give no list at all,
    // which differs from a list without items.
    EXPECT_FALSE(Appcast::parse("<html><body/></html>"));
    EXPECT_FALSE(Appcast::parse("<rss><channel>"));
    EXPECT_FALSE(Appcast::parse(""));
}
