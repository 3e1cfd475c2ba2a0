// Drag and drop in the sidebar: rows carry "veskara-<kind>:<id>" as plain text, so texts from
// other applications drop the same way; anything else is refused.
#include "App/Sources/Sidebar/SidebarView.h"
#include "App/Sources/Sidebar/SidebarRules.h"

namespace app {

namespace {

// Payloads are short; a longer text is no payload of ours.
constexpr qsizetype longestPayload = 256;

QList<QUuid> payloadIds(const QStringList& texts, const QString& kind) {
    const QString prefix = QStringLiteral("veskara-") + kind + QLatin1Char(':');
    QList<QUuid> ids;
    for (const QString& text : texts) {
        if (text.size() > longestPayload || !text.startsWith(prefix)) continue;
        const QString rest = text.mid(prefix.size());
        // The hyphenated form only, with or without braces.
        if (rest.size() != 36 && rest.size() != 38) continue;
        const QUuid id = QUuid::fromString(rest);
        if (!id.isNull()) ids << id;
    }
    return ids;
}

QStringList droppedTexts(const QString& text) {
    if (text.size() > longestPayload * 64) return {};
    QStringList texts = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : texts)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return texts;
}

template <typename F> void dropQuietly(F&& call) {
    try {
        call();
    } catch (const std::exception&) {
        // Failures of the library's operations change nothing and are not shown.
    }
}

} // namespace

QString SidebarView::payload(const QString& kind, const QString& id) {
    // The id in its upper-case hyphenated form, whatever form the row holds.
    const QUuid uuid(id);
    const QString text = uuid.isNull() ? id : uuid.toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("veskara-") + kind + QLatin1Char(':') + text;
}

QVariantMap SidebarView::dragPreview(const QString& kind, const QString& title) {
    const bool meeting = kind == QLatin1String("meeting");
    const QString symbol = meeting ? QStringLiteral("doc.text")
                           : kind == QLatin1String("area") ? QStringLiteral("square.stack")
                                                           : QStringLiteral("folder");
    return {{QStringLiteral("title"), meeting ? sidebarrules::rowTitle(title) : title},
            {QStringLiteral("symbol"), symbol}};
}

void SidebarView::startDrag(const QString& kind) {
    if (dragging_ == kind) return;
    dragging_ = kind;
    emit dragChanged();
}

void SidebarView::dragEntered(const QString& rowId) {
    if (dropTarget_ == rowId) return;
    dropTarget_ = rowId;
    emit dragChanged();
}

void SidebarView::endDrag() {
    if (dropTarget_.isEmpty()) return;
    dropTarget_.clear();
    emit dragChanged();
}

void SidebarView::dragLeft(const QString& rowId) {
    // A late leave of one row does not clear the row the drag has just entered.
    if (dropTarget_ != rowId) return;
    dropTarget_.clear();
    emit dragChanged();
}

bool SidebarView::drop(const QString& rowKind, const QString& rowId, const QString& areaId, const QString& text) {
    const QStringList texts = droppedTexts(text);
    const QUuid row(rowId);
    const QUuid area(areaId);
    if (row.isNull()) return false;
    storage::AppDatabase& db = database();
    bool taken = false;
    if (rowKind == QLatin1String("area")) {
        if (const auto areas = payloadIds(texts, QStringLiteral("area")); !areas.isEmpty()) {
            if (areas.first() != row) dropQuietly([&] { db.moveArea(areas.first(), row); });
            taken = true;
        } else if (const auto projects = payloadIds(texts, QStringLiteral("project")); !projects.isEmpty()) {
            dropQuietly([&] { db.moveProject(projects.first(), row, std::nullopt); });
            taken = true;
        } else {
            const auto meetings = payloadIds(texts, QStringLiteral("meeting"));
            for (const QUuid& meeting : meetings)
                dropQuietly([&] { db.assignToArea(meeting, row); });
            taken = !meetings.isEmpty();
        }
    } else if (rowKind == QLatin1String("project")) {
        if (const auto projects = payloadIds(texts, QStringLiteral("project")); !projects.isEmpty()) {
            if (projects.first() != row && !area.isNull())
                dropQuietly([&] { db.moveProject(projects.first(), area, row); });
            taken = true;
        } else {
            const auto meetings = payloadIds(texts, QStringLiteral("meeting"));
            for (const QUuid& meeting : meetings)
                dropQuietly([&] { db.assignToProject(meeting, row); });
            taken = !meetings.isEmpty();
        }
    } else if (rowKind == QLatin1String("addProject")) {
        if (const auto projects = payloadIds(texts, QStringLiteral("project")); !projects.isEmpty()) {
            dropQuietly([&] { db.moveProject(projects.first(), row, std::nullopt); });
            taken = true;
        }
    }
    if (!dropTarget_.isEmpty()) {
        dropTarget_.clear();
        emit dragChanged();
    }
    return taken;
}

} // namespace app
