#pragma once

#include <QAbstractListModel>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace app {

// Turns a gateway model id ("openai/gpt-6-luna") into the name the AI pane shows ("GPT-6 Luna").
namespace ModelName {
QString readable(const QString& id);
}

// The sheet "Modell wählen": the AI gateway's public model list (GET "/api/v1/models" at the
// gateway, no key), searched, the recommended models first, each with its price per million
// tokens, the current choice marked; or a free model id. Loads once per sheet. Main thread.
class ModelPicker : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString custom READ custom WRITE setCustom NOTIFY customChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, RecommendedRole, PriceRole, SelectedRole };

    struct Model {
        struct Pricing {
            std::optional<QString> prompt;
            std::optional<QString> completion;
            bool operator==(const Pricing&) const = default;
        };
        QString id;
        QString name;
        std::optional<qint64> context_length;
        std::optional<Pricing> pricing;
        bool operator==(const Model&) const = default;

        // Input and output price per million tokens; none unless both prices parse completely as
        // finite numbers.
        std::optional<std::pair<double, double>> pricePerMillion() const;
    };

    static const QStringList& recommended();
    // The list of a body {"data": [{"id", "name", "context_length"?, "pricing"?}]}; nothing when
    // the body is no such list (a missing "data", an entry without id or name, a wrong JSON type).
    static std::optional<QList<Model>> decode(const QByteArray& body);
    // Without the ids ending in ":batch" or beginning with "~", in response order.
    static QList<Model> kept(const QList<Model>& models);
    // The entries for a search: blanks trimmed, id or name containing it (case ignored), the
    // recommended ones first in their fixed order, then by name in plain code-point order.
    static QList<Model> shown(const QList<Model>& models, const QString& search);
    // "0,15 / 0,60 $" in a German locale.
    static QString priceText(const std::pair<double, double>& price, const QLocale& locale = QLocale());
    static QString unreachableText();

    explicit ModelPicker(QObject* parent = nullptr);
    ~ModelPicker() override;

    QString selected() const { return selected_; }
    void setSelected(const QString& id);
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QString custom() const { return custom_; }
    void setCustom(const QString& text);
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    QString errorText() const { return error_.value_or(QString()); }
    int count() const { return int(shown_.size()); }
    const QList<Model>& models() const { return models_; }
    const QList<Model>& shownModels() const { return shown_; }
    // Where the list is read; the gateway's unless a test points it elsewhere.
    QUrl source() const { return source_; }
    void setSource(const QUrl& url) { source_ = url; }

    // Starts the request; the answer fills the list or sets the error, and ends `loading`.
    Q_INVOKABLE void load();
    // The row's id is chosen.
    Q_INVOKABLE void pick(int row);
    // A free id, unchanged; an empty field does nothing. True when chosen.
    Q_INVOKABLE bool submitCustom();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void selectedChanged();
    void searchChanged();
    void customChanged();
    void loadingChanged();
    void errorChanged();
    void countChanged();
    // The user picked this id; the sheet then closes.
    void chosen(const QString& id);

private:
    void finish(QNetworkReply* reply);
    void reshow();

    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QUrl source_;
    QString selected_;
    QString search_;
    QString custom_;
    bool loading_ = true;
    std::optional<QString> error_;
    QList<Model> models_;
    QList<Model> shown_;
};

} // namespace app
