#include "App/Sources/Startup/SelfName.h"

#include "Support/TextTrimming.h"

#include <QStringList>

namespace app::SelfName {

std::pair<QString, QString> split(const QString& name) {
    QStringList pieces = name.split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return {};
    const QString first = pieces.takeFirst();
    return {first, pieces.join(u' ')};
}

QString join(const QString& first, const QString& last) {
    QStringList parts;
    for (const QString& part : {support::trimmedBlanks(first), support::trimmedBlanks(last)})
        if (!part.isEmpty()) parts << part;
    return parts.join(u' ');
}

} // namespace app::SelfName
