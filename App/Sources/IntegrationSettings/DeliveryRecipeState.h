#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

namespace integrationsettings {

// The recipe sheet of one use case: the automation service chosen (Zapier first each time it
// opens) and the texts that follow from it. Stores nothing. Main thread.
class DeliveryRecipeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString useCase READ useCase WRITE setUseCase NOTIFY changed)
    Q_PROPERTY(QString service READ service WRITE setService NOTIFY changed)
    Q_PROPERTY(QVariantList services READ services CONSTANT)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString stepsHeader READ stepsHeader NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY changed)
public:
    explicit DeliveryRecipeState(QObject* parent = nullptr);

    QString useCase() const { return useCase_; }
    // Also starts again at Zapier.
    void setUseCase(const QString& id);
    QString service() const { return service_; }
    // Only Zapier, Make and n8n; anything else is ignored.
    void setService(const QString& service);
    QVariantList services() const;
    QString header() const;
    QString stepsHeader() const;
    QStringList steps() const;
    QString createTitle() const;

signals:
    void changed();

private:
    QString useCase_;
    QString service_ = QStringLiteral("zapier");
};

} // namespace integrationsettings
