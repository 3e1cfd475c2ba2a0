#pragma once

#include "App/Sources/Startup/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace app {

// The general settings' name fields: the self contact's name split into first and last name
// (SelfName::split) when `load()` runs, and every change of either field after that saved as the
// joined name through AppModel::renameSelf (so emptying both fields keeps the stored name). Over
// the start-up's model (Services.model) unless `setModel` gives another. Main thread.
class SelfNameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString first READ first WRITE setFirst NOTIFY firstChanged)
    Q_PROPERTY(QString last READ last WRITE setLast NOTIFY lastChanged)
    // Why the last edit is not stored (the library refused it); empty once a name is stored.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    explicit SelfNameState(QObject* parent = nullptr);
    void setModel(AppModel* model) { model_ = model; }

    const QString& first() const { return first_; }
    const QString& last() const { return last_; }
    const QString& problem() const { return problem_; }
    void setFirst(const QString& first);
    void setLast(const QString& last);

    // Fills both fields from the self contact (empty without one) and saves them once, which
    // rewrites a stored name with stray blanks in joined form.
    Q_INVOKABLE void load();

signals:
    void firstChanged();
    void lastChanged();
    void problemChanged();

private:
    void save();

    QPointer<AppModel> model_;
    QString first_;
    QString last_;
    QString problem_;
    bool loaded_ = false;
};

} // namespace app
