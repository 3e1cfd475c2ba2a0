// The installer against a small HTTP server of its own on 127.0.0.1: progress, a dropped
// connection and its resumption, a server without ranges, a wrong checksum, cancelling, removal.

#include "LocalTranscription/LocalModelInstaller.h"

#include "Scripted.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace localtranscription;
using namespace scripted;
using Kind = InstallState::Kind;

namespace {

// Serves fixed files; honours "Range: bytes=N-" unless told not to; can cut a response short once.
class FileServer : public QObject {
public:
    FileServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path));
    }

    QHash<QString, QByteArray> files;
    QHash<QString, qint64> dropAfter; // once: close after this many body bytes
    bool ranges = true;
    QStringList requests;       // "path range"
    bool holdResponses = false; // answer nothing (a stalled download)

private:
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> lines = buffer.split('\n');
        const QString path = QString::fromLatin1(lines[0].split(' ').value(1)).mid(1);
        QByteArray range;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("range:")) range = line.mid(6).trimmed();
        buffers_.remove(socket);
        requests << (path + QLatin1Char(' ') + QString::fromLatin1(range)).trimmed();
        if (holdResponses) return;
        if (!files.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray& body = files[path];
        qint64 from = 0;
        QByteArray head;
        if (ranges && range.startsWith("bytes=")) {
            from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + '-' +
                   QByteArray::number(body.size() - 1) + '/' + QByteArray::number(body.size()) + "\r\n";
        } else {
            head = "HTTP/1.1 200 OK\r\n";
        }
        const QByteArray part = body.mid(from);
        head += "Content-Length: " + QByteArray::number(part.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        if (dropAfter.contains(path)) {
            socket->write(part.left(dropAfter.take(path)));
            socket->flush();
            socket->abort();
            return;
        }
        socket->write(part);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

class InstallerTest : public ::testing::Test {
protected:
    InstallerTest() {
        // Large enough files that a response arrives in several pieces.
        ModelCatalogue catalogue = models.catalogue();
        for (QList<ModelFile>* list : {&catalogue.live, &catalogue.final})
            for (ModelFile& f : *list) {
                QByteArray bytes;
                for (int i = 0; bytes.size() < 200'000; ++i)
                    bytes += f.path.toUtf8() + QByteArray::number(i);
                server.files.insert(f.path, bytes);
                f.url = server.url(f.path);
                f.size = bytes.size();
                f.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
            }
        LocalModelFiles::useCatalogue(catalogue);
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
    LocalModelInstaller installer{engine};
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
