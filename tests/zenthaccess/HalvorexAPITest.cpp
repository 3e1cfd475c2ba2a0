/*
 * Checks which account service address is used and how request URLs are built from it. A
 * configured value replaces the production address only if it passes the host and scheme rules;
 * otherwise production is used without an error. Loopback addresses need a second setting. The
 * same rules are tested on plain values and then through a settings file, followed by path joining
 * and the rule for transfer URLs.
 */
#include "ZenthAccess/HalvorexAPI.h"

#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;

TEST(HalvorexAPITest, OnlyHttpsOnTheKnownHostsOverridesTheBase) {
    const QString testUrl = HalvorexAPI::test().toString();
    struct Case {
        QVariant value;
        bool loopback;
        QUrl base;
    };
    // Surrounding whitespace is trimmed and a path on a known host is kept. The loopback flag
    // widens the choice only to loopback addresses: other hosts, a private network address and a
    // file URL still fall back to production. A known host over plain http is refused too.
    const Case cases[] = {
        {QVariant(), false, HalvorexAPI::production()},
        {QString(" " + testUrl + "\n"), false, HalvorexAPI::test()},
        {QString("http://" + HalvorexAPI::test().host()), false, HalvorexAPI::production()},
        {QStringLiteral("https://evil.example"), false, HalvorexAPI::production()},
        {QStringLiteral("https://evil.example"), true, HalvorexAPI::production()},
        {QVariant(5), false, HalvorexAPI::production()},
        {QStringLiteral("not a url at all"), false, HalvorexAPI::production()},
        {QString(testUrl + "/v2"), false, QUrl(testUrl + "/v2")},
        // A local stand-in only when the debug setting admits it.
        {QStringLiteral("http://127.0.0.1:8080"), false, HalvorexAPI::production()},
        {QStringLiteral("http://127.0.0.1:8080"), true, QUrl("http://127.0.0.1:8080")},
        {QStringLiteral("http://[::1]:8080/api"), true, QUrl("http://[::1]:8080/api")},
        {QStringLiteral("http://192.168.1.2:8080"), true, HalvorexAPI::production()},
        {QStringLiteral("file:///etc/passwd"), true, HalvorexAPI::production()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(HalvorexAPI::baseFrom(c.value, c.loopback), c.base);
    }
    // Pins the number of admitted hosts, so that adding one makes this test fail until it is
    // changed as well.
    EXPECT_EQ(HalvorexAPI::hosts().size(), 2);
}

TEST(HalvorexAPITest, SettingsFileChoosesTheBaseAndIsTestFollowsIt) {
    testsupport::TempDir dir;
    // A file in a temporary directory keeps the user's own settings out of the test, and starting
    // empty shows the default.
    QSettings settings(dir.file("veskara.ini"), QSettings::IniFormat);
    EXPECT_EQ(HalvorexAPI::base(settings), HalvorexAPI::production());
    EXPECT_FALSE(HalvorexAPI::isTest(HalvorexAPI::base(settings)));
    settings.setValue(HalvorexAPI::baseKey, HalvorexAPI::test().toString());
    EXPECT_TRUE(HalvorexAPI::isTest(HalvorexAPI::base(settings)));
    // The address is stored first without the loopback setting and must be ignored. Turning the
    // setting on then makes the same stored value count, so the two keys are checked on their own.
    settings.setValue(HalvorexAPI::baseKey, "http://127.0.0.1:9");
    EXPECT_EQ(HalvorexAPI::base(settings), HalvorexAPI::production());
    settings.setValue(HalvorexAPI::loopbackKey, true);
    EXPECT_EQ(HalvorexAPI::base(settings), QUrl("http://127.0.0.1:9"));
}

TEST(HalvorexAPITest, PathsAreAppendedBelowTheBasePath) {
    EXPECT_EQ(HalvorexAPI::url(QUrl("https://h.example"), "account/apple/exchange").toString(),
              "https://h.example/account/apple/exchange");
    EXPECT_EQ(HalvorexAPI::url(QUrl("https://h.example/v2"), "account").toString(),
              "https://h.example/v2/account");
    // With or without a slash at the end of the base, exactly one separates it from the route.
    EXPECT_EQ(HalvorexAPI::url(QUrl("https://h.example/v2/"), "account").toString(),
              "https://h.example/v2/account");
    // A question mark in a route is part of the path and must become %3F; left as it is, it would
    // start a query and cut off "/complete". FullyEncoded is needed for the comparison because the
    // default toString shows the space decoded.
    EXPECT_EQ(HalvorexAPI::url(QUrl("https://h.example"), "account/attachments/a b?/complete")
                  .toString(QUrl::FullyEncoded),
              "https://h.example/account/attachments/a%20b%3F/complete");
    EXPECT_EQ(HalvorexAPI::sessionAuthorization("cred.x"), "Bearer cred.x");
}

// Unlike the base address, a transfer may go to any https host, since the list of known hosts does
// not apply here. The flag admits http for loopback only, so http to another host fails even when
// it is set.
TEST(HalvorexAPITest, SecureTransferIsHttpsOrAdmittedLoopback) {
    EXPECT_TRUE(HalvorexAPI::isSecureTransfer(QUrl("https://bucket.example/u"), false));
    EXPECT_FALSE(HalvorexAPI::isSecureTransfer(QUrl("http://bucket.example/u"), true));
    EXPECT_FALSE(HalvorexAPI::isSecureTransfer(QUrl("file:///home/u/x"), true));
    EXPECT_FALSE(HalvorexAPI::isSecureTransfer(QUrl("http://127.0.0.1/u"), false));
    EXPECT_TRUE(HalvorexAPI::isSecureTransfer(QUrl("http://127.0.0.1/u"), true));
}

} // namespace
