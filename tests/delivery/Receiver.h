#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>

namespace deliverytest {

// The receivers' stand-in (delivery_receiver.py) on 127.0.0.1, private to one test.
class Receiver {
public:
    bool start(QString* error);
    ~Receiver();

    QString url(const QString& path) const; // http://127.0.0.1:<port><path>
    // Answers for a path, used in turn (the last for every later request): {status, hold, drop, big, body}.
    void script(const QString& path, const QJsonArray& answers);
    void secret(const QString& path, const QString& secret);
    void release();
    // The signature checks of the requests logged for `path`, made again with `secret`.
    QJsonArray verify(const QString& path, const QString& secret);
    // Every request so far: {method, path, headers, body, signature, problems}.
    QJsonArray log();

private:
    QJsonValue control(const QString& command, const QJsonObject& body = {});
    QProcess process_;
    int port_ = 0;
    QNetworkAccessManager manager_;
};

} // namespace deliverytest
