/*
 * Turns the usage ledger into the figures, chart bars, group rows and month table of the costs
 * pane. Each ledger value delivered by the observation runs through one path: records are grouped
 * by purpose and provider, the overview is built from them, the explanations are collected, and
 * everything is laid out again from scratch. The layout step reads the overview and the
 * explanations, so both must be in place before it runs. The change signal comes last, when rows
 * and members belong to the same ledger value.
 */
#include "App/Sources/IntegrationSettings/CostSettingsState.h"

#include "App/Sources/IntegrationSettings/CostTexts.h"
#include "App/Sources/IntegrationSettings/DeliveryNames.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "KeltoUI/Design/UiClock.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <unicode/datefmt.h>

namespace integrationsettings {

using storage::CostOverview;
using storage::UsageRecord;

namespace {

// The skeleton names only the wanted date fields; ICU picks their order and punctuation for the
// current locale. The cache is per thread, so it needs no lock, and its key joins both parts, as
// in "de_DE|dMM", so a change of locale gets a formatter of its own.
QString skeletonDate(const QDateTime& date, const char16_t* skeleton) {
    // One formatter per skeleton and locale: making one is the expensive part.
    static thread_local QHash<QString, std::shared_ptr<icu::DateFormat>> formats;
    const QString localeName = QLocale().name();
    const QString key = localeName + u'|' + QString::fromUtf16(skeleton);
    std::shared_ptr<icu::DateFormat> format = formats.value(key);
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::DateFormat::createInstanceForSkeleton(skeleton, icu::Locale(localeName.toLatin1().constData()),
                                                                status));
        // A failed formatter is not stored: this call falls back to a fixed day and month pattern,
        // and the next one tries again.
        if (U_FAILURE(status) || !format) return date.toString(QStringLiteral("dd.MM."));
        formats.insert(key, format);
    }
    icu::UnicodeString out;
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// A round step for about four grid lines up to `max`.
double niceStep(double max) {
    // Nothing to scale; this also keeps zero and negative values away from the logarithm.
    if (max <= 0) return 0;
    // For max 7, raw is 1.75 and magnitude 1; factor 1 is too small, factor 2 fits, so the step is
    // 2. For max 30, raw is 7.5 and the step becomes 10.
    const double raw = max / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * magnitude >= raw) return factor * magnitude;
    // Reached only when rounding in the logarithm leaves even the factor 10 just below raw.
    return 10 * magnitude;
}

} // namespace

// The role names given to each model are the keys of the row maps built in layOut; a key changed
// in one place must change in the other. The models are children of this object and are refilled,
// never replaced, which is why their properties can be CONSTANT.
CostSettingsState::CostSettingsState(QObject* parent)
    : QObject(parent),
      days_(new keltoui::RowsModel({"label", "segments", "total"},
                                   keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      groups_(new keltoui::RowsModel({"name", "colorIndex", "amount", "positive", "info"},
                                     keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      months_(new keltoui::RowsModel({"kind", "label", "cells", "total"},
                                     keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)) {}

// Defined here because the header only forward-declares sql::Observation, and the unique_ptr needs
// the complete type to delete it.
CostSettingsState::~CostSettingsState() = default;

void CostSettingsState::componentComplete() {
    // Without a library or its database nothing is observed, and the pane keeps its empty state.
    app::LibraryModel* library = IntegrationServices::installed().library;
    if (!library || !library->database()) return;
    // A failed observation ends quietly; the last figures stay.
    observation_ = library->database()->observeUsage(
        [this](const QList<UsageRecord>& records) { apply(records); }, sql::Scheduler::on(this),
        [this](std::exception_ptr) { observation_.reset(); });
}

void CostSettingsState::apply(const QList<UsageRecord>& records) {
    QElapsedTimer took;
    took.start();
    // A ledger holds few distinct purposes and providers: each group name is made once, and the
    // records are matched to their group by kind and provider text without hashing.
    struct Group {
        int kind;
        QString provider;
        QString name;
        qsizetype first;
        bool estimated;
    };
    std::vector<Group> groups;
    // Index of the group of the last counted record, or -1. Neighbouring records of the same kind
    // and provider reuse it and skip the search below.
    qsizetype last = -1;
    QList<CostOverview::Item> items;
    items.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const UsageRecord& record = records.at(i);
        // Skipped records still advance i, so the stored index of a group's first record stays an
        // index into the full list.
        if (record.kind == UsageRecord::Kind::comparison) continue;
        const int kind = int(record.kind);
        if (last < 0 || groups[size_t(last)].kind != kind || groups[size_t(last)].provider != record.provider) {
            last = -1;
            for (size_t g = 0; g < groups.size(); ++g)
                if (groups[g].kind == kind && groups[g].provider == record.provider) {
                    last = qsizetype(g);
                    break;
                }
            if (last < 0) {
                // The estimate flag starts false and is folded in just below, for new and known
                // groups alike.
                groups.push_back({kind, record.provider, CostTexts::purpose(record), i, false});
                last = qsizetype(groups.size() - 1);
            }
        }
        // Taken afresh for each record, because push_back may move the groups and leave an older
        // reference dangling.
        Group& group = groups[size_t(last)];
        group.estimated = group.estimated || record.estimated;
        // The item carries the display name, not the raw provider text, so groups with equal names
        // add up to one in the overview.
        items.append({record.date, group.name, record.costUSD, record.estimated});
    }
    const qint64 grouped = took.elapsed();
    groupMs_ = grouped;
    overview_ = CostOverview::make(items, keltoui::uiClock().now(), QTimeZone::systemTimeZone());
    makeMs_ = took.elapsed() - grouped;
    // Providers that share a display name share a group: its explanation is that of its first
    // record, with the estimate sentence when any of its records is an estimate.
    QHash<QString, std::pair<qsizetype, bool>> byName;
    // For example, "deepgram" and "openRouterDeepgram" records of one kind get the same name. With
    // first records 3 and 7, and only the second group estimated, the entry becomes {3, true}.
    for (const Group& group : groups) {
        auto it = byName.find(group.name);
        if (it == byName.end())
            byName.insert(group.name, {group.first, group.estimated});
        else
            *it = {std::min(it->first, group.first), it->second || group.estimated};
    }
    QHash<QString, QString> infos;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        infos.insert(it.key(), CostTexts::info(records.at(it->first), it->second));
    // Must be set before layOut, which looks up the explanation of each group row here. The update
    // count is raised before it too, since layOut emits the signal that announces it.
    infos_ = std::move(infos);
    ++updates_;
    const qint64 before = took.elapsed();
    layOut();
    layOutMs_ = took.elapsed() - before;
    lastApplyMs_ = took.elapsed();
}

// An overview without months counts as no data, the same as before the first ledger value.
bool CostSettingsState::hasData() const {
    return overview_ && !overview_->months.isEmpty();
}

QStringList CostSettingsState::columns() const {
    return overview_ ? overview_->providers : QStringList();
}

// Rebuilds everything from the overview. Rows are collected in local lists and handed over at the
// end even when there is no data, so the models are then emptied and no old rows stay behind.
void CostSettingsState::layOut() {
    figures_.clear();
    QList<QVariantMap> dayRows;
    ticks_.clear();
    chartMax_ = 0;
    QList<QVariantMap> groupRows;
    QList<QVariantMap> monthRows;
    if (hasData()) {
        const CostOverview& o = *overview_;
        const QDateTime now = keltoui::uiClock().now();
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const auto average = o.averagePerMonth(now, zone);
        figures_ << QVariantMap{{"title", settingsText("Letzte 30 Tage")}, {"amount", CostTexts::money(o.last30Days())},
                                {"value", o.last30Days()}};
        // The first month marked as current gives the figure; if none is marked, the figure is
        // left out.
        for (const CostOverview::Month& month : o.months)
            if (month.isCurrent) {
                figures_ << QVariantMap{{"title", settingsText("Dieser Monat")},
                                        {"amount", CostTexts::money(month.total())}, {"value", month.total()}};
                break;
            }
        // A projected average is not shown as a key figure; it appears only as the last row of the
        // table.
        if (average && !average->projected)
            figures_ << QVariantMap{{"title", settingsText("Ø pro Monat")}, {"amount", CostTexts::money(average->value)},
                                    {"value", average->value}};

        for (qsizetype d = 0; d < o.days.size(); ++d) {
            const CostOverview::Day& day = o.days.at(d);
            QVariantList segments;
            double total = 0;
            // The colour follows the position in the provider list, as in the group rows below, so
            // bar and row match. Five colours repeat: the sixth group, index 5, has colour 0
            // again.
            for (qsizetype g = 0; g < o.providers.size(); ++g) {
                const double value = day.byProvider.value(o.providers.at(g), 0);
                // Skipped values add no segment and nothing to the total, so the total is exactly
                // the sum of the segments.
                if (value <= 0) continue;
                segments << QVariantMap{{"value", value}, {"colorIndex", int(g % 5)}};
                total += value;
            }
            chartMax_ = std::max(chartMax_, total);
            // Only every seventh bar has a date, at index 0, 7, 14 and so on; the others get an
            // empty label.
            dayRows << QVariantMap{{"label", d % 7 == 0 ? skeletonDate(day.date, u"dMM") : QString()},
                                 {"segments", segments}, {"total", total}};
        }
        const double step = niceStep(chartMax_);
        if (step > 0) {
            for (double v = 0; v <= chartMax_ + step * 0.5; v += step)
                ticks_ << QVariantMap{{"value", v}, {"label", CostTexts::money(v, true)}};
            chartMax_ = ticks_.last().toMap().value("value").toDouble();
        }

        for (qsizetype g = 0; g < o.providers.size(); ++g) {
            double amount = 0;
            // Sums only the days of the chart. A group whose costs are all older still gets its
            // row, with amount zero and "positive" false.
            for (const CostOverview::Day& day : o.days) amount += day.byProvider.value(o.providers.at(g), 0);
            groupRows << QVariantMap{{"name", o.providers.at(g)}, {"colorIndex", int(g % 5)},
                                     {"amount", CostTexts::money(amount)}, {"positive", amount > 0},
                                     {"info", infos_.value(o.providers.at(g))}};
        }

        for (const CostOverview::Month& month : o.recentMonths()) {
            QStringList cells;
            // One cell per provider in the order that columns() returns, so cells and headings
            // line up; a group without costs in the month gets the text for zero.
            for (const QString& group : o.providers) cells << CostTexts::money(month.byProvider.value(group, 0));
            QString label = skeletonDate(month.start, u"MMMMy");
            if (month.isCurrent) label += settingsText(" (bisher)");
            monthRows << QVariantMap{{"kind", "month"}, {"label", label}, {"cells", cells},
                                     {"total", CostTexts::money(month.total())}};
        }
        // Years and the closing average row carry no cells, only a total.
        for (const CostOverview::YearTotal& year : o.olderYears(zone))
            monthRows << QVariantMap{{"kind", "year"}, {"label", QString::number(year.year)}, {"cells", QStringList()},
                                     {"total", CostTexts::money(year.total)}};
        if (average)
            monthRows << QVariantMap{
                {"kind", average->projected ? "projection" : "average"},
                {"label", average->projected ? settingsText("Hochgerechnet") : settingsText("Durchschnitt")},
                {"cells", QStringList()},
                {"total", CostTexts::money(average->value)}};
    }
    days_->setRows(std::move(dayRows));
    groups_->setRows(std::move(groupRows));
    months_->setRows(std::move(monthRows));
    emit changed();
}

} // namespace integrationsettings
