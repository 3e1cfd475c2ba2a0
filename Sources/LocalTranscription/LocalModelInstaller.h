#pragma once

#include "LocalTranscription/LocalModelFiles.h"
#include "LocalTranscription/LocalSpeechEngine.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace localtranscription {

class ModelDownload;

// The install state of one model.
struct InstallState {
    enum class Kind { downloading, failed, missing, installed };
    Kind kind = Kind::missing;
    double fraction = 0.0;  // downloading: 0...1
    bool preparing = false; // downloading: listing or preparing rather than fetching
    QString message;        // failed

    static InstallState downloading(double fraction, bool preparing) {
        return {Kind::downloading, fraction, preparing, {}};
    }
    static InstallState failed(const QString& message) { return {Kind::failed, 0.0, false, message}; }
    static InstallState missing() { return {}; }
    static InstallState installed() { return {Kind::installed, 0.0, false, {}}; }
    bool operator==(const InstallState&) const = default;
};

// Downloads, verifies and removes the on-device models, one install state per model. Each file of
// the model's table is fetched into "<name>.partial" beside its place (an interrupted download
// resumes with a range request; a server that answers with the whole file restarts it; one that
// refuses the range or answers another drops what is there; no byte for a minute, or an hour on
// one file, ends the attempt; an answer without the file is a failed attempt), checked against its pinned
// size and SHA-256 off the main thread, and only then renamed into place; a file that fails the check is
// deleted. Afterwards the engine loads what is installed. Main thread only.
class LocalModelInstaller : public QObject {
    Q_OBJECT

public:
    // No byte for this long ends a download attempt.
    static constexpr std::chrono::seconds stallTimeout{60};
    // However steadily bytes come, one attempt at one file ends after this long (what arrived is
    // kept for the next attempt).
    static constexpr std::chrono::hours fileDeadline{1};

    explicit LocalModelInstaller(std::shared_ptr<LocalSpeechEngine> engine,
                                 support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~LocalModelInstaller() override;

    // Re-reads the state of every model that is not being installed, from the remembered file
    // states; files not verified yet are checked on the engine's worker and then show.
    void refresh();
    InstallState state(LocalSpeechModel model) const { return states_.value(model, InstallState::missing()); }
    bool isInstalled(LocalSpeechModel model) const {
        return state(model).kind == InstallState::Kind::installed;
    }
    bool isRunning(LocalSpeechModel model) const { return tasks_.contains(model); }
    // Starts downloading and installing, unless an install of the model runs already.
    void install(LocalSpeechModel model);
    // Ends a running install; the state becomes `missing`.
    void cancel(LocalSpeechModel model);
    // Cancels a running install, lets the engine let go, deletes the model and loads what is left.
    void remove(LocalSpeechModel model);

    // For the settings rows: the model's raw value.
    Q_INVOKABLE void install(const QString& model);
    Q_INVOKABLE void cancel(const QString& model);
    Q_INVOKABLE void remove(const QString& model);

signals:
    void statesChanged();
    // A removal has finished (files deleted, engine prepared again).
    void removed(localtranscription::LocalSpeechModel model);

private:
    friend class ModelDownload;
    void setState(LocalSpeechModel model, const InstallState& state);
    void progress(LocalSpeechModel model, double fraction, bool preparing);
    void downloaded(LocalSpeechModel model);
    void finished(LocalSpeechModel model, const InstallState& state);

    std::shared_ptr<LocalSpeechEngine> engine_;
    support::Clock& clock_;
    QNetworkAccessManager* network_;
    QSet<LocalSpeechModel> verifying_;
    QHash<LocalSpeechModel, InstallState> states_;
    QHash<LocalSpeechModel, QPointer<ModelDownload>> tasks_;
};

} // namespace localtranscription
