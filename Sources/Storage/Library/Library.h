#pragma once

#include "Storage/Library/OrganisationRecords.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// The number of tag colours; a new tag's colour index is the tag count modulo this.
inline constexpr qint64 tagPaletteSize = 8;

// The library's organisation as one read model: areas with their projects, and tags, each with
// the number of meetings filed there. Only meetings outside the trash count (a meeting being
// recorded counts). Built inside one read transaction, so lists and counts belong to one state.
// An immutable value: compared field by field (the observation drops a value equal to the last).
struct LibraryStructure {
    struct ProjectCount {
        Project project;
        qint64 meetingCount = 0; // live meetings whose projectId is the project
        bool operator==(const ProjectCount&) const = default;
    };

    struct AreaNode {
        Area area;
        QList<ProjectCount> projects; // the area's projects by sortIndex, then name (byte order)
        qint64 meetingCount = 0;      // live meetings whose own areaId is the area
        QUuid id() const { return area.id; }
        bool operator==(const AreaNode&) const = default;
    };

    struct TagCount {
        Tag tag;
        qint64 meetingCount = 0; // live meetings linked to the tag
        bool operator==(const TagCount&) const = default;
    };

    QList<AreaNode> areas; // by sortIndex, then name (byte order); every area, also empty ones
    QList<TagCount> tags;  // by name under the tag collation

    // "Area › Project" for the first project with that id (areas and projects in order), or
    // nothing when no area lists it.
    std::optional<QString> path(const QUuid& of) const;
    // The project's path when `project` is given and listed; else the area's name when `area`
    // names an area node; else nothing.
    std::optional<QString> path(const std::optional<QUuid>& project, const std::optional<QUuid>& area) const;

    bool operator==(const LibraryStructure&) const = default;
};

} // namespace storage
