/*
 * Exercises the four calls of LibsecretBackend (copyMatching, add, update, remove) and compares
 * their statuses with what the keyring really holds. Items travel both ways: the backend writes
 * and keyringItems inspects, or keyringStore writes and the backend reads. A query with a group
 * stands for the data-protection keychain, one without for the file-based keychain, and the tests
 * keep the two apart. The last test stops the Secret Service and starts it again under the same
 * backend object.
 */
#include "Platform/LibsecretBackend.h"

#include "SessionServices.h"

#include <gtest/gtest.h>

// The libsecret backend against a real Secret Service (gnome-keyring on a private bus), with
// secret-tool as the independent client that writes and inspects the same items.

namespace {

using platform::LibsecretBackend;
using platform::SecretQuery;
using platform::SecretStatus;
using testsupport::keyringItems;
using testsupport::keyringStore;

const QString service = QStringLiteral("veskara.test");
const QString group = QStringLiteral("TEAM.veskara.test");

// No group at all, which is different from a group with another value: the backend must not find a
// grouped item through this query.
SecretQuery fileQuery(const QString& account) {
    return {service, account, std::nullopt};
}
SecretQuery groupQuery(const QString& account) {
    return {service, account, group};
}
// The attributes under which a file-based item lies in the Secret Service. They have to match
// fileQuery, since the tests store with one and look up with the other.
QMap<QString, QString> fileAttributes(const QString& account) {
    return {{"service", service}, {"account", account}};
}
QMap<QString, QString> groupAttributes(const QString& account) {
    return {{"service", service}, {"account", account}, {"group", group}};
}

class LibsecretBackendTest : public testsupport::SecretServiceTest {
protected:
    LibsecretBackend backend;
};

// Runs through the life of one item: missing, added, refused as a duplicate, changed, read,
// removed. The order matters, as each status depends on what the calls before it left in the
// keyring.
TEST_F(LibsecretBackendTest, TheFourCallsAnswerTheStatusesTheKeychainLogicExpects) {
    const SecretQuery query = groupQuery("deepgram");
    QByteArray data;
    EXPECT_EQ(backend.copyMatching(query, &data), SecretStatus::itemNotFound);
    EXPECT_EQ(backend.update(query, "k1"), SecretStatus::itemNotFound);
    EXPECT_EQ(backend.remove(query), SecretStatus::itemNotFound);
    // An update of a missing item must not create it.
    EXPECT_TRUE(keyringItems({{"service", service}}).isEmpty());

    EXPECT_EQ(backend.add(query, "k1"), SecretStatus::success);
    EXPECT_EQ(backend.add(query, "k2"), SecretStatus::duplicateItem);
    EXPECT_EQ(backend.update(query, "k3"), SecretStatus::success);
    auto items = keyringItems({{"service", service}});
    // Still one item after the refused add and the update: the update replaces the secret in place
    // and does not store a second item beside it.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].attributes, groupAttributes("deepgram"));
    EXPECT_EQ(items[0].secret, "k3");

    EXPECT_EQ(backend.copyMatching(query, &data), SecretStatus::success);
    EXPECT_EQ(data, "k3");
    // With a null target the call just tells whether the item exists.
    EXPECT_EQ(backend.copyMatching(query, nullptr), SecretStatus::success);

    EXPECT_EQ(backend.remove(query), SecretStatus::success);
    EXPECT_TRUE(keyringItems({{"service", service}}).isEmpty());
}

TEST_F(LibsecretBackendTest, ReadsTheBytesAnotherClientStored) {
    // Characters of one to four UTF-8 bytes and a space, so a conversion to a narrower encoding or
    // a trim at the wrong place would show.
    const QByteArray secret = "sk-ä€😀 x";
    keyringStore(fileAttributes("soniox"), secret);
    QByteArray data;
    ASSERT_EQ(backend.copyMatching(fileQuery("soniox"), &data), SecretStatus::success);
    EXPECT_EQ(data, secret);
}

// The file-based and the data-protection keychain share one Secret Service; an item of one must
// stay invisible and untouchable through the other, whoever wrote it.
TEST_F(LibsecretBackendTest, TheTwoKeychainsNeverSeeEachOthersItems) {
    struct Case {
        const char* name;
        QMap<QString, QString> storedAs;
        SecretQuery other;
    };
    // The third case has a group on both sides, but not the same one, so it is the value that has
    // to match and not just the presence of a group.
    const Case cases[] = {
        {"file-based item, data-protection query", fileAttributes("a"), groupQuery("a")},
        {"data-protection item, file-based query", groupAttributes("b"), fileQuery("b")},
        {"item of another group",
         {{"service", service}, {"account", "c"}, {"group", "OTHER.group"}},
         groupQuery("c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items stay in the keyring from case to case. The accounts a, b and c differ, so the
        // count of two below is not disturbed by earlier cases.
        keyringStore(c.storedAs, "original");
        QByteArray data;
        EXPECT_EQ(backend.copyMatching(c.other, &data), SecretStatus::itemNotFound);
        EXPECT_EQ(backend.copyMatching(c.other, nullptr), SecretStatus::itemNotFound);
        EXPECT_EQ(backend.update(c.other, "changed"), SecretStatus::itemNotFound);
        EXPECT_EQ(backend.remove(c.other), SecretStatus::itemNotFound);
        // Adding through the other keychain makes a second item and leaves the first alone.
        EXPECT_EQ(backend.add(c.other, "second"), SecretStatus::success);
        const auto items = keyringItems({{"service", service}, {"account", c.other.account}});
        ASSERT_EQ(items.size(), 2);
        // The listing has no fixed order, so the attributes decide which secret an item should
        // have.
        for (const auto& item : items)
            EXPECT_EQ(item.secret,
                      item.attributes == c.storedAs ? QByteArray("original") : QByteArray("second"));
    }
}

TEST_F(LibsecretBackendTest, WithoutSecretServiceEveryCallIsNotAvailableUntilOneIsBack) {
    // The backend has worked once before the service goes away, so the calls below also cover a
    // backend that was already in use.
    ASSERT_EQ(backend.add(fileQuery("before"), "k"), SecretStatus::success);
    secretService.stop();

    QByteArray data;
    // An absent service must not look like an absent item: itemNotFound here would tell the caller
    // that no secret was ever stored.
    EXPECT_EQ(backend.copyMatching(fileQuery("x"), &data), SecretStatus::notAvailable);
    EXPECT_EQ(backend.copyMatching(fileQuery("x"), nullptr), SecretStatus::notAvailable);
    EXPECT_EQ(backend.update(fileQuery("x"), "k"), SecretStatus::notAvailable);
    EXPECT_EQ(backend.add(fileQuery("x"), "k"), SecretStatus::notAvailable);
    EXPECT_EQ(backend.remove(fileQuery("x")), SecretStatus::notAvailable);
    const auto message = SecretStatus::message(SecretStatus::notAvailable);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains(QStringLiteral("Secret Service")));

    QString error;
    // The backend is not built anew; the same object has to find the service that came back.
    ASSERT_TRUE(secretService.start(&error)) << error.toStdString();
    EXPECT_EQ(backend.add(fileQuery("after"), "k"), SecretStatus::success);
    EXPECT_EQ(keyringItems(fileAttributes("after")).size(), 1);
}

} // namespace
