/*
 * Records each request, asks the test's function for the answer at once and hands it over later
 * through zenthaccess::post. upload() first reads the file into the record and then takes the same
 * way as data().
 */
#include "ScriptedHTTP.h"

#include <QFile>

namespace batchtest {

void ScriptedHTTP::upload(const zenthaccess::HttpRequest& request, const QString& file,
                          batchtranscription::HTTPReply reply) {
    QFile opened(file);
    // Read now, since the client may delete its file later. A file that cannot be opened is
    // recorded as empty.
    const QByteArray bytes = opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    handle({request, file, bytes}, std::move(reply));
}

void ScriptedHTTP::handle(Sent entry, batchtranscription::HTTPReply reply) {
    sent.append(entry);
    zenthaccess::TransportOutcome outcome = answer_(entry);
    zenthaccess::post([reply = std::move(reply), outcome, cancel = entry.request.cancel] {
        // Looked at on delivery: a request cancelled after it was sent ends as cancelled, whatever
        // answer was ready. A request may have no cancel token.
        if (cancel && cancel->isCancelled())
            reply(zenthaccess::TransportFailure{QNetworkReply::OperationCanceledError});
        else
            reply(outcome);
    });
}

QStringList ScriptedHTTP::lines() const {
    QStringList result;
    for (const Sent& entry : sent)
        result.append(QString::fromLatin1(entry.request.method) + ' ' + entry.request.url.path());
    return result;
}

zenthaccess::TransportOutcome json(int status, const QByteArray& body) {
    return zenthaccess::HttpAnswer{body, status};
}

} // namespace batchtest
