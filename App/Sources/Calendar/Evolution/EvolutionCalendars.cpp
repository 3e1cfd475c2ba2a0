// The module "veskara-desktop-calendars": Evolution Data Server behind EvolutionCalendars.
// GLib's headers name struct members "signals": they come before any Qt header.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include "App/Sources/Calendar/EvolutionCalendars.h"

#include "CalendarSources/ICSCalendar.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <mutex>

namespace app {

namespace {

// A calendar's occurrences of a stretch, as of one revision of its contents.
struct CalendarExpansion {
    QString revision;
    QSet<QString> addresses;
    QDateTime from;
    QDateTime to;
    QList<calendarsources::CalendarEvent> events;
};

// The registry, the calendar clients and their last expansions, kept between reads; one read at a time.
struct EvolutionCache {
    std::mutex mutex;
    ESourceRegistry* registry = nullptr;
    QHash<QString, ECalClient*> clients;
    QHash<QString, CalendarExpansion> expansions;
};

// How far an expansion reaches beyond the period asked, so that the next lookups of the same day
// are answered from it while the calendar keeps its revision.
constexpr qint64 spareSeconds = 86400;

QString backendProperty(ECalClient* client, const char* name, GCancellable* cancellable) {
    gchar* value = nullptr;
    QString text;
    if (e_client_get_backend_property_sync(E_CLIENT(client), name, &value, cancellable, nullptr) && value)
        text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

EvolutionCache& evolutionCache() {
    static EvolutionCache* cache = new EvolutionCache; // lives as long as the process
    return *cache;
}

ESourceRegistry* registryLocked(EvolutionCache& cache, GCancellable* cancellable) {
    if (cache.registry)
        return cache.registry;
    // GLib's shared session connection would end the whole process when the bus goes away.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr);
    if (!bus)
        return nullptr;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    cache.registry = e_source_registry_new_sync(cancellable, nullptr);
    return cache.registry;
}

QDateTime instantOf(ICalTime* time) {
    if (i_cal_time_is_date(time))
        return QDate(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time)).startOfDay();
    if (i_cal_time_is_utc(time))
        return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet_with_zone(time, nullptr), QTimeZone::utc());
    if (ICalTimezone* zone = i_cal_time_get_timezone(time))
        return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet_with_zone(time, zone), QTimeZone::utc());
    // Floating: the wall clock of this computer.
    return QDateTime(QDate(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time)),
                     QTime(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time)));
}

struct InstanceSink {
    QList<calendarsources::CalendarEvent>* events = nullptr;
    QSet<QString> selfEmails;
    // Per series: an occurrence of the series itself, and the moved ones read without invitees or link.
    QHash<QString, qsizetype> seriesOccurrence;
    QList<std::pair<QString, qsizetype>> bareExceptions;
};

// One occurrence: its properties read as the ICS reader reads a VEVENT, its times as EDS expanded them.
gboolean takeInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                      GError**) {
    auto* sink = static_cast<InstanceSink*>(data);
    gchar* text = i_cal_component_as_ical_string(component);
    const QString wrapped = QStringLiteral("BEGIN:VCALENDAR\r\n") + QString::fromUtf8(text) +
                            QStringLiteral("\r\nEND:VCALENDAR\r\n");
    g_free(text);
    const QList<calendarsources::ICSCalendar::RawEvent> raw = calendarsources::ICSCalendar::rawEvents(wrapped);
    if (raw.isEmpty())
        return TRUE;
    const auto& event = raw.first();
    QList<calendarsources::CalendarEvent::Invitee> invitees;
    for (const auto& invitee : event.invitees)
        if (!invitee.email || !sink->selfEmails.contains(invitee.email->toLower()))
            invitees.append(invitee);
    // An invitation the user turned down counts as declined, as a cancelled one does.
    const bool declined = std::any_of(sink->selfEmails.cbegin(), sink->selfEmails.cend(), [&](const QString& own) {
        return event.answers.value(own) == u"DECLINED";
    });
    sink->events->append({event.summary, instantOf(start), instantOf(end), bool(i_cal_time_is_date(start)),
                          event.cancelled || declined, invitees, event.joinURL});
    // EDS may mark every occurrence with its RECURRENCE-ID: the series' invitees and link are those
    // of any occurrence that has them.
    if (event.uid) {
        if ((!invitees.isEmpty() || event.joinURL) && !sink->seriesOccurrence.contains(*event.uid))
            sink->seriesOccurrence.insert(*event.uid, sink->events->size() - 1);
        if (event.recurrenceId && (invitees.isEmpty() || !event.joinURL))
            sink->bareExceptions.append({*event.uid, sink->events->size() - 1});
    }
    return TRUE;
}

// Every occurrence of one calendar in the expansion's stretch.
void expandCalendar(ECalClient* client, CalendarExpansion& expansion, GCancellable* cancellable) {
    QList<calendarsources::CalendarEvent>& events = expansion.events;
    InstanceSink sink;
    sink.events = &events;
    sink.selfEmails = expansion.addresses;
    e_cal_client_generate_instances_sync(client, time_t(expansion.from.toSecsSinceEpoch()),
                                         time_t(expansion.to.toSecsSinceEpoch()), cancellable, takeInstance, &sink);
    // A moved occurrence keeps the series' invitees and call link unless it names its own, as
    // the feed reader does.
    for (const auto& [uid, index] : std::as_const(sink.bareExceptions)) {
        const auto series = sink.seriesOccurrence.constFind(uid);
        if (series == sink.seriesOccurrence.cend())
            continue;
        const calendarsources::CalendarEvent master = events.at(*series);
        calendarsources::CalendarEvent& moved = events[index];
        if (moved.invitees.isEmpty())
            moved.invitees = master.invitees;
        if (!moved.joinURL)
            moved.joinURL = master.joinURL;
    }
}

// A text that is an e-mail address, in lower case; nothing otherwise.
std::optional<QString> addressIn(const gchar* text) {
    QString address = QString::fromUtf8(text ? text : "").trimmed().toLower();
    if (address.startsWith(u"mailto:"))
        address = address.mid(7);
    if (!address.contains(u'@') || address.startsWith(u'@') || address.endsWith(u'@'))
        return std::nullopt;
    return address;
}

// The user's addresses that every calendar shares: those of the mail identities (with their
// aliases) and the account names that are addresses, so that a calendar that reports no address of
// its own still knows the user among its attendees.
QSet<QString> userAddresses(ESourceRegistry* registry) {
    QSet<QString> addresses;
    GList* identities = e_source_registry_list_sources(registry, E_SOURCE_EXTENSION_MAIL_IDENTITY);
    for (GList* item = identities; item; item = item->next) {
        auto* identity = static_cast<ESourceMailIdentity*>(
            e_source_get_extension(E_SOURCE(item->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
        if (std::optional<QString> address = addressIn(e_source_mail_identity_get_address(identity)))
            addresses.insert(*address);
        if (GHashTable* aliases = e_source_mail_identity_get_aliases_as_hash_table(identity)) {
            GHashTableIter iter;
            gpointer key = nullptr;
            g_hash_table_iter_init(&iter, aliases);
            while (g_hash_table_iter_next(&iter, &key, nullptr)) {
                if (std::optional<QString> address = addressIn(static_cast<const gchar*>(key)))
                    addresses.insert(*address);
            }
            g_hash_table_unref(aliases);
        }
    }
    g_list_free_full(identities, g_object_unref);
    GList* accounts = e_source_registry_list_sources(registry, E_SOURCE_EXTENSION_AUTHENTICATION);
    for (GList* item = accounts; item; item = item->next) {
        auto* account = static_cast<ESourceAuthentication*>(
            e_source_get_extension(E_SOURCE(item->data), E_SOURCE_EXTENSION_AUTHENTICATION));
        gchar* user = e_source_authentication_dup_user(account);
        if (std::optional<QString> address = addressIn(user))
            addresses.insert(*address);
        g_free(user);
    }
    g_list_free_full(accounts, g_object_unref);
    return addresses;
}

QList<calendarsources::CalendarEvent> readEvolution(const QDateTime& from, const QDateTime& to,
                                                    GCancellable* cancellable) {
    EvolutionCache& cache = evolutionCache();
    std::lock_guard lock(cache.mutex);
    QList<calendarsources::CalendarEvent> events;
    ESourceRegistry* registry = registryLocked(cache, cancellable);
    if (!registry)
        return events;
    const QSet<QString> shared = userAddresses(registry);
    GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item && !g_cancellable_is_cancelled(cancellable); item = item->next) {
        auto* source = E_SOURCE(item->data);
        const QString uid = QString::fromUtf8(e_source_get_uid(source));
        ECalClient* client = cache.clients.value(uid);
        if (!client) {
            client = E_CAL_CLIENT(
                e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 5, cancellable, nullptr));
            if (!client)
                continue;
            cache.clients.insert(uid, client);
        }
        const QString revision = backendProperty(client, CLIENT_BACKEND_PROPERTY_REVISION, cancellable);
        QSet<QString> addresses = shared;
        if (std::optional<QString> own = addressIn(
                backendProperty(client, E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, cancellable).toUtf8().constData()))
            addresses.insert(*own);
        const auto kept = cache.expansions.constFind(uid);
        const bool current = kept != cache.expansions.cend() && !revision.isEmpty() && kept->revision == revision &&
                             kept->addresses == addresses && kept->from <= from && kept->to >= to;
        if (!current) {
            CalendarExpansion expansion{revision, addresses, from.addSecs(-spareSeconds), to.addSecs(spareSeconds), {}};
            expandCalendar(client, expansion, cancellable);
            if (g_cancellable_is_cancelled(cancellable))
                break;
            cache.expansions.insert(uid, std::move(expansion));
        }
        for (const calendarsources::CalendarEvent& event : std::as_const(cache.expansions[uid].events))
            if (event.start < to && event.end > from) // touching the period's edge is not being in it
                events.append(event);
    }
    g_list_free_full(sources, g_object_unref);
    return events;
}

class GCancellation final : public EvolutionCalendars::Cancellation {
public:
    ~GCancellation() override { g_object_unref(cancellable); }
    void cancel() override { g_cancellable_cancel(cancellable); }
    GCancellable* const cancellable = g_cancellable_new();
};

class Evolution final : public EvolutionCalendars {
public:
    std::shared_ptr<Cancellation> cancellation() override { return std::make_shared<GCancellation>(); }

    bool reachable() override {
        EvolutionCache& cache = evolutionCache();
        std::lock_guard lock(cache.mutex);
        return registryLocked(cache, nullptr) != nullptr;
    }

    QList<calendarsources::CalendarEvent> events(const QDateTime& from, const QDateTime& to,
                                                 Cancellation& cancellation) override {
        return readEvolution(from, to, static_cast<GCancellation&>(cancellation).cancellable);
    }
};

} // namespace

} // namespace app

extern "C" __attribute__((visibility("default"))) app::EvolutionCalendars* veskara_evolution_calendars() {
    static app::Evolution calendars;
    return &calendars;
}
