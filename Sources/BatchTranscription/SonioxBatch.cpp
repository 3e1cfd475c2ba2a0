/*
 * Holds the building blocks of a cloud transcription, which a SonioxRun works through with a
 * client's settings. Requests go through checked(), which either hands them to the HTTP client
 * directly or has the device sign them first, depending on whether a license is set. A finished
 * transcript goes through parse(), which decodes the tokens, groups them into turns and normalises
 * those. Callbacks capture a copy of the client, so a request in flight does not depend on the
 * original object staying alive.
 */
#include "SonioxBatch.h"

#include "BatchTranscription/Normalize.h"
#include "BatchTranscription/SonioxAnswers.h"
#include "BatchTranscription/SonioxRun.h"
#include "Support/FileDescriptors.h"
#include "Support/TemporaryFiles.h"
#include "ZenthAccess/ProxyUsage.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QFile>
#include <QJsonArray>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batchtranscription {

namespace {

// The whole file; errno on failure.
std::optional<QByteArray> readWhole(const QString& path) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray bytes;
    struct stat info {};
    // The size only saves reallocations; the loop reads to the end of the file even if this value
    // is wrong or missing.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(info.st_size);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // close() may change errno, and writeMultipart() reports the value left by the failed
            // read.
            const int error = errno;
            ::close(fd);
            if (got == 0) return bytes;
            errno = error;
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
}

} // namespace

// Leaves the license and the relay base unset, which makes checked() send unsigned and base()
// choose by region.
SonioxBatch::SonioxBatch(const QString& apiKey, std::shared_ptr<HTTPClient> http, Poller poller,
                         support::Clock& clock, SonioxBases bases)
    : authorization_(QStringLiteral("Bearer ") + apiKey), http_(std::move(http)), poller_(std::move(poller)),
      clock_(&clock), bases_(std::move(bases)) {}

SonioxBatch SonioxBatch::zenth(const QUrl& base, const QString& license,
                               std::shared_ptr<zenthaccess::ZenthDevice> device,
                               std::shared_ptr<HTTPClient> http, Poller poller, support::Clock& clock) {
    // Setting the license is what switches checked() to signing, and the relay base takes
    // precedence over the regional ones.
    SonioxBatch client;
    client.authorization_ = QStringLiteral("Token ") + license;
    client.proxyBase_ = base.toString(QUrl::FullyEncoded);
    client.license_ = license;
    client.device_ = std::move(device);
    client.http_ = std::move(http);
    client.poller_ = std::move(poller);
    client.clock_ = &clock;
    return client;
}

std::shared_ptr<BatchRun> SonioxBatch::transcribe(const QString& file, const BatchOptions& options,
                                                  BatchProgress progress, BatchDone done) {
    auto run = std::make_shared<SonioxRun>(*this, file, options, std::move(progress), std::move(done));
    run->start();
    return run;
}

bool SonioxBatch::allowsLoopback() const {
    return device_ && device_->allowsLoopback();
}

bool SonioxBatch::isProxyUnavailable(const BatchFailure& failure) {
    if (failure.get<zenthaccess::ZenthDeviceProblem>() || failure.get<zenthaccess::TransportFailure>())
        return true;
    // A 429 or 503 gives true, a 404 false; a Cancelled matches none of the types asked for and
    // ends as false.
    if (const auto* error = failure.get<BatchError>())
        return error->kind() == BatchError::Kind::http && (error->status() == 429 || error->status() >= 500);
    return false;
}

QString SonioxBatch::base(const BatchOptions& options) const {
    // Paths are appended with their own leading "/", so a base ending in one would give
    // "//files/". The region option has no effect on a relay client.
    if (proxyBase_) return proxyBase_->endsWith(QLatin1Char('/')) ? proxyBase_->chopped(1) : *proxyBase_;
    return options.useEURegion ? bases_.eu : bases_.global;
}

QString SonioxBatch::makeBoundary() {
    // The boundary must not occur inside the audio bytes; a random UUID makes that practically
    // impossible.
    return QStringLiteral("veskara-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Holds the whole audio file in memory while writing. When a write fails, the part already written
// stays in the temporary file.
std::optional<AudioFileError> SonioxBatch::writeMultipart(const QString& file, const QString& boundary,
                                                          support::TemporaryFile& to) {
    const auto audio = readWhole(file);
    if (!audio) return AudioFileError(AudioFileError::Kind::read, errno);
    const QByteArray& bytes = *audio;
    // In the body the boundary is preceded by two dashes, and the closing line adds two more at
    // its end. The empty line after the headers starts the content, and the line break that opens
    // the tail belongs to the boundary, not to the audio.
    const QByteArray mark = "--" + boundary.toUtf8();
    const QByteArray head = mark + "\r\n" +
                            "Content-Disposition: form-data; name=\"file\"; filename=\"meeting.wav\"\r\n" +
                            "Content-Type: audio/wav\r\n\r\n";
    const QByteArray tail = "\r\n" + mark + "--\r\n";
    if (!support::writeAll(to.fd(), head) || !support::writeAll(to.fd(), bytes) ||
        !support::writeAll(to.fd(), tail))
        return AudioFileError(AudioFileError::Kind::write, errno);
    return std::nullopt;
}

QJsonObject SonioxBatch::createBody(const QString& fileID, const BatchOptions& options) {
    QJsonObject body{{"model", QString(model)},
                     {"file_id", fileID},
                     {"language_hints", QJsonArray::fromStringList(options.languages)},
                     {"enable_speaker_diarization", true},
                     {"enable_language_identification", true}};
    // Without key terms the "context" key is left out altogether rather than sent empty.
    if (!options.keyterms.isEmpty())
        body.insert(QStringLiteral("context"),
                    QJsonObject{{"terms", QJsonArray::fromStringList(options.keyterms)}});
    return body;
}

zenthaccess::Outcome<BatchResult, BatchError>
SonioxBatch::parse(const QByteArray& data, std::optional<qint64> durationMs, const QDateTime& now) {
    auto transcript = SonioxAnswers::decodeTranscript(data, BatchProvider::soniox);
    if (!transcript.ok()) return transcript.problem();
    const QList<Token>& tokens = transcript.value().tokens;
    BatchResult result;
    result.provider = BatchProvider::soniox;
    result.model = model;
    // Normalising can join what grouping kept apart: if a blank turn of speaker B separates two
    // turns of speaker A, the blank one is dropped and A's turns merge when less than mergeGapMs
    // lies between them.
    result.utterances = normalize(group(tokens), mergeGapMs);
    // A given duration of 0 is used as it is; the tokens are consulted only when none was given.
    result.audioDurationMs = durationMs ? *durationMs : (tokens.isEmpty() ? 0 : tokens.last().endMs);
    result.processingSeconds = 0;
    result.createdAt = now;
    return result;
}

QList<BatchUtterance> SonioxBatch::group(const QList<Token>& tokens) {
    constexpr qsizetype most = 2 * longestUtteranceText;
    QList<BatchUtterance> utterances;
    QStringList languages;
    // The list holds the languages of the open turn's tokens only, so this has to run before a new
    // turn is appended; otherwise they would count for the wrong turn.
    auto closeLast = [&] {
        if (!utterances.isEmpty()) utterances.last().language = majority(languages);
        languages.clear();
    };
    for (const Token& token : tokens) {
        const QString speaker = token.speaker.value_or(QStringLiteral("0"));
        // A token longer than a turn may hold is split into turns of that length, each at its times.
        qsizetype from = 0;
        // The rest after the last slice is never empty and never fits onto that slice, so it opens
        // a turn of its own below.
        while (token.text.size() - from > most) {
            // A high surrogate at the cut would be parted from its low half, so the slice then
            // ends one unit earlier.
            const qsizetype length = token.text.at(from + most - 1).isHighSurrogate() ? most - 1 : most;
            closeLast();
            utterances.append(
                {speaker, token.startMs, token.endMs, token.text.mid(from, length), std::nullopt});
            if (token.language) languages.append(*token.language);
            from += length;
        }
        QString text = from == 0 ? token.text : token.text.mid(from);
        // Tokens can be pieces of words, and a leading space marks a new word. A turn that has
        // reached longestUtteranceText still takes "lo" after " hel", but closes before " there".
        const bool beginsWord = !text.isEmpty() && (text.front() == u' ' || text.front() == u'\t');
        const bool fits = !utterances.isEmpty() && utterances.last().text.size() + text.size() <= most &&
                          (utterances.last().text.size() < longestUtteranceText || !beginsWord);
        // For a turn ending at 2000, a token starting at 3500 still joins and one at 3501 does
        // not; an overlap gives a negative gap and joins.
        if (fits && utterances.last().speaker == speaker &&
            token.startMs - utterances.last().endMs <= joinGapMs) {
            utterances.last().text += text;
            // The turn ends where its last token ends, even when an overlapping token ends sooner.
            utterances.last().endMs = token.endMs;
        } else {
            closeLast();
            utterances.append({speaker, token.startMs, token.endMs, std::move(text), std::nullopt});
        }
        // Comes after the branch because closeLast() empties the list; the token counts for the
        // turn it ended up in.
        if (token.language) languages.append(*token.language);
    }
    // No later token closes the last turn, so it gets its language here.
    closeLast();
    return utterances;
}

// "a1-b_2.c" passes; "a/b" and ".." do not, as they would alter the path. Letters outside ASCII
// are refused too.
bool SonioxBatch::isUsableID(const QString& id) {
    if (id.isEmpty() || id.size() > 256) return false;
    bool onlyDots = true;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '-' || u == '_' || u == '.';
        if (!plain) return false;
        if (u != '.') onlyDots = false;
    }
    return !onlyDots;
}

zenthaccess::HttpRequest SonioxBatch::request(const QByteArray& method, const QString& url) const {
    zenthaccess::HttpRequest request;
    request.url = QUrl(url);
    request.method = method;
    request.timeout = requestTimeout;
    request.setHeader("Authorization", authorization_.toUtf8());
    return request;
}

void SonioxBatch::checked(const zenthaccess::HttpRequest& request, const std::optional<QString>& file,
                          CheckedReply reply) const {
    // The license decides, not the device: a relay client without a device reports a signing
    // failure instead of sending unsigned.
    if (!license_) {
        http_->checked(request, BatchProvider::soniox, file, std::move(reply));
        return;
    }
    signedRequest(request, file, false, std::move(reply));
}

void SonioxBatch::signedRequest(const zenthaccess::HttpRequest& request, const std::optional<QString>& file,
                                bool repeated, CheckedReply reply) const {
    if (!device_) {
        // Posted rather than called directly, so the caller does not get its reply inside its own
        // call.
        zenthaccess::post([reply] { reply(BatchFailure(zenthaccess::ZenthDeviceProblem::signing)); });
        return;
    }
    const SonioxBatch client = *this;
    device_->sign(
        request, *license_,
        [client, request, file, repeated, reply](
            zenthaccess::Outcome<zenthaccess::HttpRequest, zenthaccess::ZenthDeviceProblem> signedOutcome) {
            if (!signedOutcome.ok()) {
                reply(BatchFailure(signedOutcome.problem()));
                return;
            }
            // A cancel may arrive while the device is signing; without this test the request would
            // still go out.
            if (request.cancel && request.cancel->isCancelled()) {
                reply(BatchFailure(Cancelled{}));
                return;
            }
            auto answered = [client, request, file, repeated, reply](zenthaccess::TransportOutcome outcome) {
                if (!outcome.ok()) {
                    // Takes the caller's request, whose cancel token lets failure() tell a cancel
                    // from a network failure.
                    reply(HTTPClient::failure(request, outcome.problem()));
                    return;
                }
                const zenthaccess::HttpAnswer& answer = outcome.value();
                // On the repetition this test is skipped, so a second refusal ends as an ordinary
                // HTTP error instead of looping.
                if (!repeated && zenthaccess::isUnknownDevice(answer.status, answer.data)) {
                    // The relay forgot this device: register again, once.
                    client.device_->forget(*client.license_);
                    // Starts from the unsigned request so that it gets a new signature.
                    client.signedRequest(request, file, true, reply);
                    return;
                }
                if (answer.status >= 200 && answer.status <= 299)
                    reply(answer.data);
                else
                    reply(BatchFailure(BatchError::http(BatchProvider::soniox, answer.status,
                                                        HTTPClient::errorMessage(answer.data))));
            };
            // Uses upload() and data() rather than HTTPClient::checked(), because the raw status
            // and body are needed to recognise an unknown device.
            if (file)
                client.http_->upload(signedOutcome.value(), *file, std::move(answered));
            else
                client.http_->data(signedOutcome.value(), std::move(answered));
        },
        zenthaccess::ProxyUsage::Feature::file);
}

// Both ids are put into the paths unescaped, so they must have passed isUsableID().
void SonioxBatch::cleanUp(const QString& base, const std::optional<QString>& transcriptionID,
                          const QString& fileID) const {
    const SonioxBatch client = *this;
    // Keeps the client and the finished address by value, as it may run long after this method has
    // returned.
    const auto deleteFile = [client, url = base + QStringLiteral("/files/") + fileID] {
        client.checked(client.request("DELETE", url), std::nullopt, [](auto) {});
    };
    // With a job, the file's deletion starts from the reply to the job's deletion, whether that
    // succeeded or not.
    if (!transcriptionID) {
        deleteFile();
        return;
    }
    // The job first: the service keeps a file while a job refers to it.
    checked(request("DELETE", base + QStringLiteral("/transcriptions/") + *transcriptionID), std::nullopt,
            [deleteFile](auto) { deleteFile(); });
}

} // namespace batchtranscription
