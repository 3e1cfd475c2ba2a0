#include "App/Sources/LibraryViews/TranscriptComparison.h"

namespace app {

TranscriptComparison::TranscriptComparison(std::shared_ptr<storage::AppDatabase> database,
                                           audiocapture::RecordingStore store,
                                           TranscriptionSettings* settings, QObject* parent)
    : QObject(parent), database_(std::move(database)), store_(std::move(store)), settings_(settings) {}

void TranscriptComparison::setStates(const QHash<QUuid, State>& states) {
    const bool changed = states != states_;
    states_ = states;
    if (changed) emit statesChanged();
}

QString TranscriptComparison::kind(const QUuid& meetingId) const {
    const auto it = states_.constFind(meetingId);
    if (it == states_.constEnd()) return {};
    switch (it->kind) {
    case State::Kind::running:
        return QStringLiteral("running");
    case State::Kind::done:
        return QStringLiteral("done");
    case State::Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString TranscriptComparison::text(const QUuid& meetingId) const {
    return states_.value(meetingId).text;
}

QUrl TranscriptComparison::result(const QUuid& meetingId) const {
    return states_.value(meetingId).result;
}

} // namespace app
