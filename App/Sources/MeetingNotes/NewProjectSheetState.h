#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace meetingnotes {

// The new-project sheet's fields. The area is chosen by name only: the "Bereich" field and the
// "Vorhandene" picker share `area`; the picker shows the area whose name the field holds exactly,
// else no choice. Main thread.
class NewProjectSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList areas READ areas WRITE setAreas NOTIFY changed)
    Q_PROPERTY(QString area READ area WRITE setArea NOTIFY changed)
    Q_PROPERTY(QString project READ project WRITE setProject NOTIFY changed)
    Q_PROPERTY(int pickedIndex READ pickedIndex NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)

public:
    using QObject::QObject;

    QStringList areas() const { return areas_; }
    void setAreas(const QStringList& areas);
    QString area() const { return area_; }
    void setArea(const QString& area);
    QString project() const { return project_; }
    void setProject(const QString& project);
    int pickedIndex() const { return int(areas_.indexOf(area_)); }
    // Both texts hold more than spaces and tabs.
    bool canCreate() const;

    // When the sheet is shown: the first area's name, an empty project.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void pick(int index);

signals:
    void changed();

private:
    QStringList areas_;
    QString area_;
    QString project_;
};

} // namespace meetingnotes
