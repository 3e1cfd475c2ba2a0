/*
 * Wraps audiocapture::RecordingSession in the CaptureSession interface by forwarding the calls,
 * and supplies the factory that makes such sessions.
 */
#include "App/Sources/Recorder/CaptureSession.h"

namespace app {

namespace {

class PulseCaptureSession : public CaptureSession {
public:
    PulseCaptureSession(const RecordingStore& store, audiocapture::RecordingSession::Callbacks callbacks,
                        const QUuid& id, const std::optional<QUuid>& partOf, const QDateTime& now,
                        support::Clock& clock)
        : session_(store, std::move(callbacks), id, partOf, now, clock) {}

    QUuid id() const override { return session_.id(); }
    RecordingManifest manifest() const override { return session_.manifest(); }
    void start() override { session_.start(); }
    // Reduces each track's error to its description, so the recorder needs no error type of the
    // capture library. The map is empty when the session reports no failure.
    std::map<TrackKind, QString> failures() const override {
        std::map<TrackKind, QString> texts;
        for (const auto& [kind, error] : session_.failures())
            texts[kind] = error.description();
        return texts;
    }
    RecordingManifest stop() override { return session_.stop(); }
    bool manifestSaved() const override { return session_.manifestSaved(); }
    std::map<TrackKind, double> trackDrift(const QDateTime& now) const override {
        return session_.trackDrift(now);
    }
    void switchMicrophoneBack() override { session_.switchMicrophoneBack(); }

private:
    audiocapture::RecordingSession session_;
};

} // namespace

// The lambda holds clock by reference, so the clock must outlive the returned factory and its
// copies. Each call makes a new session that the caller owns, and the callbacks are moved into it.
CaptureFactory pulseCapture(support::Clock& clock) {
    return [&clock](const RecordingStore& store, audiocapture::RecordingSession::Callbacks callbacks,
                    const QUuid& id, const std::optional<QUuid>& partOf,
                    const QDateTime& now) -> std::unique_ptr<CaptureSession> {
        return std::make_unique<PulseCaptureSession>(store, std::move(callbacks), id, partOf, now, clock);
    };
}

} // namespace app
