// The installer against a small HTTP server of its own on 127.0.0.1: progress, a dropped
// connection and its resumption, a server without ranges, a wrong checksum, cancelling, removal,
// and the server made hostile: answers without the file, resumptions it does not continue, a
// trickle that never stalls.

#include "LocalTranscription/LocalModelInstaller.h"

#include "ModelServer.h"
#include "Scripted.h"

using namespace localtranscription;
using namespace scripted;
using Kind = InstallState::Kind;

namespace {

class InstallerTest : public ::testing::Test {
protected:
    InstallerTest() {
        // Large enough files that a response arrives in several pieces.
        serveModels(server, models.catalogue(), 200'000);
        QObject::connect(&installer, &LocalModelInstaller::statesChanged,
                         [this] { seen.append(installer.state(LocalSpeechModel::final)); });
    }

    bool settles(LocalSpeechModel model) {
        return testsupport::processEventsUntil([&] { return !installer.isRunning(model); });
    }
    QString path(const ModelFile& f) const {
        return LocalModelFiles::directory() + QLatin1Char('/') + f.path;
    }
    QList<ModelFile> files(LocalSpeechModel model) const { return LocalModelFiles::catalogue().files(model); }

    ModelsFolder models;
    FileServer server;
    Script script;
    std::shared_ptr<LocalSpeechEngine> engine =
        std::make_shared<LocalSpeechEngine>(std::make_shared<Toolkit>(script));
    support::ManualClock clock;
    LocalModelInstaller installer{engine, clock};
    QList<InstallState> seen;
};

} // namespace

TEST_F(InstallerTest, InstallsWithProgressThenLoads) {
    EXPECT_EQ(installer.state(LocalSpeechModel::final), InstallState::missing());
    installer.install(LocalSpeechModel::final);
    installer.install(LocalSpeechModel::final); // one install at a time
    ASSERT_TRUE(settles(LocalSpeechModel::final));
    EXPECT_EQ(installer.state(LocalSpeechModel::final), InstallState::installed());
    EXPECT_EQ(server.requests.size(), files(LocalSpeechModel::final).size());
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.first(), InstallState::downloading(0.0, false));
    EXPECT_EQ(seen[seen.size() - 2], InstallState::downloading(1.0, true));
    double last = 0.0;
    for (const InstallState& s : seen)
        if (s.kind == Kind::downloading) {
            EXPECT_GE(s.fraction, last);
            EXPECT_LE(s.fraction, 1.0);
            last = s.fraction;
        }
    EXPECT_GT(seen.size(), files(LocalSpeechModel::final).size() + 2); // reports within files too
    for (const ModelFile& f : files(LocalSpeechModel::final)) {
        EXPECT_TRUE(QFileInfo(path(f)).isFile()) << f.path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(f) + QStringLiteral(".partial")));
    }
    EXPECT_TRUE(engine->loaded().result().second);
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::missing());
}

TEST_F(InstallerTest, ADroppedConnectionFailsAndTheNextInstallResumes) {
    const ModelFile second = files(LocalSpeechModel::live).at(1);
    server.dropAfter.insert(second.path, 70'000);
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    EXPECT_EQ(installer.state(LocalSpeechModel::live).kind, Kind::failed);
    EXPECT_FALSE(QFileInfo::exists(path(second)));
    EXPECT_EQ(QFileInfo(path(second) + QStringLiteral(".partial")).size(), 70'000);

    server.requests.clear();
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::installed());
    // The first file was kept; the second continued where it stopped.
    EXPECT_EQ(server.requests.first(), second.path + QStringLiteral(" bytes=70000-"));
    EXPECT_EQ(server.requests.size(), files(LocalSpeechModel::live).size() - 1);
    EXPECT_EQ(engine->loaded().result().first, 1);
}

// Offline: no connection to the server at all. The attempt says the download could not go on or
// could not begin, not that it was interrupted.
TEST_F(InstallerTest, WithoutAConnectionTheDownloadSaysItCouldNotStart) {
    const ModelFile first = files(LocalSpeechModel::live).first();
    server.dropAfter.insert(first.path, 50'000);
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    ASSERT_EQ(QFileInfo(path(first) + QStringLiteral(".partial")).size(), 50'000);
    server.close();
    const struct {
        const char* what;
        QString message;
    } cases[] = {
        {"a part is here", "Keine Verbindung zum Server: der Download konnte nicht weitergehen. Ist dieser "
                           "Computer mit dem Internet verbunden? Er wird beim nächsten Versuch fortgesetzt."},
        {"nothing is here", "Keine Verbindung zum Server: der Download konnte nicht beginnen. Ist dieser "
                            "Computer mit dem Internet verbunden?"},
    };
    for (const auto& c : cases) {
        installer.install(LocalSpeechModel::live);
        ASSERT_TRUE(settles(LocalSpeechModel::live)) << c.what;
        const InstallState state = installer.state(LocalSpeechModel::live);
        EXPECT_EQ(state.kind, Kind::failed) << c.what;
        EXPECT_EQ(state.message, c.message) << c.what;
        QFile::remove(path(first) + QStringLiteral(".partial"));
    }
}

TEST_F(InstallerTest, AServerWithoutRangesRestartsTheFile) {
    const ModelFile first = files(LocalSpeechModel::live).first();
    server.dropAfter.insert(first.path, 50'000);
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    server.ranges = false;
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::installed());
}

TEST_F(InstallerTest, AWrongChecksumInstallsNothing) {
    const ModelFile tokens = files(LocalSpeechModel::final).at(3);
    QByteArray& body = server.files[tokens.path];
    body[100] = body[100] ^ 1;
    installer.install(LocalSpeechModel::final);
    ASSERT_TRUE(settles(LocalSpeechModel::final));
    EXPECT_EQ(installer.state(LocalSpeechModel::final).kind, Kind::failed);
    EXPECT_FALSE(QFileInfo::exists(path(tokens)));
    EXPECT_FALSE(QFileInfo::exists(path(tokens) + QStringLiteral(".partial")));
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    EXPECT_FALSE(engine->loaded().result().second);
    installer.refresh();
    EXPECT_EQ(installer.state(LocalSpeechModel::final), InstallState::missing());
}

TEST_F(InstallerTest, UnpinnedFilesAreNotFetched) {
    ModelCatalogue catalogue = LocalModelFiles::catalogue();
    catalogue.final[2].sha256.clear();
    LocalModelFiles::useCatalogue(catalogue);
    installer.install(LocalSpeechModel::final);
    ASSERT_TRUE(settles(LocalSpeechModel::final));
    EXPECT_EQ(installer.state(LocalSpeechModel::final).kind, Kind::failed);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(InstallerTest, CancelEndsInMissing) {
    installer.cancel(LocalSpeechModel::final); // nothing running: nothing happens
    EXPECT_EQ(installer.state(LocalSpeechModel::final), InstallState::missing());
    server.holdResponses = true;
    installer.install(LocalSpeechModel::final);
    installer.install(LocalSpeechModel::live); // both at once
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return server.requests.size() == 2; }));
    installer.refresh(); // leaves running installs alone
    EXPECT_EQ(installer.state(LocalSpeechModel::final).kind, Kind::downloading);
    installer.cancel(LocalSpeechModel::final);
    ASSERT_TRUE(settles(LocalSpeechModel::final));
    EXPECT_EQ(installer.state(LocalSpeechModel::final), InstallState::missing());
    EXPECT_EQ(installer.state(LocalSpeechModel::live).kind, Kind::downloading);
    installer.cancel(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
}

TEST_F(InstallerTest, RemovalDeletesAndLoadsWhatIsLeft) {
    installer.install(LocalSpeechModel::live);
    installer.install(LocalSpeechModel::final);
    ASSERT_TRUE(settles(LocalSpeechModel::live) && settles(LocalSpeechModel::final));
    ASSERT_TRUE(installer.isInstalled(LocalSpeechModel::final));
    const int built = script.counters.streamingMade;
    bool removed = false;
    QObject::connect(&installer, &LocalModelInstaller::removed, [&] { removed = true; });
    installer.remove(LocalSpeechModel::final);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return removed; }));
    EXPECT_EQ(installer.state(LocalSpeechModel::final), InstallState::missing());
    EXPECT_FALSE(QFileInfo::exists(LocalModelFiles::folder(LocalSpeechModel::final)));
    // The live recogniser was released with everything else and loaded again.
    EXPECT_EQ(engine->loaded().result(), std::make_pair(1, false));
    EXPECT_EQ(script.counters.streamingMade, built + 1);
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::installed());
}

// No byte for a minute ends the attempt; what arrived is kept and the next install resumes there.
TEST_F(InstallerTest, AStalledDownloadEndsAfterAMinuteAndResumesLater) {
    const ModelFile first = files(LocalSpeechModel::live).first();
    server.stallAfter.insert(first.path, 60'000);
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return QFileInfo(path(first) + QStringLiteral(".partial")).size() == 60'000; }));
    clock.advance(std::chrono::seconds(59));
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(installer.state(LocalSpeechModel::live).kind, Kind::downloading);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    const InstallState stalled = installer.state(LocalSpeechModel::live);
    EXPECT_EQ(stalled.kind, Kind::failed);
    EXPECT_TRUE(stalled.message.contains(QStringLiteral("eine Minute"))) << stalled.message.toStdString();
    EXPECT_EQ(QFileInfo(path(first) + QStringLiteral(".partial")).size(), 60'000);

    server.requests.clear();
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::installed());
    EXPECT_EQ(server.requests.first(), first.path + QStringLiteral(" bytes=60000-"));
}

// Files found on disk without a remembered check are read on the engine's worker, not in
// refresh(): the model shows as installed once that check has passed.
TEST_F(InstallerTest, FilesFoundOnDiskAreVerifiedOffTheMainThread) {
    const auto place = [&](LocalSpeechModel model) {
        for (const ModelFile& f : files(model))
            models.write(f.path, server.files.value(f.path));
    };
    place(LocalSpeechModel::final);
    const int computed = LocalModelFiles::checksumsComputed();
    const int computedHere = LocalModelFiles::checksumsComputedOnThisThread();
    installer.refresh();
    // Nothing read on this thread; the worker may already have begun.
    EXPECT_EQ(LocalModelFiles::checksumsComputedOnThisThread(), computedHere);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return installer.isInstalled(LocalSpeechModel::final); }));
    EXPECT_EQ(LocalModelFiles::checksumsComputed(), computed + files(LocalSpeechModel::final).size());
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::missing());

    // A file that fails its check stays missing.
    const ModelFile tokens = files(LocalSpeechModel::live).at(3);
    place(LocalSpeechModel::live);
    models.write(tokens.path, QByteArray(tokens.size, 'x'));
    installer.refresh();
    EXPECT_FALSE(engine->verify(LocalSpeechModel::live).result());
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::missing());
}

// Answers without the file, to a fresh request: each ends the attempt with a German reason, and
// nothing is installed.
TEST_F(InstallerTest, AnAnswerWithoutTheFileIsAFailedAttempt) {
    struct Case {
        const char* name;
        QByteArray answer;
        QString reason;
    };
    const Case cases[] = {
        {"200 without a body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         QStringLiteral("nicht vollständig")},
        {"200 cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmodel",
         QStringLiteral("nicht vollständig")},
        {"204", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", QStringLiteral("HTTP 204")},
        {"206 unasked", "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc",
         QStringLiteral("von vorn")},
    };
    const ModelFile first = files(LocalSpeechModel::live).first();
    for (const Case& c : cases) {
        server.answers.insert(first.path, c.answer);
        installer.install(LocalSpeechModel::live);
        ASSERT_TRUE(settles(LocalSpeechModel::live)) << c.name;
        const InstallState state = installer.state(LocalSpeechModel::live);
        EXPECT_EQ(state.kind, Kind::failed) << c.name;
        EXPECT_TRUE(state.message.contains(c.reason)) << c.name << ": " << state.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(first))) << c.name;
    }
}

// A resumption the server does not continue where the file stands: the part is dropped, so the
// next attempt fetches the whole file instead of failing the same way for ever.
TEST_F(InstallerTest, AResumptionAnsweredWithAnotherRangeStartsOver) {
    struct Case {
        const char* name;
        std::function<void(FileServer&, const QString&)> hostile;
    };
    const Case cases[] = {
        {"416 to every range", [](FileServer& s, const QString&) { s.refuseRanges = true; }},
        {"206 from elsewhere", [](FileServer& s, const QString&) { s.rangeShift = -1000; }},
        {"206 without Content-Range",
         [](FileServer& s, const QString& path) {
             s.answers.insert(path, "HTTP/1.1 206 Partial Content\r\nContent-Length: 4\r\n"
                                    "Connection: close\r\n\r\nbody");
         }},
    };
    const ModelFile second = files(LocalSpeechModel::live).at(1);
    const QString partial = path(second) + QStringLiteral(".partial");
    int removals = 0;
    QObject::connect(&installer, &LocalModelInstaller::removed, [&] { ++removals; });
    for (const Case& c : cases) {
        server.refuseRanges = false;
        server.rangeShift = 0;
        server.answers.clear();
        QFile::remove(partial);
        server.dropAfter.insert(second.path, 70'000);
        installer.install(LocalSpeechModel::live);
        ASSERT_TRUE(settles(LocalSpeechModel::live)) << c.name;
        ASSERT_EQ(QFileInfo(partial).size(), 70'000) << c.name;

        c.hostile(server, second.path);
        installer.install(LocalSpeechModel::live);
        ASSERT_TRUE(settles(LocalSpeechModel::live)) << c.name;
        const InstallState refused = installer.state(LocalSpeechModel::live);
        EXPECT_EQ(refused.kind, Kind::failed) << c.name;
        EXPECT_TRUE(refused.message.contains(QStringLiteral("von vorn")))
            << c.name << ": " << refused.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(partial)) << c.name;

        server.answers.clear();
        server.rangeShift = 0;
        server.requests.clear();
        installer.install(LocalSpeechModel::live);
        ASSERT_TRUE(settles(LocalSpeechModel::live)) << c.name;
        EXPECT_EQ(installer.state(LocalSpeechModel::live), InstallState::installed()) << c.name;
        EXPECT_EQ(server.requests.first(), second.path) << c.name << ": asked without a range";
        const int before = removals;
        installer.remove(LocalSpeechModel::live);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return removals > before; })) << c.name;
    }
}

// A peer that sends a byte every 59 seconds never trips the stall timer; the file's deadline
// ends the attempt after an hour, and what arrived is kept.
TEST_F(InstallerTest, ATricklingDownloadEndsAfterAnHour) {
    const ModelFile first = files(LocalSpeechModel::live).first();
    server.trickled.insert(first.path);
    installer.install(LocalSpeechModel::live);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return server.trickle(); }));
    const auto arrived = [&](double before) {
        return testsupport::processEventsUntil(
            [&] { return installer.state(LocalSpeechModel::live).fraction > before; });
    };
    ASSERT_TRUE(arrived(0.0));
    for (int minute = 1; minute <= 61; ++minute) {
        clock.advance(std::chrono::seconds(59));
        ASSERT_EQ(installer.state(LocalSpeechModel::live).kind, Kind::downloading) << minute;
        const double before = installer.state(LocalSpeechModel::live).fraction;
        ASSERT_TRUE(server.trickle());
        ASSERT_TRUE(arrived(before)) << minute;
    }
    // 61 · 59 s = 3599 s since the request.
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(settles(LocalSpeechModel::live));
    const InstallState ended = installer.state(LocalSpeechModel::live);
    EXPECT_EQ(ended.kind, Kind::failed);
    EXPECT_TRUE(ended.message.contains(QStringLiteral("Stunde"))) << ended.message.toStdString();
    EXPECT_EQ(QFileInfo(path(first) + QStringLiteral(".partial")).size(), 62);
}

// "Entfernen" leaves no unfinished download of the model behind, also beside its folder.
TEST_F(InstallerTest, RemovalLeavesNoPartialFileOfTheModel) {
    for (const ModelFile& f : files(LocalSpeechModel::final))
        models.write(f.path + QStringLiteral(".partial"), "begun");
    bool removed = false;
    QObject::connect(&installer, &LocalModelInstaller::removed, [&] { removed = true; });
    installer.remove(LocalSpeechModel::final);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return removed; }));
    for (const ModelFile& f : files(LocalSpeechModel::final))
        EXPECT_FALSE(QFileInfo::exists(path(f) + QStringLiteral(".partial"))) << f.path.toStdString();
}
