#include "SidebarFixture.h"

#include <QCoreApplication>

SidebarLibrary::SidebarLibrary() {
    settle();
}

SidebarLibrary::~SidebarLibrary() = default;

namespace {
QString fixtureId(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}
} // namespace

void SidebarLibrary::settle() {
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

QString SidebarLibrary::addArea(const QString& name) {
    const QString id = fixtureId(views.database->createArea(name).id);
    settle();
    return id;
}

QString SidebarLibrary::addProject(const QString& name, const QString& areaId) {
    const QString id = fixtureId(views.database->createProject(name, QUuid(areaId)).id);
    settle();
    return id;
}

QString SidebarLibrary::addTag(const QString& name, const QString& meetingId) {
    const storage::Tag tag = views.database->tag(name);
    if (!meetingId.isEmpty()) views.database->addTag(tag.id, QUuid(meetingId));
    settle();
    return fixtureId(tag.id);
}

void SidebarLibrary::file(const QString& meetingId, const QString& projectId) {
    views.database->assignToProject(QUuid(meetingId), QUuid(projectId));
    settle();
}

QStringList SidebarLibrary::areaNames() const {
    QStringList names;
    for (const auto& node : views.database->libraryStructure().areas)
        names << node.area.name;
    return names;
}

QStringList SidebarLibrary::tagNames() const {
    QStringList names;
    for (const auto& entry : views.database->libraryStructure().tags)
        names << entry.tag.name;
    return names;
}

QStringList SidebarLibrary::meetingTags(const QString& meetingId) const {
    QStringList names;
    for (const auto& item : views.database->meetingList())
        if (item.meeting.id == QUuid(meetingId))
            for (const auto& tag : item.tags)
                names << tag.name;
    return names;
}

QString SidebarLibrary::meetingTitle(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    return meeting ? meeting->title : QString();
}

bool SidebarLibrary::pinned(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    return meeting && meeting->pinnedAt.has_value();
}

bool SidebarLibrary::inTrash(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    return meeting && meeting->deletedAt.has_value();
}

QStringList SidebarLibrary::selectedMeetings() const {
    QStringList ids;
    for (const QUuid& id : model.meetingSelection().ids)
        ids << fixtureId(id);
    ids.sort();
    return ids;
}
