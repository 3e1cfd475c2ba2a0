#pragma once

#include "MeetingDetection/MeetingAutopilot.h"
#include "MeetingDetection/MicrophoneUsage.h"
#include "Support/Clock.h"

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class RecorderController;

// The detection setting, stored under "meetingDetection"; missing or unknown reads as `ask`.
enum class MeetingDetectionMode { off, ask, automatic };
QString meetingDetectionModeRaw(MeetingDetectionMode mode);
MeetingDetectionMode meetingDetectionModeOf(const QVariant& stored);
QString meetingDetectionModeTitle(MeetingDetectionMode mode);

// The application's one meeting-detection object: every 2 s it asks who records from the
// microphone, advances the detector and the autopilot and carries out their actions on the
// recording controller; during a recording it checks at most every 30 s for a new call. The
// user's answers come back through the invokables. Main thread only; the microphone query waits
// on the sound server's own thread, never on this one.
class MeetingWatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mode READ modeRaw WRITE setModeRaw NOTIFY modeChanged)
    Q_PROPERTY(QStringList ignoredApps READ ignoredApps WRITE setIgnoredApps NOTIFY ignoredAppsChanged)
    Q_PROPERTY(QString hint READ hintName NOTIFY pilotChanged)
    Q_PROPERTY(QString switchOffer READ switchOfferName NOTIFY pilotChanged)
public:
    struct Environment {
        support::Clock* clock = nullptr;                              // default: the system clock
        std::shared_ptr<QSettings> defaults;                          // default: QSettings()
        std::shared_ptr<meetingdetection::MicrophoneUsage> microphone; // default: PulseAudio
        qint64 ownPid = 0;                                            // default: this process
        bool polls = true;                                            // false: nothing is polled
        // Shows the detection prompt for an application, or hides it with none.
        std::function<void(const std::optional<meetingdetection::MeetingApp>&)> prompt;
    };

    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr qint64 callCheckSeconds = 30;

    MeetingWatcher(RecorderController& recorder, Environment environment, QObject* parent = nullptr);
    ~MeetingWatcher() override;

    MeetingDetectionMode mode() const { return mode_; }
    void setMode(MeetingDetectionMode mode);
    QString modeRaw() const { return meetingDetectionModeRaw(mode_); }
    void setModeRaw(const QString& raw) { setMode(meetingDetectionModeOf(raw)); }
    const QStringList& ignoredApps() const { return ignoredApps_; }
    // The first-recording notice counts as read ("recordingConsentConfirmed").
    void confirmRecordingConsent();
    void setIgnoredApps(const QStringList& apps);
    const meetingdetection::MeetingAutopilot& pilot() const { return pilot_; }
    QString hintName() const { return pilot_.hint() ? pilot_.hint()->name : QString(); }
    QString switchOfferName() const { return pilot_.switchOffer() ? pilot_.switchOffer()->name : QString(); }

    // A poll has asked the sound server and waits for its answer.
    bool awaitingAnswer() const { return awaitingAnswer_; }

    // The detection prompt, once the views exist.
    void setPrompt(std::function<void(const std::optional<meetingdetection::MeetingApp>&)> prompt) {
        environment_.prompt = std::move(prompt);
    }

    Q_INVOKABLE void recordDetected();
    Q_INVOKABLE void dismissDetected();
    Q_INVOKABLE void acceptSwitch();
    Q_INVOKABLE void declineSwitch();
    Q_INVOKABLE void ignore(const QString& name);

signals:
    void modeChanged();
    void ignoredAppsChanged();
    void pilotChanged();

private:
    using Recorder = meetingdetection::MeetingAutopilot::Recorder;
    Recorder recorderState() const;
    void setPilot(const meetingdetection::MeetingAutopilot& pilot);
    void scheduleNextPoll();
    void poll();
    void pollWhileOff();
    void pollWith(const std::optional<QSet<QString>>& users);
    void perform(const meetingdetection::MeetingAutopilot::Actions& actions);
    void checkForNewCall();
    void resetCallCheck();
    void updatePrompt(const std::optional<meetingdetection::MeetingApp>& app);

    RecorderController& recorder_;
    Environment environment_;
    support::Clock& clock_;
    QStringList ignoredApps_;
    MeetingDetectionMode mode_ = MeetingDetectionMode::ask;
    meetingdetection::MeetingAutopilot pilot_;
    meetingdetection::MeetingDetector detector_{5, 10};
    std::unique_ptr<support::TimerHandle> polling_;
    bool awaitingAnswer_ = false;
    std::optional<QDateTime> callCheckAt_; // none: the distant past
    std::optional<QString> firstTitle_;
    std::optional<QString> previousTitle_;
    std::optional<QDateTime> offeredEventStart_;
    std::optional<QDateTime> checkedRecordingStart_;
};

} // namespace app
