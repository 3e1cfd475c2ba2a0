#include "App/Sources/LibraryViews/SegmentFormat.h"

#include "Storage/Database/FillerFilter.h"

#include <QCoreApplication>

namespace app {

QString SegmentFormat::startTime(qint64 startMs) {
    const qint64 seconds = std::max<qint64>(0, startMs) / 1000;
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

bool SegmentFormat::isPlaceholder(const QString& speakerName) {
    return speakerName.startsWith(QCoreApplication::translate("LibraryViews", "Sprecher")) ||
           speakerName == QCoreApplication::translate("LibraryViews", "Gegenseite");
}

QString SegmentFormat::shownText(const QString& text, const QString& language) {
    return storage::FillerFilter::apply(text,
                                        language.isEmpty() ? std::nullopt : std::optional<QString>(language));
}

} // namespace app
