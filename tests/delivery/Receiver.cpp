#include "Receiver.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace deliverytest {

bool Receiver::start(QString* error) {
    port_ = testsupport::startStandIn(process_, {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/delivery/delivery_receiver.py")},
                                      QStringLiteral("delivery receiver"), error);
    return port_ != 0;
}

Receiver::~Receiver() {
    testsupport::endStandIn(process_);
}

QString Receiver::url(const QString& path) const {
    // The path follows the port directly and so has to begin with a slash.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QJsonValue Receiver::control(const QString& command, const QJsonObject& body) {
    QNetworkRequest request(QUrl(url(QStringLiteral("/_control/") + command)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply advances only while this thread's event loop runs, hence no plain blocking wait.
    // After ten seconds the code goes on with whatever has arrived.
    testsupport::processEventsUntil([reply] { return reply->isFinished(); }, 10000);
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // An answer that cannot be parsed becomes an empty object, which log() and verify() turn into
    // an empty array.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void Receiver::script(const QString& path, const QJsonArray& answers) {
    control(QStringLiteral("script"), {{QStringLiteral("path"), path}, {QStringLiteral("answers"), answers}});
}

void Receiver::secret(const QString& path, const QString& secret) {
    control(QStringLiteral("secret"), {{QStringLiteral("path"), path}, {QStringLiteral("secret"), secret}});
}

void Receiver::release() {
    control(QStringLiteral("release"));
}

QJsonArray Receiver::verify(const QString& path, const QString& secret) {
    return control(QStringLiteral("verify"), {{QStringLiteral("path"), path}, {QStringLiteral("secret"), secret}})
        .toArray();
}

QJsonArray Receiver::log() {
    return control(QStringLiteral("log")).toArray();
}

} // namespace deliverytest
