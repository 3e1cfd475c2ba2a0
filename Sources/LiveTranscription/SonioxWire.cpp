/*
 * Supplies what a connection to Soniox needs: the request that opens the socket, the first message
 * with the audio and language settings, the keep-alive text and a parser for the answers. The
 * request goes either straight to the service with the API key or to a proxy with the proxy's own
 * authorization. preparedRequest builds on request and adds a device signature when the proxy's
 * authorization is a token; its answer arrives through a callback.
 */
#include "SonioxWire.h"

#include "LiveTranscription/SonioxParser.h"
#include "Support/CanonicalJson.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>

namespace livetranscription {

namespace {

QString problemText(zenthaccess::ZenthDeviceProblem problem) {
    switch (problem) {
    case zenthaccess::ZenthDeviceProblem::clock:
        return QCoreApplication::translate("SonioxWire", "Die Uhrzeit dieses Geräts weicht zu stark ab.");
    case zenthaccess::ZenthDeviceProblem::signing:
        return QCoreApplication::translate("SonioxWire", "Dieses Gerät kann seine Anfragen nicht signieren.");
    case zenthaccess::ZenthDeviceProblem::unavailable:
        // This case shares the general text below, which also serves a value outside the enum.
        break;
    }
    return QCoreApplication::translate("SonioxWire", "Das Gerät konnte nicht beim Dienst angemeldet werden.");
}

void answerLater(QObject* context, std::function<void(PreparedRequest)> done, PreparedRequest prepared) {
    // Queued, so done runs from the context's event loop after the caller has returned, and Qt
    // drops the call if the context is destroyed first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), prepared = std::move(prepared)] { done(prepared); },
        Qt::QueuedConnection);
}

} // namespace

SonioxWire::SonioxWire(bool useEURegion, bool diarize, QStringList terms, std::optional<SonioxProxy> proxy,
                       QStringList languages, std::shared_ptr<zenthaccess::ZenthDevice> device)
    : useEURegion_(useEURegion), diarize_(diarize), terms_(std::move(terms)), proxy_(std::move(proxy)),
      languages_(std::move(languages)), device_(std::move(device)) {
    // The list is never empty after this, so the language hints in the opening message always name
    // at least one language.
    if (languages_.isEmpty()) languages_ = {QStringLiteral("de"), QStringLiteral("en")};
    // Keeps the first ten, so the order given by the caller decides which hints survive.
    if (languages_.size() > 10) languages_ = languages_.mid(0, 10);
}

SocketMessage SonioxWire::keepAliveMessage() const {
    return SocketMessage::fromText(QStringLiteral("{\"type\":\"keepalive\"}"));
}

zenthaccess::HttpRequest SonioxWire::request(const QString& apiKey) const {
    zenthaccess::HttpRequest request;
    request.timeout = std::chrono::seconds(60);
    // With a proxy, apiKey is not used at all.
    if (proxy_) {
        request.url = proxy_->url;
        request.setHeader("Authorization", proxy_->authorization.toUtf8());
    } else {
        request.url =
            QUrl(QStringLiteral("wss://") + host(useEURegion_) + QStringLiteral("/transcribe-websocket"));
        request.setHeader("Authorization", "Bearer " + apiKey.toUtf8());
    }
    return request;
}

void SonioxWire::preparedRequest(const QString& apiKey, QObject* context,
                                 std::function<void(PreparedRequest)> done) const {
    zenthaccess::HttpRequest plain = request(apiKey);
    const QString tokenPrefix = QStringLiteral("Token ");
    // Only the "Token " scheme is signed; other authorizations, and direct connections, go out as
    // built.
    if (!proxy_ || !proxy_->authorization.startsWith(tokenPrefix)) {
        answerLater(context, std::move(done), {plain, {}, false});
        return;
    }
    // Without a device no signature is possible, so this reports the same problem and the same
    // true flag as a signing failure below.
    if (!device_) {
        answerLater(context, std::move(done),
                    {std::nullopt, problemText(zenthaccess::ZenthDeviceProblem::signing), true});
        return;
    }
    // "Token abc" yields "abc": the credential is signed without its scheme.
    const QString credential = proxy_->authorization.mid(tokenPrefix.size());
    QPointer<QObject> guard(context);
    device_->sign(
        plain, credential,
        [guard,
         done](zenthaccess::Outcome<zenthaccess::HttpRequest, zenthaccess::ZenthDeviceProblem> outcome) {
            // The signature may arrive after the context is gone; done is then not called, as it
            // may refer to that object.
            if (!guard) return;
            if (outcome.ok()) {
                done({outcome.value(), {}, false});
            } else {
                // Only a signing problem sets the last field; a clock or unavailable problem
                // leaves it false.
                const auto problem = outcome.problem();
                done({std::nullopt, problemText(problem),
                      problem == zenthaccess::ZenthDeviceProblem::signing});
            }
        },
        zenthaccess::ProxyUsage::Feature::live);
}

std::vector<SocketMessage> SonioxWire::openingMessages() const {
    // Format, channel count and rate must match the 16 kHz signed 16-bit mono samples that engines
    // are sent.
    QJsonObject config{{"audio_format", "pcm_s16le"},
                       {"enable_endpoint_detection", true},
                       {"enable_language_identification", true},
                       {"enable_speaker_diarization", diarize_},
                       {"language_hints", QJsonArray::fromStringList(languages_)},
                       {"model", QString(model)},
                       {"num_channels", 1},
                       {"sample_rate", 16000}};
    // Without terms the context member is left out rather than sent empty.
    if (!terms_.isEmpty())
        config.insert(QStringLiteral("context"), QJsonObject{{"terms", QJsonArray::fromStringList(terms_)}});
    return {SocketMessage::fromText(QString::fromUtf8(support::CanonicalJson::write(config)))};
}

std::unique_ptr<WireParser> SonioxWire::makeParser() const {
    // A new parser per call, because the parser carries its open segment from message to message
    // and two connections must not share one.
    return std::make_unique<SonioxParser>();
}

} // namespace livetranscription
