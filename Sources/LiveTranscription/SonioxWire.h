#pragma once

#include "LiveTranscription/StreamingWire.h"

#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace zenthaccess {
class ZenthDevice;
}

namespace livetranscription {

// The maker's relay in front of the service: its URL and the Authorization value sent unchanged.
struct SonioxProxy {
    QUrl url;
    QString authorization;
};

// The wire of Soniox's real-time recognition: straight to the service with the user's key, or
// through the maker's relay, where a "Token " authorization is signed by this device first.
class SonioxWire : public StreamingWire {
public:
    static constexpr QLatin1String model{"stt-rt-v6"};
    static constexpr QLatin1String globalHost{"stt-rt.soniox.com"};
    static constexpr QLatin1String euHost{"stt-rt.eu.soniox.com"};
    static QString host(bool useEURegion) { return useEURegion ? QString(euHost) : QString(globalHost); }

    // An empty language list becomes "de", "en"; more than ten are cut to the first ten. The device
    // is used only with a relay.
    SonioxWire(bool useEURegion, bool diarize, QStringList terms, std::optional<SonioxProxy> proxy,
               QStringList languages, std::shared_ptr<zenthaccess::ZenthDevice> device);

    bool useEURegion() const { return useEURegion_; }
    bool diarize() const { return diarize_; }
    const QStringList& terms() const { return terms_; }
    const std::optional<SonioxProxy>& proxy() const { return proxy_; }
    const QStringList& languages() const { return languages_; }

    QString providerName() const override { return QStringLiteral("Soniox"); }
    SocketMessage keepAliveMessage() const override;
    std::chrono::milliseconds keepAliveInterval() const override { return std::chrono::seconds(8); }
    SocketMessage endOfAudioMessage() const override { return SocketMessage::fromText(QString()); }
    // "wss://<host>/transcribe-websocket" with "Bearer <key>", or the relay URL with its
    // authorization; a 60 s time-out either way.
    zenthaccess::HttpRequest request(const QString& apiKey) const override;
    // Through the relay with a "Token " credential the device tags and signs the request; when it
    // cannot, there is no request (the problem's German text instead), never an unsigned one.
    void preparedRequest(const QString& apiKey, QObject* context,
                         std::function<void(PreparedRequest)> done) const override;
    // One text message: the configuration as JSON with sorted keys.
    std::vector<SocketMessage> openingMessages() const override;
    std::unique_ptr<WireParser> makeParser() const override;

private:
    bool useEURegion_;
    bool diarize_;
    QStringList terms_;
    std::optional<SonioxProxy> proxy_;
    QStringList languages_;
    std::shared_ptr<zenthaccess::ZenthDevice> device_;
};

} // namespace livetranscription
