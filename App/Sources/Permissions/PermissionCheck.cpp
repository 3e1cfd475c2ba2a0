/*
 * Asks the PulseAudio server which devices a recording could use and turns the reply into rows of
 * a list model. refresh() runs the query on a pool thread and posts the answer to the application
 * object's thread, where finished() adjusts it, replaces the rows and emits the signals. The rows
 * and the two refresh flags have no lock, so they are used on that thread only, while ask() works
 * on local state.
 */
#include "PermissionCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <utility>
#include <pulse/pulseaudio.h>

namespace app {

namespace {

QString permissionText(const char* text) {
    return QCoreApplication::translate("PermissionCheck", text);
}

// One connection's state while the query runs; the callbacks fill it.
struct Query {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Set by any reply, even one without data, so it ends the wait but does not promise that the
    // two names are filled.
    bool serverInfo = false;
    QByteArray defaultSource;
    QByteArray defaultSink;
    // Lookups whose closing call has not come yet; ask() raises it and the callbacks lower it.
    int pending = 0;
    bool microphone = false;
    bool monitor = false;
};

// The names are copied because the server info belongs to the library and is valid only during the
// callback. A missing name becomes empty, and ask() then skips that lookup.
void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* query = static_cast<Query*>(data);
    if (info) {
        query->defaultSource = info->default_source_name ? info->default_source_name : "";
        query->defaultSink = info->default_sink_name ? info->default_sink_name : "";
    }
    query->serverInfo = true;
}

// PulseAudio calls this with the source and then once more with a nonzero eol. A failed lookup
// gives a negative eol, which also counts as finished and leaves microphone false.
void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* query = static_cast<Query*>(data);
    if (eol) {
        --query->pending;
        return;
    }
    // A monitor is never the microphone.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX) query->microphone = true;
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* query = static_cast<Query*>(data);
    if (eol) {
        --query->pending;
        return;
    }
    if (info && info->monitor_source_name && *info->monitor_source_name) query->monitor = true;
}

} // namespace

// Sets the default hooks. The one for query captures nothing of this object, because it runs on a
// worker thread that may outlast it.
PermissionCheck::PermissionCheck(QObject* parent)
    : QAbstractListModel(parent), alive_(std::make_shared<bool>(true)) {
    query = [] { return ask(); };
    heard = [] { return QSettings().value(QStringLiteral("systemAudioConfirmed")).toBool(); };
    launch = [](const QString& entry) {
        QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
    };
}

// The lambda posted by refresh() holds a weak pointer to alive_, which has expired once this
// object is gone.
PermissionCheck::~PermissionCheck() {
    *alive_ = false;
}

// With an equal row count the rows stay in place and only their data is announced. Going from no
// rows to two changes the count, which needs a model reset.
void PermissionCheck::setItems(const QList<Item>& items) {
    if (items == items_) return;
    if (items.size() == items_.size()) {
        items_ = items;
        if (!items_.isEmpty()) emit dataChanged(index(0), index(int(items_.size()) - 1));
    } else {
        beginResetModel();
        items_ = items;
        endResetModel();
    }
    emit itemsChanged();
}

// An unknown status does not block: without a sound server both rows are unknown and the list is
// empty.
QList<PermissionCheck::Item> PermissionCheck::blocking() const {
    QList<Item> found;
    for (const Item& item : items_)
        if (item.required && item.status == Status::denied) found << item;
    return found;
}

// again_ is a flag, not a counter: three calls during a running query lead to one further query.
void PermissionCheck::refresh() {
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    emit refreshingChanged();
    QPointer<PermissionCheck> self(this);
    std::weak_ptr<bool> alive = alive_;
    // Copied here so that the worker thread does not read a member of an object that may be
    // destroyed meanwhile.
    auto work = query;
    QThreadPool::globalInstance()->start([self, alive, work] {
        const Answer answer = work ? work() : Answer{};
        const QString entry = soundSettingsEntry();
        // The application object is the receiver, so the lambda is delivered even when this object
        // is gone and has to check that itself.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, answer, entry] {
                if (alive.expired() || !self) return;
                self->finished(answer, entry);
            },
            Qt::QueuedConnection);
    });
}

void PermissionCheck::finished(const Answer& answer, const QString& entry) {
    // A readable monitor says only that the meeting app's sound could be recorded: "Erlaubt" once
    // a recording has heard it, until then it is checked at the first recording.
    Answer shown = answer;
    if (shown.otherAudio == Status::granted && !(heard && heard())) shown.otherAudio = Status::notAsked;
    setItems(itemsFor(shown, entry));
    // Cleared before the repeat below, or refresh() would only set again_ and return.
    refreshing_ = false;
    emit refreshingChanged();
    emit refreshed();
    if (std::exchange(again_, false)) refresh();
}

// Does nothing unless the row is denied and has a settings entry, the same condition under which
// HasButtonRole is true.
void PermissionCheck::openSettings(const QString& id) {
    for (const Item& item : std::as_const(items_))
        if (item.id == id && item.status == Status::denied && !item.settingsURL.isEmpty() && launch)
            launch(item.settingsURL);
}

QList<PermissionCheck::Item> PermissionCheck::itemsFor(const Answer& answer, const QString& settingsEntry) {
    return {
        {QStringLiteral("mic"), permissionText("Mikrofon"), permissionText("deine Beiträge aufnehmen"), answer.microphone, true,
         settingsEntry},
        {QStringLiteral("audio"), permissionText("Audioaufnahme"), permissionText("den Ton der Meeting-App aufnehmen"), answer.otherAudio,
         true, settingsEntry},
    };
}

QString PermissionCheck::detail(const Item& item) {
    switch (item.status) {
    case Status::granted:
        return permissionText("Erlaubt: %1.").arg(item.purpose);
    case Status::denied:
        return permissionText("Nicht erlaubt. Ohne sie kann veskara_ nicht %1.").arg(item.purpose);
    case Status::notAsked:
        return permissionText("Wird bei der ersten Aufnahme geprüft: %1.").arg(item.purpose);
    case Status::unknown:
        break;
    }
    return permissionText("Noch nicht möglich, kein Tonserver oder kein Gerät: %1.").arg(item.purpose);
}

QString PermissionCheck::statusName(Status status) {
    switch (status) {
    case Status::granted:
        return QStringLiteral("granted");
    case Status::denied:
        return QStringLiteral("denied");
    case Status::notAsked:
        return QStringLiteral("notAsked");
    case Status::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Both statuses start as unknown and change only on evidence, so a timeout leaves them unknown.
// One deadline covers all waits: if connecting takes 2000 of 3000 ms, the later replies share the
// remaining 1000 ms.
PermissionCheck::Answer PermissionCheck::ask(int timeoutMs) {
    Answer answer;
    Query q;
    q.loop = pa_mainloop_new();
    if (!q.loop) return answer;
    q.context = pa_context_new(pa_mainloop_get_api(q.loop), "veskara");
    if (!q.context) {
        pa_mainloop_free(q.loop);
        return answer;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Drives the loop until done() holds; false means the time ran out or the loop failed. The
    // callbacks run inside dispatch on this same thread, so Query needs no lock.
    const auto run = [&](const std::function<bool()>& done) {
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // The timeout is in microseconds, so one round waits at most 100 ms; the cap also
            // keeps the value within int.
            if (pa_mainloop_prepare(q.loop, int(std::min<long long>(left.count(), 100'000))) < 0) return false;
            if (pa_mainloop_poll(q.loop) < 0) return false;
            if (pa_mainloop_dispatch(q.loop) < 0) return false;
        }
        return true;
    };
    bool ready = false;
    // NOAUTOSPAWN keeps the check from starting a sound server just to ask it.
    if (pa_context_connect(q.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        run([&] {
            // A failed or ended connection is no longer good, so a refusal ends the wait at once
            // and not at the deadline.
            const pa_context_state_t state = pa_context_get_state(q.context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        ready = pa_context_get_state(q.context) == PA_CONTEXT_READY;
    }
    if (!ready) {
        const int error = pa_context_errno(q.context);
        // Refused by the server: it is there but will not let us in.
        if (error == PA_ERR_ACCESS || error == PA_ERR_AUTHKEY) {
            answer.microphone = Status::denied;
            answer.otherAudio = Status::denied;
        }
    } else {
        pa_operation_unref(pa_context_get_server_info(q.context, onServerInfo, &q));
        if (run([&] { return q.serverInfo; })) {
            if (!q.defaultSource.isEmpty()) {
                ++q.pending;
                pa_operation_unref(pa_context_get_source_info_by_name(q.context, q.defaultSource.constData(),
                                                                      onSource, &q));
            }
            if (!q.defaultSink.isEmpty()) {
                ++q.pending;
                pa_operation_unref(pa_context_get_sink_info_by_name(q.context, q.defaultSink.constData(),
                                                                    onSink, &q));
            }
            // The result is not needed, as partial answers count: if only the source replied in
            // time, the microphone is granted and the other audio stays unknown.
            run([&] { return q.pending <= 0; });
            if (q.microphone) answer.microphone = Status::granted;
            if (q.monitor) answer.otherAudio = Status::granted;
        }
    }
    // The context goes before the loop, because it works through the loop's API.
    pa_context_disconnect(q.context);
    pa_context_unref(q.context);
    pa_mainloop_free(q.loop);
    return answer;
}

// The list order is the preference: the first entry found wins, even when several are installed.
QString PermissionCheck::soundSettingsEntry() {
    static const QStringList names{
        QStringLiteral("gnome-sound-panel.desktop"),       QStringLiteral("org.pulseaudio.pavucontrol.desktop"),
        QStringLiteral("pavucontrol.desktop"),             QStringLiteral("kcm_pulseaudio.desktop"),
        QStringLiteral("xfce4-pulseaudio-plugin.desktop"), QStringLiteral("org.gnome.Settings.desktop"),
    };
    for (const QString& name : names) {
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

int PermissionCheck::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant PermissionCheck::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const Item& item = items_.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case TitleRole:
        return item.title;
    case StatusRole:
        return statusName(item.status);
    case DetailRole:
        return detail(item);
    case HasButtonRole:
        return item.status == Status::denied && !item.settingsURL.isEmpty();
    case RequiredRole:
        return item.required;
    default:
        return {};
    }
}

QHash<int, QByteArray> PermissionCheck::roleNames() const {
    return {{IdRole, "itemId"},       {TitleRole, "title"},         {StatusRole, "status"},
            {DetailRole, "detail"},   {HasButtonRole, "hasButton"}, {RequiredRole, "required"}};
}

} // namespace app
