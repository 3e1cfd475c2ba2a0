#include "BatchError.h"
#include "BatchTexts.h"

#include <QCoreApplication>

namespace batchtranscription {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word))) return true;
    }
    return false;
}

} // namespace

std::optional<QString> BatchError::readable(BatchProvider provider, std::optional<int> status,
                                            const QString& message) {
    const QString m = message.toLower();
    const QString name = displayName(provider);
    if (status == 402 || containsAny(m, {"balance", "insufficient", "credit", "quota", "payment", "funds"}))
        return text("%1: Das Guthaben ist aufgebraucht. Lade beim Anbieter Guthaben auf oder schalte die "
                    "automatische Aufladung ein, dann „Erneut versuchen“.")
            .arg(name);
    if (status == 401 || status == 403 || containsAny(m, {"invalid api key", "unauthorized"}))
        return text("%1: Der API-Key wird nicht angenommen. Prüfe ihn unter Einstellungen › Transkription.")
            .arg(name);
    if (status == 429 || containsAny(m, {"rate limit", "too many requests"}))
        return text("%1: Zu viele Anfragen. Versuche es in einer Minute erneut.").arg(name);
    return std::nullopt;
}

QString BatchError::description() const {
    const QString name = displayName(provider_);
    switch (kind_) {
    case Kind::missingAPIKey:
        return text("Kein API-Key für %1.").arg(name);
    case Kind::http:
        if (auto readableText = readable(provider_, status_, message_)) return *readableText;
        return name + QStringLiteral(": HTTP ") + QString::number(status_) + QStringLiteral(" – ") + message_;
    case Kind::providerFailed:
        if (auto readableText = readable(provider_, std::nullopt, message_)) return *readableText;
        return name + QStringLiteral(": ") + message_;
    case Kind::timedOut:
        return text("%1 hat nicht rechtzeitig geantwortet.").arg(name);
    case Kind::unreadableResponse:
        return text("%1: unerwartete Antwort (%2)").arg(name, message_);
    }
    return name;
}

} // namespace batchtranscription
