#include "AppLockPolicyInfo.h"

#include "KeltoUI/Shell/AppLockPolicy.h"

#include <QVariantMap>

namespace keltoui {

QString AppLockPolicyInfo::unlockTitle() {
    return AppLockPolicy::unlockTitle();
}

QString AppLockPolicyInfo::sectionTitle() {
    return AppLockPolicy::sectionTitle();
}

QString AppLockPolicyInfo::switchTitle() {
    return AppLockPolicy::switchTitle();
}

QString AppLockPolicyInfo::delayTitle() {
    return AppLockPolicy::delayTitle();
}

QString AppLockPolicyInfo::promptReason() {
    return AppLockPolicy::promptReason();
}

QString AppLockPolicyInfo::footer() {
    return AppLockPolicy::footer(AppLockPolicy::Unlock::computerPassword);
}

QVariantList AppLockPolicyInfo::delayChoices() {
    QVariantList choices;
    for (const AppLockPolicy::Delay d : AppLockPolicy::allDelays)
        choices.append(QVariantMap{{QStringLiteral("value"), static_cast<int>(d)},
                                   {QStringLiteral("title"), AppLockPolicy::title(d)}});
    return choices;
}

QString AppLockPolicyInfo::lockedTitle(const QString& name) {
    return AppLockPolicy::lockedTitle(name);
}

} // namespace keltoui
