#include "AccountFixture.h"

#include <QDirIterator>
#include <QFile>

namespace testsupport {

FakeService* AccountTest::fake = nullptr;
TempDir* AccountTest::config = nullptr;

void AccountTest::SetUpTestSuite() {
    // Before the first settings object of the process: QSettings and QStandardPaths then place
    // every configuration file of these tests here, never in the user's folder.
    if (!config) {
        // Each suite built on this fixture runs this function, so the folder is a local static
        // made once. QSettings may keep the first path it resolved, and a folder per suite would
        // leave it pointing at a removed one.
        static TempDir folder; // removed as the program ends
        config = &folder;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    }
}

void AccountTest::TearDownTestSuite() {
    delete fake;
    fake = nullptr;
}

void AccountTest::SetUp() {
    SecretServiceTest::SetUp();
    // A skip or a failed ASSERT in the base leaves only the base function, so it has to be checked
    // here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    if (!fake) {
        auto started = std::make_unique<FakeService>();
        QString error;
        ASSERT_TRUE(started->start(&error)) << error.toStdString();
        // Ownership passes to the static pointer only after a successful start; after a failure it
        // stays null and the next test tries again.
        fake = started.release();
    }
    fake->reset();
    fake->enableAccounts();
    // The transport comes first because the device and the service both take its sender.
    transport = std::make_unique<zenthaccess::NetworkTransport>(clock);
    device = makeDevice();
    service = makeService(device);
}

void AccountTest::TearDown() {
    // The shared defaults are a real file, so what one test wrote would otherwise be read by the
    // next.
    QFile::remove(keltoui::ZenthState::sharedDefaults()->fileName());
    SecretServiceTest::TearDown();
}

storage::KeychainStore AccountTest::familyStore() {
    auto keychain = std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>());
    return storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain);
}

std::shared_ptr<zenthaccess::ZenthDevice>
AccountTest::makeDevice(std::shared_ptr<zenthaccess::ZenthDeviceStore> store) {
    if (!store) store = std::make_shared<zenthaccess::KeychainZenthDeviceStore>(familyStore());
    return std::make_shared<zenthaccess::ZenthDevice>(store, transport->sender(), clock, true);
}

std::shared_ptr<zenthaccess::HalvorexAccountService>
AccountTest::makeService(const std::shared_ptr<zenthaccess::ZenthDevice>& forDevice) {
    return std::make_shared<zenthaccess::HalvorexAccountService>(
        forDevice, fake->base(), QStringLiteral("de"), QStringLiteral("veskara"), transport->sender(),
        transport->uploader());
}

std::unique_ptr<keltoui::ZenthState> AccountTest::makeState(storage::KeychainStore keychain) {
    keltoui::ZenthState::Parts parts{std::move(keychain),
                                     device,
                                     keltoui::ZenthState::sharedDefaults(),
                                     service,
                                     fake->base(),
                                     &clock,
                                     [this](const QUrl& url) {
                                         // Recorded instead of opened, and reported as opened. The
                                         // callback holds this fixture, so a state must not
                                         // outlive its test.
                                         opened.append(url);
                                         return true;
                                     }};
    auto state = std::make_unique<keltoui::ZenthState>(std::move(parts));
    ready(*state);
    return state;
}

void AccountTest::ready(keltoui::ZenthState& state) {
    bool done = false;
    state.ready([&done] { done = true; });
    EXPECT_TRUE(processEventsUntil([&done] { return done; }));
}

Answer AccountTest::requestCode(keltoui::ZenthState& state, const QString& email) {
    Answer answer;
    // An empty problem still fills the outer optional, which tells success apart from no reply
    // yet. If the wait runs out, the returned Answer is empty and does not equal `succeeded`.
    state.requestCode(email, [&answer](std::optional<QString> problem) { answer = problem; });
    processEventsUntil([&answer] { return answer.has_value(); });
    return answer;
}

Answer AccountTest::signIn(keltoui::ZenthState& state, const QString& email, const QString& code) {
    Answer answer;
    state.signIn(email, code, [&answer](std::optional<QString> problem) { answer = problem; });
    processEventsUntil([&answer] { return answer.has_value(); });
    return answer;
}

void AccountTest::signInByCode(keltoui::ZenthState& state, const QString& email) {
    ASSERT_EQ(requestCode(state, email), succeeded);
    const QString code = fake->mail(email).value(QLatin1String("code")).toString();
    ASSERT_FALSE(code.isEmpty());
    ASSERT_EQ(signIn(state, email, code), succeeded);
    ASSERT_TRUE(state.hasAccount());
}

QUrl AccountTest::linkRequestedElsewhere(const QString& email) {
    // The memory store gives this device a key of its own, apart from the one in the family
    // keychain, so the request is not the tested state's.
    auto elsewhere = makeService(makeDevice(std::make_shared<zenthaccess::MemoryZenthDeviceStore>()));
    std::optional<bool> sent;
    elsewhere->requestCode(email, [&sent](auto outcome) { sent = outcome.ok(); });
    processEventsUntil([&sent] { return sent.has_value(); });
    EXPECT_EQ(sent, std::optional(true));
    return QUrl(fake->mail(email).value(QLatin1String("link")).toString());
}

QStringList AccountTest::routes() {
    QStringList list;
    for (const QJsonValue& entry : fake->log())
        list.append(entry[QLatin1String("method")].toString() + QLatin1Char(' ') +
                    entry[QLatin1String("route")].toString());
    return list;
}

QStringList AccountTest::configFilesContaining(const QString& text) {
    QStringList found;
    QDirIterator files(config->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found.append(file.fileName());
    }
    return found;
}

} // namespace testsupport
