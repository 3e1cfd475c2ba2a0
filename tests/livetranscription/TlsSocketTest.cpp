#include "LiveTranscription/BeastSocketFactory.h"
#include "WireServer.h"

#include <gtest/gtest.h>

using namespace livetranscription;
using testsupport::processEventsUntil;

namespace {

// Certificates made by the openssl command: a test authority, a server certificate it signs for
// the given subject alternative names, and one that signs itself.
class Certificates {
public:
    Certificates() {
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", dir.file("ca.key"), "-out", dir.file("ca.pem"), "-days", "2", "-subj",
                 "/CN=veskara test authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign"});
    }

    QString authority() const { return dir.file("ca.pem"); }
    QString key(const QString& name) const { return dir.file(name + ".key"); }
    QString certificate(const QString& name) const { return dir.file(name + ".pem"); }

    void signedByAuthority(const QString& name, const QString& altNames) {
        writeExtensions(name, altNames);
        openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 key(name), "-out", dir.file(name + ".csr"), "-subj", "/CN=" + name});
        openssl({"x509", "-req", "-in", dir.file(name + ".csr"), "-CA", authority(), "-CAkey",
                 dir.file("ca.key"), "-CAcreateserial", "-out", certificate(name), "-days", "2",
                 "-extfile", dir.file(name + ".ext")});
    }

    void selfSigned(const QString& name, const QString& altNames) {
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", key(name), "-out", certificate(name), "-days", "2", "-subj", "/CN=" + name,
                 "-addext", "subjectAltName=" + altNames});
    }

private:
    void writeExtensions(const QString& name, const QString& altNames) {
        testsupport::writeFile(dir.file(name + ".ext"), ("subjectAltName=" + altNames +
                                                         "\nextendedKeyUsage=serverAuth\n")
                                                            .toUtf8());
    }
    static void openssl(const QStringList& arguments) {
        testsupport::run(QStringLiteral("openssl"), arguments);
    }

    testsupport::TempDir dir;
};

// Opens a connection and reports how its first send ended (the send waits for the opening).
std::optional<SocketError> firstSend(const BeastSocketFactory& factory, const QUrl& url) {
    QObject context;
    zenthaccess::HttpRequest request;
    request.url = url;
    auto socket = factory.connect(request, &context);
    bool answered = false;
    std::optional<SocketError> result;
    socket->send(SocketMessage::fromText(QStringLiteral("{}")), [&](std::optional<SocketError> error) {
        answered = true;
        result = error;
    });
    EXPECT_TRUE(processEventsUntil([&] { return answered; }));
    socket->close();
    return result;
}

} // namespace

// The peer must prove the host name of the request with a certificate from a trusted authority.
TEST(TlsSocketTest, OnlyATrustedCertificateForTheRequestedHostOpensTheConnection) {
    Certificates certificates;
    certificates.signedByAuthority("loopback", "IP:127.0.0.1,DNS:localhost");
    certificates.signedByAuthority("elsewhere", "DNS:stt.example.org");
    certificates.selfSigned("own", "IP:127.0.0.1,DNS:localhost");

    support::ManualClock clock;
    struct Case {
        const char* name;
        QString served;
        bool trustAuthority;
        bool opens;
    };
    const Case cases[] = {
        {"trusted authority, matching address", "loopback", true, true},
        {"authority not trusted", "loopback", false, false},
        {"trusted authority, other host name", "elsewhere", true, false},
        {"self-signed for the right address", "own", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        livetest::WireServer server;
        QString error;
        ASSERT_TRUE(server.start(&error, certificates.certificate(c.served), certificates.key(c.served)))
            << error.toStdString();
        BeastSocketFactory factory(clock);
        if (c.trustAuthority) factory.trustingAlso(certificates.authority());
        const auto result = firstSend(factory, server.url(QStringLiteral("/transcribe-websocket"), true));
        if (c.opens) {
            EXPECT_EQ(result, std::nullopt);
            ASSERT_TRUE(server.waitForConnections(1));
            EXPECT_EQ(server.connection(0).value("opening").toString(), "{}");
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->kind, SocketError::Kind::failed);
            EXPECT_EQ(result->description,
                      "Sichere Verbindung abgelehnt: Das Zertifikat des Servers ist nicht vertrauenswürdig.");
            EXPECT_TRUE(server.connections().isEmpty());
        }
    }
}
