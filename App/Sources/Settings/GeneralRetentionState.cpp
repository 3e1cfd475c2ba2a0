/*
 * Offers the retention periods for audio and content and applies the user's choice. An audio
 * period is stored at once and followed by a purge. A content period is first checked against the
 * library: if meetings would be affected, days and count are kept as pending, and only confirm()
 * stores the period, while cancel() drops it. Values on show are read from settings and recorder,
 * whose signals are passed on.
 */
#include "GeneralRetentionState.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Design/UiClock.h"
#include "App/Sources/Startup/Services.h"
#include "Storage/Database/AppDatabase.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <stdexcept>
#include <utility>

namespace app {

namespace {

QString retentionText(const char* text) {
    return QCoreApplication::translate("GeneralSettings", text);
}

QVariantMap option(int days, const QString& title) {
    return {{QStringLiteral("value"), days}, {QStringLiteral("title"), title}};
}

} // namespace

// Takes its parts from the shared Services, so these must be filled before this object is created;
// it does not look again later. A part of another type or none becomes null.
GeneralRetentionState::GeneralRetentionState(QObject* parent) : QObject(parent) {
    const Services& services = Services::shared();
    auto* model = qobject_cast<AppModel*>(services.model);
    use(qobject_cast<TranscriptionSettings*>(services.settings), qobject_cast<RecorderController*>(services.recorder),
        model ? model->database() : nullptr);
}

// Can be called again with other parts, each of which may be null. Old connections are cut first,
// and all three signals are sent at the end because each value may differ with the new sources.
void GeneralRetentionState::use(TranscriptionSettings* settings, RecorderController* recorder,
                                std::shared_ptr<storage::AppDatabase> database) {
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    settings_ = settings;
    recorder_ = recorder;
    database_ = std::move(database);
    if (settings_) {
        connections_ << connect(settings_, &TranscriptionSettings::audioRetentionDaysChanged, this,
                                &GeneralRetentionState::audioDaysChanged);
        connections_ << connect(settings_, &TranscriptionSettings::contentRetentionDaysChanged, this,
                                &GeneralRetentionState::contentDaysChanged);
    }
    if (recorder_)
        connections_ << connect(recorder_, &RecorderController::retentionMessageChanged, this,
                                &GeneralRetentionState::messageChanged);
    emit audioDaysChanged();
    emit contentDaysChanged();
    emit messageChanged();
}

QVariantList GeneralRetentionState::audioOptions() const {
    return {option(1, retentionText("1 Tag")), option(7, retentionText("7 Tage")), option(30, retentionText("30 Tage"))};
}

// 0 stands for no deletion, and chooseContent() skips the count for it.
QVariantList GeneralRetentionState::contentOptions() const {
    return {option(0, retentionText("Nie löschen")), option(90, retentionText("90 Tage")), option(365, retentionText("1 Jahr")),
            option(730, retentionText("2 Jahre"))};
}

// Without settings the value is still one of audioOptions(), so the selection has an entry to
// show.
int GeneralRetentionState::audioDays() const {
    return settings_ ? settings_->audioRetentionDays() : 7;
}

int GeneralRetentionState::contentDays() const {
    return settings_ ? settings_->contentRetentionDays() : 0;
}

QString GeneralRetentionState::confirmation() const {
    return retentionText("Mit dieser Frist werden Transkript und Zusammenfassung von %1 älteren Meeting(s) sofort gelöscht, "
              "auch auf deinen anderen Geräten. Das lässt sich nicht rückgängig machen.")
        .arg(pendingCount_);
}

QString GeneralRetentionState::message() const {
    return recorder_ ? recorder_->retentionMessage().value_or(QString()) : QString();
}

void GeneralRetentionState::chooseAudio(int days) {
    // Choosing the current period again must not start another purge.
    if (!settings_ || days == settings_->audioRetentionDays()) return;
    settings_->setAudioRetentionDays(days);
    purge();
}

// Example: 90 days with 3 expired meetings becomes pending as (90, 3) and the stored period stays;
// with none expired, 90 is stored at once, without a question.
void GeneralRetentionState::chooseContent(int days) {
    if (!settings_) return;
    setProblem({});
    if (days > 0) {
        int count = 0;
        try {
            // A missing library is treated like a failed count: without a number the user could
            // not be asked, so the period must not change.
            if (!database_) throw std::runtime_error("no library");
            count = database_->expiredContentCount(days, std::nullopt, std::nullopt, keltoui::uiClock().now());
        } catch (const std::exception&) {
            setProblem(retentionText("Die betroffenen Meetings konnten nicht gezählt werden. Die Frist bleibt, wie sie war."));
            return;
        }
        if (count > 0) return setPending(days, count);
    }
    settings_->setContentRetentionDays(days);
}

// A count of 0 means nothing is pending, so a second call does nothing. The days are copied first
// because setPending(0, 0) overwrites them, and the new period is stored before the purge starts.
void GeneralRetentionState::confirm() {
    if (pendingCount_ == 0) return;
    const int days = pendingDays_;
    setPending(0, 0);
    if (settings_) settings_->setContentRetentionDays(days);
    purge();
}

void GeneralRetentionState::cancel() {
    setPending(0, 0);
}

// The signal follows the count, the one pending value that confirmation() shows. std::exchange
// stores the new count before the signal, so listeners already read it.
void GeneralRetentionState::setPending(int days, int count) {
    pendingDays_ = days;
    if (std::exchange(pendingCount_, count) != count) emit pendingChanged();
}

void GeneralRetentionState::setProblem(const QString& problem) {
    if (std::exchange(problem_, problem) != problem) emit problemChanged();
}

// Without a recorder no purge is started; the chosen period stays stored all the same.
void GeneralRetentionState::purge() {
    if (recorder_) recorder_->purgeExpiredAudio(keltoui::uiClock().now());
}

} // namespace app
