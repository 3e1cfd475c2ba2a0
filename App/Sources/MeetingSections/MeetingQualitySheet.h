#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/Reports/MeetingQuality.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

namespace app {

// The stored meeting page's quality value and what its sheet shows: `measure` reads the figures of
// the open meeting and presents the sheet, `dismiss` clears the value. The sheet's rows and report
// come from the value alone (QualityTexts); nothing is read while it is shown. Main thread only.
class MeetingQualitySheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool presented READ presented NOTIFY qualityChanged)
    // [{title, rows: [{label, value}]}]
    Q_PROPERTY(QVariantList sections READ sections NOTIFY qualityChanged)
    Q_PROPERTY(QString report READ report NOTIFY qualityChanged)

public:
    explicit MeetingQualitySheet(QObject* parent = nullptr);
    explicit MeetingQualitySheet(std::shared_ptr<storage::AppDatabase> database, QObject* parent = nullptr);

    bool presented() const { return quality_.has_value(); }
    const std::optional<storage::MeetingQuality>& quality() const { return quality_; }
    // The value and the meeting's start (nothing while the page has no document).
    void set(const std::optional<storage::MeetingQuality>& quality,
             const std::optional<QDateTime>& startedAt);
    QVariantList sections() const;
    QString report() const;

    // Measures the meeting and presents the sheet; false (and nothing shown) when the meeting is
    // gone or the read fails.
    Q_INVOKABLE bool measure(const QString& meetingId);
    Q_INVOKABLE void dismiss() { set(std::nullopt, std::nullopt); }
    // Replaces the clipboard's content with the report as plain text.
    Q_INVOKABLE void copyReport() const;

signals:
    void qualityChanged();

private:
    std::shared_ptr<storage::AppDatabase> database_;
    std::optional<storage::MeetingQuality> quality_;
    std::optional<QDateTime> startedAt_;
};

} // namespace app
