#include "LibsecretBackend.h"

#include <QLoggingCategory>
#include <libsecret/secret.h>
#include <vector>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcSecretService, "veskara.keychain")

using S = SecretStatus;

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    GError** out() { return &error; }
};

// What a GLib error means for the keychain logic. Everything that says "nobody answers" is
// notAvailable, so the caller can tell the user to start a Secret Service.
std::int32_t statusOf(const GError* error) {
    if (!error) return S::ioError;
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            return S::interactionNotAllowed;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return S::itemNotFound;
        case SECRET_ERROR_ALREADY_EXISTS:
            return S::duplicateItem;
        default:
            return S::ioError;
        }
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return S::authFailed;
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_NO_NETWORK:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
            return S::notAvailable;
        default:
            return S::ioError;
        }
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED:
            return S::userCanceled;
        case G_IO_ERROR_CLOSED:
        case G_IO_ERROR_BROKEN_PIPE:
        case G_IO_ERROR_NOT_FOUND:
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_TIMED_OUT:
            return S::notAvailable;
        default:
            return S::ioError;
        }
    }
    return S::ioError;
}

GHashTable* attributesOf(const SecretQuery& query) {
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    auto put = [&](const char* name, const QString& value) {
        g_hash_table_insert(attributes, g_strdup(name), g_strdup(value.toUtf8().constData()));
    };
    put(LibsecretBackend::serviceAttribute, query.service);
    put(LibsecretBackend::accountAttribute, query.account);
    if (query.accessGroup) put(LibsecretBackend::groupAttribute, *query.accessGroup);
    return attributes;
}

bool hasGroup(SecretItem* item) {
    GHashTable* attributes = secret_item_get_attributes(item);
    const bool has = attributes && g_hash_table_contains(attributes, LibsecretBackend::groupAttribute);
    if (attributes) g_hash_table_unref(attributes);
    return has;
}

// Owns references to the items of one search.
struct Items {
    std::vector<SecretItem*> list;
    Items() = default;
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;
    ~Items() {
        for (SecretItem* item : list)
            g_object_unref(item);
    }
};

SecretValue* valueOf(const QByteArray& data) {
    return secret_value_new(data.constData(), data.size(), "text/plain");
}

} // namespace

struct LibsecretBackend::Connection {
    GDBusConnection* bus = nullptr;
    SecretService* service = nullptr;
    bool reportedUnavailable = false;

    ~Connection() { close(); }

    void close() {
        if (service) g_object_unref(service);
        if (bus) g_object_unref(bus);
        service = nullptr;
        bus = nullptr;
    }

    std::int32_t open() {
        if (service) return S::success;
        ErrorHolder error;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
        if (!bus) return unavailable(S::notAvailable);
        // A session bus that goes away must fail our calls, not end the process.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr,
                                           error.out());
        if (!service) return unavailable(statusOf(error.error));
        if (reportedUnavailable) qCInfo(lcSecretService, "Secret Service reachable again");
        reportedUnavailable = false;
        return S::success;
    }

    std::int32_t unavailable(std::int32_t status) {
        close();
        if (!reportedUnavailable) qCWarning(lcSecretService, "Secret Service not reachable (%d)", status);
        reportedUnavailable = true;
        return status;
    }

    // A failure that may come from a stale connection: start afresh next time.
    std::int32_t failed(const GError* error) {
        const std::int32_t status = statusOf(error);
        if (status == S::notAvailable || status == S::ioError) return unavailable(status);
        return status;
    }

    // The items of the query's keychain: with an access group those of that group, without one
    // only those that carry no group at all (a plain attribute search would also find them).
    std::int32_t find(const SecretQuery& query, int flags, Items& items) {
        if (const std::int32_t status = open(); status != S::success) return status;
        GHashTable* attributes = attributesOf(query);
        ErrorHolder error;
        GList* found = secret_service_search_sync(
            service, nullptr, attributes, SecretSearchFlags(SECRET_SEARCH_ALL | flags), nullptr, error.out());
        g_hash_table_unref(attributes);
        if (error.error) return failed(error.error);
        for (GList* node = found; node; node = node->next) {
            auto* item = static_cast<SecretItem*>(node->data);
            if (query.accessGroup || !hasGroup(item)) items.list.push_back(SECRET_ITEM(g_object_ref(item)));
        }
        g_list_free_full(found, g_object_unref);
        return items.list.empty() ? S::itemNotFound : S::success;
    }
};

LibsecretBackend::LibsecretBackend() : connection_(std::make_unique<Connection>()) {}

LibsecretBackend::~LibsecretBackend() = default;

std::int32_t LibsecretBackend::copyMatching(const SecretQuery& query, QByteArray* data) {
    std::lock_guard lock(mutex_);
    Items items;
    // Asking only whether the item exists must never bring up an unlock prompt.
    const int flags = data ? SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE;
    if (const std::int32_t status = connection_->find(query, flags, items); status != S::success)
        return status;
    if (!data) return S::success;
    SecretValue* value = secret_item_get_secret(items.list.front());
    if (!value) return S::interactionNotAllowed;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    *data = QByteArray(bytes, qsizetype(length));
    secret_value_unref(value);
    return S::success;
}

std::int32_t LibsecretBackend::update(const SecretQuery& query, const QByteArray& data) {
    std::lock_guard lock(mutex_);
    Items items;
    if (const std::int32_t status = connection_->find(query, SECRET_SEARCH_UNLOCK, items);
        status != S::success)
        return status;
    for (SecretItem* item : items.list) {
        SecretValue* value = valueOf(data);
        ErrorHolder error;
        const bool stored = secret_item_set_secret_sync(item, value, nullptr, error.out());
        secret_value_unref(value);
        if (!stored) return connection_->failed(error.error);
    }
    return S::success;
}

std::int32_t LibsecretBackend::add(const SecretQuery& query, const QByteArray& data) {
    std::lock_guard lock(mutex_);
    Items existing;
    const std::int32_t found = connection_->find(query, SECRET_SEARCH_NONE, existing);
    if (found == S::success) return S::duplicateItem;
    if (found != S::itemNotFound) return found;

    ErrorHolder error;
    SecretCollection* collection = secret_collection_for_alias_sync(
        connection_->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out());
    if (!collection) return error.error ? connection_->failed(error.error) : S::noDefaultKeychain;
    if (secret_collection_get_locked(collection)) {
        GList* objects = g_list_append(nullptr, collection);
        GList* unlocked = nullptr;
        ErrorHolder unlockError;
        secret_service_unlock_sync(connection_->service, objects, nullptr, &unlocked, unlockError.out());
        const bool isUnlocked = unlocked != nullptr;
        g_list_free_full(unlocked, g_object_unref);
        g_list_free(objects);
        if (!isUnlocked) {
            g_object_unref(collection);
            return unlockError.error ? connection_->failed(unlockError.error) : S::interactionNotAllowed;
        }
    }
    // Never SECRET_ITEM_CREATE_REPLACE: the service would replace any item whose attributes
    // include ours, which would let a file-based item overwrite a data-protection one.
    GHashTable* attributes = attributesOf(query);
    SecretValue* value = valueOf(data);
    const QByteArray label = QStringLiteral("%1 (%2)").arg(query.service, query.account).toUtf8();
    SecretItem* item = secret_item_create_sync(collection, nullptr, attributes, label.constData(), value,
                                               SECRET_ITEM_CREATE_NONE, nullptr, error.out());
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_object_unref(collection);
    if (!item) return connection_->failed(error.error);
    g_object_unref(item);
    return S::success;
}

std::int32_t LibsecretBackend::remove(const SecretQuery& query) {
    std::lock_guard lock(mutex_);
    Items items;
    if (const std::int32_t status = connection_->find(query, SECRET_SEARCH_UNLOCK, items);
        status != S::success)
        return status;
    for (SecretItem* item : items.list) {
        ErrorHolder error;
        if (!secret_item_delete_sync(item, nullptr, error.out())) return connection_->failed(error.error);
    }
    return S::success;
}

} // namespace platform
