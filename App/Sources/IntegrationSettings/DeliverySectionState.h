#pragma once

#include "Delivery/DeliveryCenter.h"
#include "Delivery/DeliveryUseCase.h"
#include "KeltoUI/Design/RowsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>

namespace support {
class TimerHandle;
}

namespace integrationsettings {

// The delivery section of the integrations area: the use cases with their connect buttons and the
// targets native to each, the own flows (webhook targets), and the eight newest sends. Everything
// is read from the installed delivery centre and rebuilt whenever its targets or deliveries change;
// the section stores nothing itself but a target's switch. Main thread.
class DeliverySectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(keltoui::RowsModel* useCases READ useCases CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* webhooks READ webhooks CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* recent READ recent CONSTANT)
    Q_PROPERTY(QVariantList services READ services CONSTANT)
    Q_PROPERTY(QString fileProblem READ fileProblem NOTIFY fileProblemChanged)
public:
    // The recent sends listed at most.
    static constexpr int recentLimit = 8;
    // The wait between closing the recipe and opening the target sheet it asked for.
    static constexpr std::chrono::milliseconds setUpDelay{350};

    explicit DeliverySectionState(QObject* parent = nullptr);
    ~DeliverySectionState() override;

    // The centre of IntegrationServices unless a test sets another.
    void setCenter(delivery::DeliveryCenter* center);

    keltoui::RowsModel* useCases() const { return useCases_; }
    keltoui::RowsModel* webhooks() const { return webhooks_; }
    keltoui::RowsModel* recent() const { return recent_; }
    // The services of the add menu: {value, title}.
    QVariantList services() const;
    // What the start could not keep of a queue file over its bound; empty when nothing was lost.
    QString fileProblem() const;

    // The second line of a target row.
    static QString summary(const delivery::DeliveryTarget& target, const std::optional<delivery::Delivery>& last);
    // The second line of a use-case row.
    static QString useCaseDetail(const delivery::DeliveryUseCase& useCase);
    // The heading of a recent send: "Testsendung", the meeting's trimmed title ("Meeting" when it is
    // blank), or "Gelöschtes Meeting".
    QString title(const delivery::Delivery& delivery) const;

    // A new target's name for a kind (its display name) or, for a webhook, its service's.
    Q_INVOKABLE QString newTargetName(const QString& kind, const QString& service) const;
    // The switch of a target; a target removed meanwhile changes nothing.
    Q_INVOKABLE void setTargetEnabled(const QString& targetId, bool on);
    Q_INVOKABLE void retry(const QString& deliveryId);
    // The recipe's create button: after setUpDelay asks for the target sheet of a new webhook target
    // of that service, named after the service and the use case.
    Q_INVOKABLE void setUp(const QString& useCaseId, const QString& service);

signals:
    void fileProblemChanged();
    // Open the target sheet for a new target.
    void editNewRequested(const QString& kind, const QString& service, const QString& name);

private:
    void refresh();
    QVariantMap targetRow(const delivery::DeliveryTarget& target, bool indented) const;

    QPointer<delivery::DeliveryCenter> center_;
    QList<QMetaObject::Connection> connections_;
    keltoui::RowsModel* useCases_;
    keltoui::RowsModel* webhooks_;
    keltoui::RowsModel* recent_;
    std::unique_ptr<support::TimerHandle> setUpTimer_;
};

} // namespace integrationsettings
