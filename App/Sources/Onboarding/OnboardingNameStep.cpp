#include "OnboardingNameStep.h"

#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/Services.h"

#include <QCoreApplication>
#include <utility>

namespace app {

OnboardingNameStep::OnboardingNameStep(QObject* parent)
    : QObject(parent), model_(qobject_cast<AppModel*>(Services::shared().model)) {}

void OnboardingNameStep::submit(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        setProblem(QCoreApplication::translate("Onboarding", "Gib deinen Namen ein, um weiterzumachen."));
        return;
    }
    setProblem({});
    if (model_) model_->saveSelfName(name);
}

void OnboardingNameStep::edited() {
    setProblem({});
}

void OnboardingNameStep::setProblem(const QString& problem) {
    if (std::exchange(problem_, problem) != problem) emit problemChanged();
}

} // namespace app
