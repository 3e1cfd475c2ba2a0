/*
 * Keeps two name fields and the stored contact name in step: load() splits the stored name into
 * the fields, and from then on a setter that really changes its field saves both halves joined.
 * Until load() has run, save() returns at once, so a field set early writes nothing.
 */
#include "SelfNameState.h"

#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/SelfName.h"
#include "App/Sources/Startup/Services.h"

#include <QCoreApplication>
#include <utility>

namespace app {

SelfNameState::SelfNameState(QObject* parent)
    : QObject(parent), model_(qobject_cast<AppModel*>(Services::shared().model)) {}

void SelfNameState::setFirst(const QString& first) {
    if (std::exchange(first_, first) == first) return;
    emit firstChanged();
    save();
}

void SelfNameState::setLast(const QString& last) {
    if (std::exchange(last_, last) == last) return;
    emit lastChanged();
    save();
}

void SelfNameState::load() {
    QString stored;
    if (model_) {
        try {
            if (const auto self = model_->database()->selfContact()) stored = self->name;
        } catch (const std::exception&) {
        }
    }
    const auto [first, last] = SelfName::split(stored);
    loaded_ = true;
    // Written straight into the members, not through the setters, so the name is saved once, after
    // both halves are in place, and never as a new first name beside the old last one.
    if (std::exchange(first_, first) != first) emit firstChanged();
    if (std::exchange(last_, last) != last) emit lastChanged();
    save();
}

void SelfNameState::save() {
    if (!loaded_ || !model_) return;
    const QString problem = model_->renameSelf(SelfName::join(first_, last_))
                                ? QString()
                                : QCoreApplication::translate("GeneralSettings", "Der Name konnte nicht gesichert werden.");
    if (std::exchange(problem_, problem) != problem) emit problemChanged();
}

} // namespace app
