/*
 * Holds one measured quality value and derives the sheet's sections and the copied report from it.
 * `measure` reads from the database and hands the result to `set`, the one place where the value
 * changes and `qualityChanged` is raised. Whether a value is present decides whether the sheet is
 * shown.
 */
#include "App/Sources/MeetingSections/MeetingQualitySheet.h"

#include "App/Sources/MeetingSections/MeetingSectionsServices.h"
#include "App/Sources/MeetingSections/QualityTexts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace app {

MeetingQualitySheet::MeetingQualitySheet(QObject* parent)
    : MeetingQualitySheet(MeetingSectionsServices::installed().database, parent) {}

MeetingQualitySheet::MeetingQualitySheet(std::shared_ptr<storage::AppDatabase> database, QObject* parent)
    : QObject(parent), database_(std::move(database)) {}

void MeetingQualitySheet::set(const std::optional<storage::MeetingQuality>& quality,
                              const std::optional<QDateTime>& startedAt) {
    quality_ = quality;
    // The start is kept only along with a value, so dismissing clears both.
    startedAt_ = quality ? startedAt : std::nullopt;
    emit qualityChanged();
}

QVariantList MeetingQualitySheet::sections() const {
    QVariantList result;
    if (!quality_) return result;
    for (const QualityTexts::Section& section : QualityTexts::sections(*quality_, startedAt_)) {
        QVariantList rows;
        for (const QualityTexts::Row& row : section.rows)
            rows << QVariantMap{{"label", row.label}, {"value", row.value}};
        // Each map is appended as one entry, giving QML a list of sections with nested rows.
        result << QVariantMap{{"title", section.title}, {"rows", rows}};
    }
    return result;
}

QString MeetingQualitySheet::report() const {
    return quality_ ? QualityTexts::report(*quality_) : QString();
}

bool MeetingQualitySheet::measure(const QString& meetingId) {
    // Text that is not an id parses to a null id, which is refused before any read.
    const QUuid id(meetingId);
    if (!database_ || id.isNull()) return false;
    try {
        // The meeting itself is read for its start time, which is passed on with the measured
        // figures.
        const std::optional<storage::Meeting> meeting = database_->meeting(id);
        std::optional<storage::MeetingQuality> quality = storage::MeetingQuality::measure(*database_, id);
        if (!meeting || !quality) return false;
        set(quality, meeting->startedAt);
        return true;
    } catch (const std::exception&) {
        // On each path that returns false, `set` is not reached, so the held value stays and no
        // signal is raised.
        return false;
    }
}

void MeetingQualitySheet::copyReport() const {
    if (!quality_) return;
    // The clipboard takes ownership of `data`, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(report());
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace app
