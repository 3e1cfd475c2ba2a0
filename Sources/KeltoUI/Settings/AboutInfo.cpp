#include "AboutInfo.h"

#include <QCoreApplication>

namespace keltoui {

namespace {
QString textOrDash(const QVariant& value) {
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty()) return QStringLiteral("–");
    return value.toString();
}
} // namespace

QString AboutInfo::versionText(const QVariant& shortVersion, const QVariant& build) {
    return textOrDash(shortVersion) + QStringLiteral(" (") + textOrDash(build) + u')';
}

QString AboutInfo::version() {
    const QCoreApplication* app = QCoreApplication::instance();
    const QString shortVersion = QCoreApplication::applicationVersion();
    return versionText(shortVersion.isEmpty() ? QVariant() : QVariant(shortVersion),
                       app ? app->property(buildProperty) : QVariant());
}

} // namespace keltoui
