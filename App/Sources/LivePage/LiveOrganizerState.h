#pragma once

#include "RecorderFollower.h"

#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace sql {
class Observation;
}

namespace livepage {

// The filing rows above and below the title. Before the recorder has stored the meeting they show
// the recorder's draft; once it has, they follow the stored meeting's document through the
// library's observation (a new meeting id starts a new observation; a failing or ending one keeps
// the last document; a deleted meeting empties the rows).
class LiveOrganizerState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString area READ area NOTIFY changed)
    Q_PROPERTY(QString project READ project NOTIFY changed)
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
public:
    explicit LiveOrganizerState(QObject* parent = nullptr);
    ~LiveOrganizerState() override;

    bool live() const { return observed_.has_value(); }
    bool loaded() const { return loaded_; }
    QString area() const { return area_; }
    QString project() const { return project_; }
    QStringList tags() const { return tags_; }

protected:
    void sourcesChanged() override;

private:
    std::optional<QUuid> observed_;
    std::unique_ptr<sql::Observation> observation_;
    bool loaded_ = false;
    QString area_;
    QString project_;
    QStringList tags_;
};

} // namespace livepage
