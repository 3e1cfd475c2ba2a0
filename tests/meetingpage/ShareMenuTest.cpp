/*
 * Checks what the share menu offers and does for the meeting of its editor: the signature of the
 * mail, sharing with remote access, the follow-up draft and sending to integrations. The menu
 * finds its collaborators through MeetingPageServices, which the tests fill with local objects
 * before creating the menu and empty again before those objects go. Where the content of a meeting
 * matters, the editor must first have received its document through the event loop.
 */
#include "App/Sources/MeetingPage/ShareMenu.h"

#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Delivery/DeliveryCenter.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Storage/Database/KeltoIDs.h"
#include "TestSupport.h"
#include "storage/LibraryFixtures.h"
#include "storage/ScriptedSecretBackend.h"

#include <QSettings>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Builds a document in memory with nothing but participants, in the given order; the flag marks
// the user's own contact.
storage::MeetingDocument withParticipants(const QList<std::pair<QString, bool>>& people) {
    storage::MeetingDocument d;
    for (const auto& [name, self] : people) {
        storage::Contact c;
        c.id = QUuid::createUuid();
        c.name = name;
        c.isSelf = self;
        d.participants << c;
    }
    return d;
}

// The signature comes from the participant marked as self, wherever it stands in the list: the
// first word of the name informally, the whole name formally. Without such a participant there is
// no sender, and another person's name is not used instead.
TEST(ShareMenu, TheMailIsSignedByTheOwnParticipant) {
    const auto d = withParticipants({{"Max Muster", false}, {"Eva Maria Berg", true}});
    EXPECT_EQ(app::ShareMenu::sender(d, false), QStringLiteral("Eva"));
    EXPECT_EQ(app::ShareMenu::sender(d, true), QStringLiteral("Eva Maria Berg"));
    EXPECT_EQ(app::ShareMenu::sender(withParticipants({{"Max Muster", false}}), false), std::nullopt);
}

// Offered while remote access is on; switching shares or unshares this meeting and the menu follows.
TEST(ShareMenu, TheSwitchForAIAppsOnTheInternetFollowsTheShares) {
    testsupport::TempDir dir;
    auto database = storage::AppDatabase::open(dir.file(QStringLiteral("v.sqlite")));
    app::MirrorWriter mirror(database, storage::MarkdownMirror(dir.file(QStringLiteral("md"))));
    app::RemoteMCP remote(dir.file(QStringLiteral("v.sqlite")), QUrl(QStringLiteral("https://relay.example")), {});
    app::MeetingPageServices services{database, &mirror, &support::Clock::system()};
    services.remote = &remote;
    app::MeetingPageServices::install(services);

    // No meeting with this id is stored and the editor is not observing, so the switch has to work
    // from the meeting's id alone.
    const QUuid id = QUuid::createUuid();
    app::MeetingEditor editor(id, database, mirror);
    app::ShareMenu menu;
    menu.setEditor(&editor);
    EXPECT_FALSE(menu.remoteOffered());
    // Switching remote access on offers the switch but shares nothing by itself.
    remote.setEnabled(true);
    EXPECT_TRUE(menu.remoteOffered());
    EXPECT_FALSE(menu.remoteShared());

    // The spy starts after remote access was switched on, so what it counts comes from sharing.
    // One signal is required and more are accepted.
    QSignalSpy changed(&menu, &app::ShareMenu::remoteChanged);
    menu.setRemoteShared(true);
    EXPECT_EQ(remote.settings().meetingIds, QList<QUuid>{id});
    EXPECT_TRUE(menu.remoteShared());
    EXPECT_GE(changed.count(), 1);
    menu.setRemoteShared(false);
    EXPECT_TRUE(remote.settings().meetingIds.isEmpty());
    EXPECT_FALSE(menu.remoteShared());
    remote.setEnabled(false);
    EXPECT_FALSE(menu.remoteOffered());
    app::MeetingPageServices::install({});
}

// A menu without an editor has nothing to export, so exportMarkdown() returns false before a file
// matters. The error text stays empty because this counts as nothing to do, not as a failed write.
TEST(ShareMenu, WithoutADocumentNothingHappens) {
    app::ShareMenu menu;
    EXPECT_FALSE(menu.enabled());
    EXPECT_EQ(menu.followUpMail(), nullptr);
    EXPECT_FALSE(menu.exportMarkdown(QUrl::fromLocalFile(QStringLiteral("/nonexistent/x.md"))));
    EXPECT_EQ(menu.error(), QString());
}

// The follow-up draft is addressed as the settings say when the user asks for it: "Guten Tag"
// and the whole name formally, the other's and the own first name informally.
TEST(ShareMenu, TheFollowUpMailFollowsTheFormalSetting) {
    testsupport::TempDir dir;
    auto database = storage::AppDatabase::open(dir.file(QStringLiteral("v.sqlite")));
    database->writer().write([](sql::Connection& c) {
        // Contact #2 is marked as self and signs the mail; #3 has an address and is the recipient.
        // The line break inside the summary is part of the stored text and separates the heading
        // from its paragraph.
        fixtures::script(c, QStringLiteral(R"(
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#1, 'Planung', '2025-03-04 09:00:00.000', '2025-03-04 09:30:00.000', 'finished', '## Kurzfassung
Alles klar.');
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#2, 'Eva Maria Berg', 1, '2025-01-01 00:00:00.000'),
    (#3, 'Max Muster', 0, '2025-01-01 00:00:00.000');
UPDATE contact SET email = 'max@example.org' WHERE id = #3;
INSERT INTO participant (meetingId, contactId, source) VALUES (#1, #2, 'manual'), (#1, #3, 'manual');
)"));
    });
    // One settings object in the temporary folder serves both the account state and the
    // transcription settings, so the user's own settings are not touched.
    auto defaults = std::make_shared<QSettings>(dir.file(QStringLiteral("veskara.conf")), QSettings::IniFormat);
    auto keychain = std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
    // The account state gets a loopback address, and its callback for opening links returns false.
    keltoui::ZenthState zenth{keltoui::ZenthState::Parts{
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain), nullptr, defaults, nullptr,
        QUrl("http://127.0.0.1:9"), nullptr, [](const QUrl&) { return false; }}};
    app::TranscriptionSettings settings{storage::APIKeys(QString(storage::KeltoIDs::veskara),
                                                         QString(storage::APIKeys::sharedService), keychain),
                                        defaults, defaults, zenth};
    app::MirrorWriter mirror(database, storage::MarkdownMirror(dir.file(QStringLiteral("md"))));
    app::MeetingPageServices services{database, &mirror, &support::Clock::system()};
    services.settings = &settings;
    app::MeetingPageServices::install(services);

    app::MeetingEditor editor(fixtures::id(1), database, mirror);
    editor.observe();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return editor.document().has_value(); }));
    app::ShareMenu menu;
    menu.setEditor(&editor);
    // The formal case comes twice, before and after the informal one, so the setting has to work
    // in both directions on the same menu and editor.
    const struct {
        bool formal;
        const char* greeting;
        const char* close;
    } cases[] = {
        {true, "Guten Tag,", "Freundliche Grüße\r\nEva Maria Berg"},
        {false, "Hallo Max,", "Viele Grüße\r\nEva"},
        {true, "Guten Tag,", "Freundliche Grüße\r\nEva Maria Berg"},
    };
    // The mail program gets what the sheet opens; nothing leaves the test.
    QList<QUrl> opened;
    // The opener is shared by the whole process. It is saved here and put back by the destructor,
    // which also runs when an ASSERT leaves the test early. Since "opened" is declared earlier, it
    // is still alive when the lambda that refers to it is removed.
    struct Catch {
        std::function<bool(const QUrl&)> real = keltoui::FollowUpMailSheetState::opener();
        ~Catch() { keltoui::FollowUpMailSheetState::opener() = real; }
    } restore;
    keltoui::FollowUpMailSheetState::opener() = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formal);
        settings.setMailFormal(c.formal);
        // The caller owns the sheet that followUpMail() returns, so every round builds a new one
        // and deletes it.
        const std::unique_ptr<keltoui::FollowUpMailSheetState> sheet(menu.followUpMail());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->recipientsText(), QStringLiteral("max@example.org"));
        // The subject goes on with a bracketed part that is not compared.
        EXPECT_TRUE(sheet->subject().startsWith(QStringLiteral("Zusammenfassung: Planung ("))) << sheet->subject().toStdString();
        // The sheet edits plain lines; the link carries them as CR LF, as mail links do.
        const QString close = QString::fromUtf8(c.close).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_TRUE(sheet->body().startsWith(QString::fromUtf8(c.greeting))) << sheet->body().toStdString();
        EXPECT_TRUE(sheet->body().contains(close)) << sheet->body().toStdString();

        // Emptied in each round, so a size of one means that this sheet opened exactly one link.
        opened.clear();
        EXPECT_TRUE(sheet->openInMailProgram());
        ASSERT_EQ(opened.size(), 1);
        const QUrl& url = opened.first();
        ASSERT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(QUrl::FullyDecoded), QStringLiteral("max@example.org"));
        // In a mailto link the address is the path, while subject and body are query items. All
        // are compared fully decoded, because the link carries them percent-encoded.
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), sheet->subject());
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        EXPECT_TRUE(body.startsWith(QString::fromUtf8(c.greeting))) << body.toStdString();
        EXPECT_TRUE(body.contains(QString::fromUtf8(c.close))) << body.toStdString();
    }
    // The keys load in the background, so the test waits for them to finish before the settings
    // and the keychain go out of scope.
    const QFuture<void> keys = settings.keysLoading();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    app::MeetingPageServices::install({});
}

} // namespace

// "An Integrationen senden": in the menu while a target is switched on, usable with a summary, and
// it queues the meeting for the switched-on targets only.
TEST(ShareMenu, SendsToTheSwitchedOnIntegrations) {
    testsupport::TempDir dir;
    auto database = storage::AppDatabase::open(dir.file(QStringLiteral("v.sqlite")));
    database->writer().write([](sql::Connection& c) {
        fixtures::script(c, QStringLiteral(R"(
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#1, 'Planung', '2025-03-04 09:00:00.000', '2025-03-04 09:30:00.000', 'finished', '## Kurzfassung
Alles klar.');
INSERT INTO meeting (id, title, startedAt, endedAt, status) VALUES
    (#2, 'Ohne', '2025-03-04 10:00:00.000', '2025-03-04 10:30:00.000', 'finished');
)"));
    });
    delivery::DeliveryTarget on, off;
    on.id = QUuid::createUuid();
    off.id = QUuid::createUuid();
    off.enabled = false;
    // The file holds "off" alone and is written before the center is created from its path. The
    // center therefore does not know "on", which the first update below relies on.
    delivery::DeliveryFile({off}, {}).save(dir.file("delivery.json"));
    auto keychain = std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
    delivery::DeliveryCenter center(dir.file("delivery.json"), storage::KeychainStore("veskara.test", keychain),
                                    std::make_shared<delivery::NetworkDeliveryTransport>(), "app", {},
                                    delivery::NotionAPI::defaultBase(), {});
    // With the queue stopped, a queued delivery stays in the list to be counted and is not handed
    // to the network transport.
    center.setQueueRunning(false);
    app::MirrorWriter mirror(database, storage::MarkdownMirror(dir.file(QStringLiteral("md"))));
    app::MeetingPageServices services{database, &mirror, &support::Clock::system()};
    services.delivery = &center;
    app::MeetingPageServices::install(services);

    // Meeting 2 has no summary. The entry is offered for it too but cannot be used, and calling
    // sendToIntegrations() all the same must queue nothing.
    for (const int meeting : {1, 2}) {
        app::MeetingEditor editor(fixtures::id(meeting), database, mirror);
        editor.observe();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return editor.document().has_value(); }));
        app::ShareMenu menu;
        menu.setEditor(&editor);
        EXPECT_FALSE(menu.integrationsOffered());
        center.update(on); // not in the list: nothing changes
        EXPECT_FALSE(menu.integrationsOffered());
        // The copy keeps the id of "off", so the center finds the target in its list and switches
        // it on.
        delivery::DeliveryTarget switched = off;
        switched.enabled = true;
        center.update(switched);
        EXPECT_TRUE(menu.integrationsOffered());
        EXPECT_EQ(menu.canSendToIntegrations(), meeting == 1);
        menu.sendToIntegrations();
        // Switches the target off again so that the second round also starts with nothing offered.
        center.update(off);
    }
    // Two rounds leave one delivery, that of meeting 1. It stays in the list although its target
    // has been switched off since.
    ASSERT_EQ(center.deliveries().size(), 1);
    EXPECT_EQ(center.deliveries().first().meetingId, fixtures::id(1));
    EXPECT_EQ(center.deliveries().first().targetId, off.id);
    app::MeetingPageServices::install({});
}
