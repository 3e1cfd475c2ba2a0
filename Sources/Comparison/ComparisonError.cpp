#include "ComparisonError.h"

#include <QCoreApplication>
#include <cstring>

namespace comparison {

QString ComparisonError::description() const {
    const QString reason = code_ != 0 ? QString::fromLocal8Bit(std::strerror(code_)) : QString();
    switch (kind_) {
    case Kind::readFailed:
        return QCoreApplication::translate("comparison", "Die Spurdatei „%1“ kann nicht gelesen werden: %2")
            .arg(path_, reason);
    case Kind::notARegularFile:
        return QCoreApplication::translate("comparison", "„%1“ ist keine gewöhnliche Datei.").arg(path_);
    case Kind::writeFailed:
        return QCoreApplication::translate("comparison", "Der Vergleich kann nicht nach „%1“ geschrieben werden: %2")
            .arg(path_, reason);
    case Kind::encodingFailed:
        return QCoreApplication::translate("comparison",
                                           "Der Vergleich enthält eine Zahl ohne JSON-Form und wird nicht geschrieben.");
    }
    return {};
}

} // namespace comparison
