// The on-device model rows over a real installer, its downloads from a server of the test's own
// on 127.0.0.1, and the engine on the scripted toolkit.

#include "App/Sources/Transcription/LocalModelRows.h"

#include "ModelServer.h"
#include "Scripted.h"

#include <QLocale>
#include <QSignalSpy>

using namespace localtranscription;
using namespace scripted;
using app::LocalModelRows;

namespace {

// Each test gets a new folder, server, script, clock and model, so no download or failure carries
// over. The server is filled from the same catalogue the rows install from.
class LocalModelRowsTest : public ::testing::Test {
protected:
    LocalModelRowsTest() {
        // The expected texts need German number format, such as the comma in "1,15 GB".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        serveModels(server, models.catalogue(), 100'000);
    }
    // The default locale belongs to the whole process, so it is put back for tests that run later.
    ~LocalModelRowsTest() override { QLocale::setDefault(QLocale::c()); }

    QVariant value(int row, LocalModelRows::Role role) const { return rows.data(rows.index(row), role); }
    QString state(int row) const { return value(row, LocalModelRows::StateRole).toString(); }
    // Downloads progress through the event loop, so a plain comparison after install() would come
    // too early. Gives false when the state is not reached in time.
    bool becomes(int row, const char* wanted) {
        return testsupport::processEventsUntil([&] { return state(row) == QLatin1String(wanted); });
    }

    ModelsFolder models;
    FileServer server;
    Script script;
    support::ManualClock clock;
    // Last on purpose: its initialiser uses the script and the clock above it, and it is destroyed
    // before them.
    LocalModelRows rows{std::make_shared<LocalSpeechEngine>(std::make_shared<Toolkit>(script)), clock};
};

TEST_F(LocalModelRowsTest, WithNeitherModelBothRowsOfferTheirDownload) {
    rows.refresh();
    struct Row {
        const char* model;
        const char* label;
        const char* help;
        const char* download;
    };
    const Row expected[] = {{"live", "Sprachmodell live", "Nemotron Unified ASR 0.6B", "Laden (1,15 GB)"},
                            {"final", "Sprachmodell nach dem Meeting", "Parakeet Ultra 0.6B", "Laden (620 MB)"}};
    ASSERT_EQ(rows.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // Adds the row number to a failure message, since both rows run through the same checks.
        SCOPED_TRACE(row);
        EXPECT_EQ(value(row, LocalModelRows::ModelRole).toString(), expected[row].model);
        EXPECT_EQ(value(row, LocalModelRows::LabelRole).toString(), expected[row].label);
        EXPECT_EQ(value(row, LocalModelRows::HelpRole).toString(), expected[row].help);
        EXPECT_EQ(state(row), "missing");
        EXPECT_EQ(value(row, LocalModelRows::DownloadTextRole).toString(), expected[row].download);
    }
}

TEST_F(LocalModelRowsTest, DownloadingOnceAndCancellingReturnsToTheDownloadButton) {
    // With its answers held back the download cannot finish, so the state in between stays
    // observable.
    server.holdResponses = true;
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    rows.install(QStringLiteral("live"));
    // Checked without running the event loop: install() has to change the state and announce it
    // before it returns.
    EXPECT_EQ(state(0), "downloading");
    EXPECT_EQ(state(1), "missing");
    EXPECT_FALSE(changed.isEmpty());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return server.requests.size() == 1; }));
    rows.install(QStringLiteral("live")); // a double press starts nothing
    // The condition is never true, so this runs the event loop for the full 200 ms, time enough
    // for a second request to show up. The result says nothing and is dropped.
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(server.requests.size(), 1);
    rows.cancel(QStringLiteral("live"));
    EXPECT_TRUE(becomes(0, "missing"));
}

TEST_F(LocalModelRowsTest, AFailedChecksumOffersARetryThatShowingAgainForgets) {
    const ModelFile first = LocalModelFiles::catalogue().final.first();
    const QByteArray good = server.files.value(first.path);
    // Keeps the length and changes the content, so the checksum is what fails and not the size.
    server.files[first.path] = QByteArray(good.size(), 'x');
    rows.install(QStringLiteral("final"));
    ASSERT_TRUE(becomes(1, "failed"));
    EXPECT_FALSE(value(1, LocalModelRows::MessageRole).toString().isEmpty());
    // The failure is not remembered across a refresh: no complete model is there, so the row goes
    // back to "missing" and its download.
    rows.refresh();
    EXPECT_EQ(state(1), "missing");

    server.files[first.path] = good;
    rows.install(QStringLiteral("final"));
    EXPECT_TRUE(becomes(1, "installed"));
    // Installing the final model must leave the live row alone.
    EXPECT_EQ(state(0), "missing");
}

} // namespace
