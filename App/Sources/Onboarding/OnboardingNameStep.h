#pragma once

#include "App/Sources/Startup/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace app {

// The first run's name step: "Weiter" or Return hands the name, trimmed of white space and line
// breaks, to AppModel::saveSelfName; an empty entry is not handed on, and `problem` says what is
// missing until the next entry. Over the start-up's model (Services.model) unless `setModel` gives
// another. Main thread.
class OnboardingNameStep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    explicit OnboardingNameStep(QObject* parent = nullptr);
    void setModel(AppModel* model) { model_ = model; }

    const QString& problem() const { return problem_; }
    Q_INVOKABLE void submit(const QString& text);
    // Nothing left once white space and line breaks are trimmed from both ends.
    Q_INVOKABLE bool isBlank(const QString& text) const { return text.trimmed().isEmpty(); }
    // The user types again: the problem goes.
    Q_INVOKABLE void edited();

signals:
    void problemChanged();

private:
    void setProblem(const QString& problem);

    QPointer<AppModel> model_;
    QString problem_;
};

} // namespace app
