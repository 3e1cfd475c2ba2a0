#include "App/Sources/Calendar/LoopbackRedirect.h"

#include <QTcpSocket>

namespace app {

namespace {

QByteArray answerPage(int status, const QString& text) {
    const QByteArray body = "<!doctype html><meta charset=\"utf-8\"><title>veskara</title><p>" +
                            text.toHtmlEscaped().toUtf8() + "</p>\n";
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

LoopbackRedirect::LoopbackRedirect(Callback callback, Accept accepts, QObject* parent)
    : QObject(parent), callback_(std::move(callback)), accepts_(std::move(accepts)) {
    for (QTcpServer* server : {&ipv4_, &ipv6_})
        QObject::connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
}

LoopbackRedirect::~LoopbackRedirect() = default;

bool LoopbackRedirect::listen() {
    if (!ipv4_.listen(QHostAddress::LocalHost, 0))
        return false;
    // "localhost" may resolve to ::1 first; the same port there, if it is free.
    ipv6_.listen(QHostAddress::LocalHostIPv6, ipv4_.serverPort());
    return true;
}

QUrl LoopbackRedirect::uri() const {
    return QUrl(QStringLiteral("http://localhost:%1/").arg(ipv4_.serverPort()));
}

void LoopbackRedirect::accept(QTcpServer* server) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(this);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirect::read(QTcpSocket* socket) {
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (head.size() > maxHeadBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.size() == 3 ? requestLine[1] : QByteArray();
    const bool isCallback = requestLine.size() == 3 && requestLine[0] == "GET" && target.startsWith("/?");
    if (!isCallback || called_) {
        socket->write(answerPage(404, tr("Nicht gefunden.")));
        socket->disconnectFromHost();
        return;
    }
    QUrl callback = uri();
    callback.setQuery(QString::fromLatin1(target.mid(2)), QUrl::StrictMode);
    if (accepts_ && !accepts_(callback)) {
        socket->write(answerPage(400, tr("Diese Anmeldung gehört nicht zu veskara.")));
        socket->disconnectFromHost();
        return;
    }
    called_ = true;
    // The answer outlives this listener, which ends with the callback.
    socket->setParent(nullptr);
    socket->write(answerPage(200, tr("Die Anmeldung ist bei veskara angekommen. Du kannst dieses Fenster schließen.")));
    socket->disconnectFromHost();
    ipv4_.close();
    ipv6_.close();
    callback_(callback);
}

} // namespace app
