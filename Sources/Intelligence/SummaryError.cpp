#include "SummaryError.h"

#include <QCoreApplication>

namespace intelligence {

QString SummaryError::description() const {
    switch (kind_) {
    case Kind::openRouter:
        return QStringLiteral("OpenRouter (HTTP %1): ").arg(status_) + message_;
    case Kind::missingAPIKey:
        return QCoreApplication::translate(
            "Intelligence",
            "Kein API-Key für OpenRouter. Trag ihn in den Einstellungen unter „Transkription“ ein.");
    case Kind::emptyAnswer:
        return QCoreApplication::translate("Intelligence", "Das Modell hat keine Zusammenfassung geliefert.");
    case Kind::noTranscript:
        break;
    }
    return QCoreApplication::translate("Intelligence", "Das Meeting hat noch kein Transkript.");
}

} // namespace intelligence
