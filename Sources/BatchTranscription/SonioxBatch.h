#pragma once

#include "BatchTranscription/BatchTranscriber.h"
#include "BatchTranscription/HTTPClient.h"
#include "BatchTranscription/Poller.h"
#include "Support/Clock.h"

#include <QJsonObject>
#include <QList>
#include <QUrl>
#include <memory>
#include <optional>

namespace support {
class TemporaryFile;
}
namespace zenthaccess {
class ZenthDevice;
}

namespace batchtranscription {

// The speech service's REST bases of the two regions, each with its API version; only tests
// point them elsewhere.
struct SonioxBases {
    static constexpr QLatin1String globalBase{"https://api.soniox.com/v1"};
    static constexpr QLatin1String euBase{"https://api.eu.soniox.com/v1"};
    QString global = globalBase;
    QString eu = euBase;
};

// The cloud transcriber: Soniox's asynchronous file transcription with speaker diarization and
// language identification. Uploads the WAV file as multipart form data, creates the job, polls
// it, fetches its tokens and groups them into speaker turns; the job and the uploaded file are
// deleted at the service afterwards, on success and on failure alike.
//
// Direct with the user's API key ("Bearer "), or through the maker's relay with the session
// credential ("Token "), where every request is signed by this device first and never sent
// unsigned. A value; copies share the transport and the device. Use it on the thread of the
// HTTP client's event loop (for the relay, the device's thread: the application thread).
class SonioxBatch : public BatchTranscriber {
public:
    static constexpr QLatin1String model{"stt-async-v6"};
    static constexpr std::chrono::seconds requestTimeout{60};
    // The transcript of a long recording, every token with its times; the service's other answers
    // take the transport's default.
    static constexpr qint64 maxTranscriptBytes = 128ll << 20;
    // A token further than this after the current turn's end starts a new turn.
    static constexpr qint64 joinGapMs = 1500;
    static constexpr qint64 mergeGapMs = 1000;

    // One element of a transcript's "tokens". "text" carries its own leading space.
    struct Token {
        QString text;
        qint64 startMs = 0;
        qint64 endMs = 0;
        std::optional<QString> speaker;
        std::optional<QString> language;
        bool operator==(const Token&) const = default;
    };

    // The direct client.
    SonioxBatch(const QString& apiKey, std::shared_ptr<HTTPClient> http, Poller poller,
                support::Clock& clock = support::Clock::system(), SonioxBases bases = {});
    // The relay client at `base` (an absolute URL, e.g. the relay's "v1/soniox"), with the
    // session credential and the device that signs its requests.
    static SonioxBatch zenth(const QUrl& base, const QString& license,
                             std::shared_ptr<zenthaccess::ZenthDevice> device,
                             std::shared_ptr<HTTPClient> http, Poller poller,
                             support::Clock& clock = support::Clock::system());

    BatchProvider provider() const override { return BatchProvider::soniox; }
    // The full value of every request's Authorization header.
    const QString& authorization() const { return authorization_; }
    const std::optional<QString>& proxyBase() const { return proxyBase_; }
    const std::optional<QString>& license() const { return license_; }
    const Poller& poller() const { return poller_; }
    support::Clock& clock() const { return *clock_; }
    // Whether the device admits a relay on this machine's loopback (tests).
    bool allowsLoopback() const;

    std::shared_ptr<BatchRun> transcribe(const QString& file, const BatchOptions& options,
                                         BatchProgress progress, BatchDone done) override;

    // Whether a failure means the relay cannot serve now (so the device may do the work): a
    // device signature that failed, HTTP 429 or 500 and above, any failure of the network. Never
    // for a cancel, other statuses, the transcriber's other failures or a file.
    static bool isProxyUnavailable(const BatchFailure& failure);

    // --- The steps of a run, public for their tests.

    // The relay base without one trailing "/", else the region's REST base.
    QString base(const BatchOptions& options) const;
    // "veskara-" and a fresh upper-case UUID.
    static QString makeBoundary();
    // The multipart form body: the boundary line, the part "file" named "meeting.wav" of type
    // "audio/wav" holding the whole audio file, and the closing line. Nothing on success.
    static std::optional<AudioFileError> writeMultipart(const QString& file, const QString& boundary,
                                                        support::TemporaryFile& to);
    static QJsonObject createBody(const QString& fileID, const BatchOptions& options);
    // The transcript's tokens grouped, then normalised; the duration given, else the last
    // token's end, else 0. `processingSeconds` stays 0.
    static zenthaccess::Outcome<BatchResult, BatchError>
    parse(const QByteArray& data, std::optional<qint64> durationMs, const QDateTime& now);
    // Consecutive tokens of one speaker ("0" without one) form a turn while each starts at most
    // joinGapMs after the turn's end; texts are joined as they are and the turn ends where its
    // last token ends. A turn is closed before a word once its text holds longestUtteranceText
    // characters, and before a token that would take it past twice that; a longer token is split
    // into turns of twice that at its times. A turn's language is the majority of its tokens' languages.
    static QList<BatchUtterance> group(const QList<Token>& tokens);
    // Whether a service id may go into a request path: 1 to 256 letters, digits, "-", "_" and
    // ".", and not only dots. Others would change the address and are refused as unreadable.
    static bool isUsableID(const QString& id);
    // One request: through `http` directly, or signed by the device for the relay, with one
    // repetition when the relay does not know this device.
    void checked(const zenthaccess::HttpRequest& request, const std::optional<QString>& file,
                 CheckedReply reply) const;
    // Deletes the job (when its id is known) and then the file at the service, in the
    // background; every failure is ignored.
    void cleanUp(const QString& base, const std::optional<QString>& transcriptionID,
                 const QString& fileID) const;
    // A request of this client: the Authorization header and the request time-out.
    zenthaccess::HttpRequest request(const QByteArray& method, const QString& url) const;

private:
    SonioxBatch() = default;
    void signedRequest(const zenthaccess::HttpRequest& request, const std::optional<QString>& file,
                       bool repeated, CheckedReply reply) const;

    QString authorization_;
    std::optional<QString> proxyBase_;
    std::optional<QString> license_;
    std::shared_ptr<zenthaccess::ZenthDevice> device_;
    std::shared_ptr<HTTPClient> http_;
    Poller poller_{std::chrono::seconds(3), std::chrono::seconds(1800)};
    support::Clock* clock_ = &support::Clock::system();
    SonioxBases bases_;
};

} // namespace batchtranscription
