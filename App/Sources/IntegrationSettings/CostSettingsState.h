#pragma once

#include "KeltoUI/Design/RowsModel.h"
#include "Storage/Database/CostOverview.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <memory>
#include <optional>

namespace sql {
class Observation;
}

namespace integrationsettings {

// The costs pane: observes the usage ledger of the installed library while the pane is shown,
// builds the overview (one group per purpose and provider, comparisons left out) and the
// explanation of each group, and lays out what the costs view draws: key figures, the bars of the
// last 30 days, the group rows and the table by month. Main thread; "now" from the view clock.
class CostSettingsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QVariantList figures READ figures NOTIFY changed)
    Q_PROPERTY(keltoui::RowsModel* days READ days CONSTANT)
    Q_PROPERTY(QVariantList ticks READ ticks NOTIFY changed)
    Q_PROPERTY(double chartMax READ chartMax NOTIFY changed)
    Q_PROPERTY(QStringList columns READ columns NOTIFY changed)
    Q_PROPERTY(keltoui::RowsModel* groups READ groups CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* months READ months CONSTANT)
    Q_PROPERTY(int updates READ updates NOTIFY changed)
public:
    explicit CostSettingsState(QObject* parent = nullptr);
    ~CostSettingsState() override;

    void classBegin() override {}
    // Starts the ledger observation.
    void componentComplete() override;

    // The ledger's records without comparisons, made into the overview and the explanations.
    void apply(const QList<storage::UsageRecord>& records);

    bool hasData() const;
    QVariantList figures() const { return figures_; }
    keltoui::RowsModel* days() const { return days_; }
    QVariantList ticks() const { return ticks_; }
    double chartMax() const { return chartMax_; }
    QStringList columns() const;
    keltoui::RowsModel* groups() const { return groups_; }
    keltoui::RowsModel* months() const { return months_; }
    int updates() const { return updates_; }
    // How long the last ledger value took to become the laid-out pane, in milliseconds.
    qint64 lastApplyMs() const { return lastApplyMs_; }
    // Of that, the overview's own build.
    qint64 lastOverviewMs() const { return makeMs_; }
    qint64 lastGroupingMs() const { return groupMs_; }
    qint64 lastLayOutMs() const { return layOutMs_; }
    const std::optional<storage::CostOverview>& overview() const { return overview_; }
    const QHash<QString, QString>& infos() const { return infos_; }
    Q_INVOKABLE QString info(const QString& group) const { return infos_.value(group); }

signals:
    void changed();

private:
    void layOut();

    std::optional<storage::CostOverview> overview_;
    QHash<QString, QString> infos_;
    std::unique_ptr<sql::Observation> observation_;
    QVariantList figures_;
    keltoui::RowsModel* days_;
    QVariantList ticks_;
    double chartMax_ = 0;
    keltoui::RowsModel* groups_;
    keltoui::RowsModel* months_;
    int updates_ = 0;
    qint64 lastApplyMs_ = 0;
    qint64 makeMs_ = 0;
    qint64 groupMs_ = 0;
    qint64 layOutMs_ = 0;
};

} // namespace integrationsettings
