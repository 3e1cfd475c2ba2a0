/*
 * Checks the signature header for webhooks against a second implementation, Python's hmac, and
 * then the rules for new secrets and for verifying. The signed bytes are the decimal timestamp, a
 * dot and the body; sign() puts the resulting hex into a header of the form "t=...,v1=...". The
 * verification cases build such headers by hand around one good signature, so each differs from a
 * valid header in a known way.
 */
#include "Delivery/WebhookSignature.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace delivery;

namespace {

// HMAC-SHA256 as Python's hmac computes it (its own self-check against RFC 4231 runs in the
// receiver stand-in; here the same library signs "<t>." + body).
QString pythonSignature(const QByteArray& body, const QByteArray& secret, qint64 t) {
    // Secret and body go through standard input, since they may hold bytes or lengths unfit for a
    // command line. The secret's length comes first and tells the script where the body begins;
    // only the timestamp is written into the script itself.
    const QString script = QStringLiteral(
        "import hmac,hashlib,sys\n"
        "data=sys.stdin.buffer.read()\n"
        "n=int.from_bytes(data[:4],'big')\n"
        "key=data[4:4+n]; body=data[4+n:]\n"
        "print(hmac.new(key, b'%1.'+body, hashlib.sha256).hexdigest())\n").arg(t);
    QByteArray input;
    const quint32 n = static_cast<quint32>(secret.size());
    // Highest byte first, as the script reads it: the 11 bytes of "whsec_short" give 0, 0, 0, 11.
    input.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    input += secret + body;
    return QString::fromLatin1(testsupport::run(testsupport::python(), {"-c", script}, input).out.trimmed());
}

} // namespace

TEST(WebhookSignature, SignsLikeAnIndependentHmac) {
    // 131 bytes against SHA-256's block of 64: HMAC hashes such a key before using it.
    const QByteArray longSecret = QByteArray("whsec_") + QByteArray(125, 'k'); // longer than a block
    struct Case {
        QByteArray body;
        QByteArray secret;
        qint64 t;
    } cases[] = {
        {"{\"a\":1}", "whsec_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ", 1700000000},
        {"", "whsec_short", 0},
        {QString("Grüße 👍\r\n").toUtf8(), "whsec_ümlaut-key", -42},
        {QByteArray(70000, 'b'), longSecret, 1234567890123},
    };
    for (const auto& c : cases) {
        const QString header = WebhookSignature::sign(c.body, QString::fromUtf8(c.secret), c.t);
        EXPECT_EQ(header, QStringLiteral("t=%1,v1=%2").arg(c.t).arg(pythonSignature(c.body, c.secret, c.t)));
    }
}

TEST(WebhookSignature, NewSecretsAreLongRandomAndUrlSafe) {
    const QString a = WebhookSignature::newSecret();
    const QString b = WebhookSignature::newSecret();
    static const QRegularExpression form(QStringLiteral("^whsec_[A-Za-z0-9_-]{43}$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    // 43 URL-safe Base64 characters carry 32 bytes without padding, and the prefix adds 6. The
    // size is checked as well because "$" would also match before a final line break.
    EXPECT_EQ(a.size(), 49);
    EXPECT_NE(a, b);
}

TEST(WebhookSignature, VerifiesOnlyWhatMatches) {
    const QByteArray body = "{\"x\":\"y\"}";
    const QString secret = QStringLiteral("whsec_test");
    const qint64 t = 1700000000;
    const QString good = WebhookSignature::hex(body, secret, t);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
    // One matching v1 among several is enough, and unknown fields are skipped, but a second,
    // unreadable t refuses the header, as does upper-case hex. The tolerance holds in both
    // directions and includes its limit: 300 seconds pass, 301 do not. NaN admits nothing. "+00"
    // before the timestamp passes because the parsed number is signed, not its spelling; twenty
    // nines exceed 64 bits and fail however wide the tolerance.
    struct Case {
        QString header;
        qint64 nowOffset;
        double tolerance;
        bool valid;
    } cases[] = {
        {QStringLiteral("t=%1,v1=%2").arg(t).arg(good), 0, 0, true},
        {QStringLiteral("t = %1 , v1 =\t%2").arg(t).arg(good), 0, 0, true},
        {QStringLiteral("t=%1,v1=dead,v1=%2,foo=bar").arg(t).arg(good), 0, 0, true},
        {QStringLiteral("v1=%1").arg(good), 0, 300, false},
        {QStringLiteral("t=abc,v1=%1").arg(good), 0, 300, false},
        {QStringLiteral("t=%1,t=x,v1=%2").arg(t).arg(good), 0, 300, false},
        {QStringLiteral("t=%1,v1=%2").arg(t).arg(good.toUpper()), 0, 300, false},
        {QStringLiteral("t=%1,v1=%2").arg(t).arg(good), 300, 300, true},
        {QStringLiteral("t=%1,v1=%2").arg(t).arg(good), -300, 300, true},
        {QStringLiteral("t=%1,v1=%2").arg(t).arg(good), 301, 300, false},
        {QStringLiteral("t=%1,v1=%2").arg(t).arg(good), 0, std::nan(""), false},
        {QStringLiteral(",,,"), 0, 300, false},
        {QString(), 0, 300, false},
        {QStringLiteral("t=+00%1,v1=%2").arg(t).arg(good), 0, 0, true},
        {QStringLiteral("t=99999999999999999999,v1=%1").arg(good), 0, 1e30, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebhookSignature::verify(c.header, body, secret, at.addSecs(c.nowOffset), c.tolerance), c.valid)
            << c.header.toStdString();
    // One changed byte of body or secret, or another timestamp, breaks it.
    const QString header = WebhookSignature::sign(body, secret, t);
    EXPECT_FALSE(WebhookSignature::verify(header, "{\"x\":\"z\"}", secret, at, 0));
    EXPECT_FALSE(WebhookSignature::verify(header, body, secret + u'x', at, 0));
    EXPECT_NE(WebhookSignature::hex(body, secret, t + 1), good);
}
