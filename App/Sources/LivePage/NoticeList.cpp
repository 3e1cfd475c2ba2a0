#include "NoticeList.h"
#include "LivePageText.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"

#include <QCoreApplication>
#include <QSet>

namespace livepage {

namespace {
using audiocapture::TrackKind;
using Kind = livetranscription::LiveConnectionStatus::Kind;
constexpr TrackKind tracks[] = {TrackKind::mic, TrackKind::system};

// The silence as long as it lasts: seconds for the first two minutes, then whole minutes.
QString silenceText(const QString& label, const std::map<TrackKind, int>& silentSeconds, TrackKind track) {
    const auto given = silentSeconds.find(track);
    const int seconds = given == silentSeconds.end() ? 20 : std::max(given->second, 20);
    if (seconds < 120) return ui("%1 liefert seit %2 Sekunden kein Signal").arg(label).arg(seconds);
    return ui("%1 liefert seit %2 Minuten kein Signal").arg(label).arg(seconds / 60);
}
} // namespace

std::vector<Notice> buildNotices(const NoticeInput& in) {
    std::vector<Notice> list;
    // Set up on no track: the transcript column says it once, with the way to the settings.
    const bool noLiveAtAll = in.recording && std::all_of(std::begin(tracks), std::end(tracks), [&in](TrackKind t) {
                                 return in.liveSetupFailures.contains(t);
                             });
    if (in.startError)
        list.push_back({"start", *in.startError, "exclamationmark.triangle.fill", Notice::Tint::red, {}});
    for (TrackKind track : tracks) {
        const auto u = in.unsavedTracks.find(track);
        if (u == in.unsavedTracks.end()) continue;
        if (u->second.diskFull)
            list.push_back({"disk-full",
                            ui("Der Speicherplatz ist voll: die Aufnahme wird ab hier nicht gesichert, bis wieder "
                               "Platz frei ist. Was bis jetzt aufgenommen ist, bleibt erhalten."),
                            "xmark.octagon.fill", Notice::Tint::red,
                            ui("Gib Speicherplatz frei, etwa im Papierkorb oder im Download-Ordner. veskara "
                               "schreibt dann von selbst weiter und füllt die Lücke mit Stille.")});
        else
            list.push_back({"unsaved-" + audiocapture::toString(track),
                            ui("%1: die Aufnahme wird ab hier nicht gesichert. Was bis jetzt aufgenommen ist, "
                               "bleibt erhalten.")
                                .arg(app::trackLabel(track)),
                            "xmark.octagon.fill", Notice::Tint::red, u->second.reason});
    }
    for (TrackKind track : tracks) {
        const QString kind = audiocapture::toString(track);
        const QString label = app::trackLabel(track);
        using Loss = audiocapture::RecordingSession::Loss;
        if (const auto l = in.lostTracks.find(track); l != in.lostTracks.end()) {
            if (l->second == Loss::server)
                list.push_back({"server-lost",
                                ui("Audio-Server nicht mehr erreichbar – die Lücke wird mit Stille gefüllt, bis "
                                   "er zurück ist"),
                                "mic.slash.fill", Notice::Tint::red,
                                ui("PulseAudio oder PipeWire antwortet nicht mehr. veskara versucht es jede "
                                   "Sekunde wieder und nimmt dann von selbst weiter auf.")});
            else if (track == TrackKind::mic)
                list.push_back({"lost-mic",
                                ui("Mikrofon nicht mehr verfügbar – die Lücke wird mit Stille gefüllt, bis es "
                                   "zurück ist"),
                                "mic.slash.fill", Notice::Tint::red,
                                ui("Das Mikrofon wurde getrennt oder abgeschaltet. Sobald es oder ein anderes "
                                   "wieder da ist, nimmt veskara von selbst weiter auf.")});
            else
                list.push_back({"lost-system",
                                ui("Meeting-Ton nicht mehr verfügbar – die Lücke wird mit Stille gefüllt, bis "
                                   "er zurück ist"),
                                "speaker.slash.fill", Notice::Tint::red,
                                ui("Das Ausgabegerät wurde getrennt oder abgeschaltet. Sobald es oder ein "
                                   "anderes wieder da ist, nimmt veskara von selbst weiter auf.")});
        } else if (const auto f = in.trackFailures.find(track); f != in.trackFailures.end())
            list.push_back({"fail-" + kind, f->second, "xmark.octagon.fill", Notice::Tint::red, {}});
        else if (const auto d = in.driftingTracks.find(track); d != in.driftingTracks.end())
            list.push_back(
                {"drift-" + kind,
                 ui("%1: Aufnahme läuft nicht im Takt (%2 s Abweichung)").arg(label).arg(std::abs(d->second)),
                 "exclamationmark.triangle.fill", Notice::Tint::red,
                 ui("Die Spur nimmt langsamer oder schneller auf als die Uhr läuft. Stoppe die "
                    "Aufnahme und starte sie neu.")});
        else if (in.silentTracks.contains(track))
            list.push_back({"silent-" + kind,
                            silenceText(label, in.silentSeconds, track),
                            "speaker.slash.fill",
                            Notice::Tint::orange,
                            {}});
        if (const auto s = in.liveStatus.find(track); s != in.liveStatus.end()) {
            const auto& status = s->second;
            const bool setupFailed = in.liveSetupFailures.contains(track);
            if (status.kind == Kind::failed && setupFailed) {
                // One notice for the reason both tracks share.
                if (!noLiveAtAll)
                    list.push_back({"live-setup", status.text, "text.badge.xmark", Notice::Tint::red, {},
                                    QStringLiteral("transcription")});
            } else if (status.kind == Kind::failed)
                list.push_back({"live-" + kind, status.text, "text.badge.xmark", Notice::Tint::red, {}, QString()});
            else if (status.kind == Kind::reconnecting)
                // The reason is said on the page, not only in the tooltip: it is why no line comes.
                list.push_back(
                    {"live-" + kind,
                     ui("Live-Transkript (%1) verbindet neu … (%2)").arg(label).arg(status.attempt) +
                         (status.text.isEmpty() ? QString() : QStringLiteral(": ") + status.text),
                     "arrow.triangle.2.circlepath", Notice::Tint::orange, status.text});
            else if (status.kind == Kind::preparing && in.recording)
                list.push_back({"live-" + kind, status.text, "hourglass", Notice::Tint::graphite, {}});
        }
    }
    if (in.microphoneNote) {
        const auto& note = *in.microphoneNote;
        switch (note.kind) {
        case app::MicrophoneNote::Kind::switched:
            list.push_back({"mic-switched",
                            ui("Mikrofon gewechselt auf „%1“, Aufnahme läuft weiter").arg(note.device),
                            "arrow.triangle.swap",
                            Notice::Tint::orange,
                            {}});
            break;
        case app::MicrophoneNote::Kind::previousAvailable:
            list.push_back({"mic-back",
                            ui("„%1“ ist wieder da – Zurückwechseln in der Aufnahme-Kapsel").arg(note.device),
                            "arrow.uturn.backward",
                            Notice::Tint::graphite,
                            {}});
            break;
        case app::MicrophoneNote::Kind::noSound:
            list.push_back({"mic-nosound", ui("Kein Ton vom Mikrofon – die Spur läuft mit Stille weiter"),
                            "mic.slash.fill", Notice::Tint::red,
                            ui("Sobald das Mikrofon wieder Ton liefert, nimmt veskara_ es weiter auf; die Zeit "
                               "ohne Ton bleibt als Stille auf seiner Spur und steht als Lücke im Transkript. "
                               "Der Meeting-Ton läuft weiter.")});
            break;
        }
    }
    QSet<QString> seen;
    std::vector<Notice> unique;
    for (Notice& n : list)
        if (!seen.contains(n.id)) {
            seen.insert(n.id);
            unique.push_back(std::move(n));
        }
    const qsizetype first = std::max<qsizetype>(0, in.messages.size() - 2);
    for (qsizetype i = first; i < in.messages.size(); ++i)
        unique.push_back({"message-" + QString::number(i - first) + "-" + in.messages[i],
                          in.messages[i],
                          "info.circle.fill",
                          Notice::Tint::graphite,
                          {}});
    if (in.recoveredCount >= 1 && !in.recording)
        unique.push_back(
            {"recovered",
             in.recoveredCount == 1
                 ? ui("Eine unterbrochene Aufnahme wurde wiederhergestellt.")
                 : ui("%1 unterbrochene Aufnahmen wurden wiederhergestellt.").arg(in.recoveredCount),
             "arrow.counterclockwise.circle.fill",
             Notice::Tint::graphite,
             {}});
    return unique;
}

NoticeListModel::NoticeListModel(QObject* parent) : QAbstractListModel(parent) {
    setRecorder(LiveContext::shared().recorder);
}

void NoticeListModel::setRecorder(app::RecorderController* recorder) {
    if (recorder_) disconnect(recorder_, nullptr, this, nullptr);
    recorder_ = recorder;
    if (recorder_) {
        for (auto signal :
             {&app::RecorderController::startErrorChanged, &app::RecorderController::trackFailuresChanged,
              &app::RecorderController::driftingTracksChanged, &app::RecorderController::silentTracksChanged,
              &app::RecorderController::liveStatusChanged, &app::RecorderController::microphoneNoteChanged,
              &app::RecorderController::messagesChanged, &app::RecorderController::recoveredCountChanged,
              &app::RecorderController::phaseChanged, &app::RecorderController::unsavedTracksChanged,
              &app::RecorderController::lostTracksChanged})
            connect(recorder_, signal, this, &NoticeListModel::rebuild);
    }
    rebuild();
}

NoticeInput NoticeListModel::input(const app::RecorderController& r) {
    NoticeInput in;
    in.startError = r.startError();
    in.trackFailures = r.trackFailures();
    for (const auto& [track, error] : r.unsavedTracks())
        in.unsavedTracks[track] = {error.description(), error.diskFull()};
    in.lostTracks = r.lostTracks();
    in.driftingTracks = r.driftingTracks();
    in.silentTracks = r.silentTracks();
    in.silentSeconds = r.silentSeconds();
    in.liveStatus = r.liveStatus();
    in.liveSetupFailures = r.liveSetupFailures();
    in.microphoneNote = r.microphoneNote();
    in.messages = r.messages();
    in.recoveredCount = r.recoveredCount();
    in.recording = r.phaseKind() == app::RecorderController::PhaseKind::recording;
    return in;
}

void NoticeListModel::rebuild() {
    std::vector<Notice> next = recorder_ ? buildNotices(input(*recorder_)) : std::vector<Notice>{};
    const bool sameIds = next.size() == notices_.size() &&
                         std::equal(next.begin(), next.end(), notices_.begin(),
                                    [](const Notice& a, const Notice& b) { return a.id == b.id; });
    if (sameIds) {
        if (next == notices_) return;
        notices_ = std::move(next);
        emit dataChanged(index(0), index(int(notices_.size()) - 1));
        return;
    }
    beginResetModel();
    notices_ = std::move(next);
    endResetModel();
    emit countChanged();
}

int NoticeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(notices_.size());
}

QVariant NoticeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(notices_.size())) return {};
    const Notice& n = notices_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return n.id;
    case Qt::DisplayRole:
    case TextRole:
        return n.text;
    case SymbolRole:
        return icon(n.symbol);
    case TintRole:
        return tintName(n.tint);
    case TipRole:
        return n.detail.value_or(n.text);
    case SettingsAreaRole:
        return n.settingsArea;
    default:
        return {};
    }
}

QHash<int, QByteArray> NoticeListModel::roleNames() const {
    return {{IdRole, "noticeId"},
            {TextRole, "text"},
            {SymbolRole, "symbol"},
            {TintRole, "tint"},
            {TipRole, "tip"},
            {SettingsAreaRole, "settingsArea"}};
}

QString NoticeListModel::icon(const QString& symbol) {
    if (symbol.startsWith(QLatin1String("exclamationmark"))) return QStringLiteral("warning");
    if (symbol.startsWith(QLatin1String("xmark")) || symbol == QLatin1String("text.badge.xmark"))
        return QStringLiteral("xmark-circle");
    if (symbol.startsWith(QLatin1String("mic"))) return QStringLiteral("mic");
    if (symbol.startsWith(QLatin1String("info"))) return QStringLiteral("info");
    if (symbol.startsWith(QLatin1String("speaker"))) return QStringLiteral("waveform");
    if (symbol.startsWith(QLatin1String("arrow"))) return QStringLiteral("arrow-up-right");
    if (symbol == QLatin1String("hourglass")) return QStringLiteral("info");
    return QStringLiteral("info");
}

QString NoticeListModel::tintName(Notice::Tint tint) {
    switch (tint) {
    case Notice::Tint::red:
        return QStringLiteral("red");
    case Notice::Tint::orange:
        return QStringLiteral("orange");
    case Notice::Tint::graphite:
        return QStringLiteral("graphite");
    }
    return {};
}

} // namespace livepage
