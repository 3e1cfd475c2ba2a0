#include "AppearanceSetting.h"

#include "KeltoUI/Design/Appearance.h"
#include "KeltoUI/Design/Tokens.h"

#include <QSettings>

namespace keltoui {

AppearanceSetting::AppearanceSetting(QObject* parent) : QObject(parent) {
    const QSettings settings;
    choice_ = toString(storedAppearance(settings));
}

QVariantList AppearanceSetting::choices() const {
    return Tokens::shared().appearanceChoices();
}

void AppearanceSetting::choose(const QString& raw) {
    const Appearance chosen = fromString(raw, std::type_identity<Appearance>{}).value_or(Appearance::system);
    Tokens::shared().choose(toString(chosen));
    if (choice_ == toString(chosen)) return;
    choice_ = toString(chosen);
    emit choiceChanged();
}

} // namespace keltoui
