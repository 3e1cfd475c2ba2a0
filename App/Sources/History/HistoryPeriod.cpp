/*
 * Turns a period choice into date limits for the history query and supplies the filter bar's
 * texts. Each limit is the first moment of a local day, and a limit that is not set leaves that
 * side open. Month names come from ICU through a list that is filled on the first request and then
 * kept, so a later change of the default locale does not alter them.
 */
#include "App/Sources/History/HistoryPeriod.h"

#include <QLocale>
#include <memory>
#include <unicode/udat.h>

namespace app::HistoryRules {

namespace {

QDate localDayOf(const QDateTime& instant) {
    return instant.toLocalTime().date();
}

// startOfDay() gives the first moment that exists on that day, which is not midnight where a clock
// change skips it. An invalid day becomes "no limit" rather than an invalid date in the query.
std::optional<QDateTime> startOf(const QDate& day) {
    if (!day.isValid()) return std::nullopt;
    const QDateTime at = day.startOfDay();
    if (!at.isValid()) return std::nullopt;
    return at;
}

QStringList readMonthNames() {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toLatin1();
    // The deleter closes the format on every return path; unique_ptr does not call it for a null
    // handle. The "UTC" zone has no influence on month names.
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_NONE, UDAT_LONG, locale.constData(), u"UTC", -1, nullptr, 0, &status), &udat_close);
    QStringList names;
    if (U_FAILURE(status)) return names;
    const int32_t count = udat_countSymbols(format.get(), UDAT_STANDALONE_MONTHS);
    for (int32_t i = 0; i < count && i < 12; ++i) {
        UChar buffer[64];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t length = udat_getSymbols(format.get(), UDAT_STANDALONE_MONTHS, i, buffer, 64, &error);
        // Stopping at the first failure, not skipping it, keeps names.at(month - 1) right for the
        // months already read; monthName() gives digits for the rest.
        if (U_FAILURE(error) || length > 64) break;
        // UChar and QChar are both 16-bit units. The length is passed because a name that fills
        // the buffer has no terminator.
        names.append(QString(reinterpret_cast<const QChar*>(buffer), length));
    }
    return names;
}

} // namespace

Bounds bounds(const HistoryPeriod& period, const QDateTime& customFrom, const QDateTime& customTo,
              const QDateTime& now) {
    const QDate today = localDayOf(now);
    switch (period.kind) {
    case HistoryPeriod::Kind::all:
        return {};
    case HistoryPeriod::Kind::last30:
        // On 31 March this gives 1 March, 00:00 local time; there is no upper limit.
        return {startOf(today.addDays(-30)), std::nullopt};
    case HistoryPeriod::Kind::last90:
        return {startOf(today.addDays(-90)), std::nullopt};
    case HistoryPeriod::Kind::year:
        return {startOf(QDate(period.year, 1, 1)), startOf(QDate(period.year + 1, 1, 1))};
    case HistoryPeriod::Kind::month: {
        const QDate first(period.year, period.month, 1);
        const auto from = startOf(first);
        // A month number outside 1 to 12 makes an invalid date, and the period then limits
        // nothing.
        if (!from) return {};
        // addMonths() carries over the year: December 2024 runs to 1 January 2025, exclusive.
        return {from, startOf(first.addMonths(1))};
    }
    case HistoryPeriod::Kind::custom:
        // The day after customTo is the exclusive end, so the whole of the chosen last day counts.
        return {startOf(localDayOf(customFrom)), startOf(localDayOf(customTo).addDays(1))};
    }
    return {};
}

QDateTime defaultCustomFrom(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    // addMonths() shortens the day to fit the month: 31 May 2023 gives 28 February 2023, with the
    // time of day kept.
    const QDate day = local.date().addMonths(-3);
    if (!day.isValid()) return now;
    const QDateTime at(day, local.time());
    return at.isValid() ? at : now;
}

bool isFiltered(const HistoryPeriod& period, const storage::HistoryQuery& query, const QString& search) {
    // speakersAssigned is tested for being set, not for its value, so a choice of "not assigned"
    // (false) counts as a filter too.
    return period.kind != HistoryPeriod::Kind::all || query.areaId || query.projectId || query.tagId ||
           query.speakersAssigned || !search.isEmpty();
}

QString countText(qint64 total) {
    if (total == 1) return QStringLiteral("1 Meeting");
    return QString::number(total) + QStringLiteral(" Meetings");
}

QString emptyText(qint64 total, bool filtered) {
    if (total == 0 && filtered) return QStringLiteral("Keine Meetings für diese Filter.");
    return QStringLiteral("Noch keine Meetings.");
}

const QStringList& monthNames() {
    static const QStringList names = readMonthNames();
    return names;
}

QString monthName(int month) {
    const QStringList& names = monthNames();
    if (month >= 1 && month <= names.size()) return names.at(month - 1);
    return QString::number(month);
}

QString periodTitle(const HistoryPeriod& period) {
    switch (period.kind) {
    case HistoryPeriod::Kind::all:
        return QStringLiteral("Zeitraum: alle");
    case HistoryPeriod::Kind::last30:
        return QStringLiteral("Letzte 30 Tage");
    case HistoryPeriod::Kind::last90:
        return QStringLiteral("Letzte 90 Tage");
    case HistoryPeriod::Kind::year:
        return QString::number(period.year);
    case HistoryPeriod::Kind::month:
        return monthName(period.month) + QLatin1Char(' ') + QString::number(period.year);
    case HistoryPeriod::Kind::custom:
        return QStringLiteral("Von \u2013 bis");
    }
    return {};
}

} // namespace app::HistoryRules
