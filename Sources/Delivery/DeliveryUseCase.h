#pragma once

#include "DeliveryModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace delivery {

// What a user typically wants to happen after a meeting, and the German recipe that wires it up
// through an automation service. Nothing here sends anything.
class DeliveryUseCase {
public:
    enum class Case { informTeam, storeKnowledge, assignTasks, followCustomers, followUp, custom };

    constexpr DeliveryUseCase(Case value) : value_(value) {}

    static QList<DeliveryUseCase> allCases();
    // Exact raw values only: a text differing in letter case names no use case.
    static std::optional<DeliveryUseCase> fromRawValue(const QString& raw);

    Case value() const { return value_; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString symbol() const;
    QList<DeliveryTarget::Kind> nativeKinds() const;
    QStringList automatedTools() const;
    QString fieldHint() const;
    QString actionStep(DeliveryTarget::Service service) const;
    QList<QString> steps(DeliveryTarget::Service service) const;

    bool operator==(const DeliveryUseCase&) const = default;

private:
    QString actionObject() const;
    Case value_;
};

// How the recipe names an automation service: the raw value capitalised, "n8n" as it is, the own
// receiver "die Adresse".
QString serviceName(DeliveryTarget::Service service);

} // namespace delivery
