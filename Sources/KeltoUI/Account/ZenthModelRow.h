#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace keltoui {

// One AI model the relay offers, as the relay model menu shows it.
struct ZenthModelRow {
    QString id;
    QString name;
    std::optional<QString> vendor;
    std::optional<QString> via;
    std::optional<QString> region;
    bool available = false;

    // "EU", "USA" (for "us", "usa", "global"), else the region upper-cased; none when empty.
    std::optional<QString> regionText() const;
    // Available: "Name · via, EU" (what exists of the two); announced: "Name · kommt bald".
    QString label() const;
    // "claude", "openai" or "gemini" by the vendor (else the id); none for other makers.
    std::optional<QString> logo() const;

    // From {"id", "name", "vendor"?, "via"?, "region"?, "available"}; empty texts count as absent.
    static ZenthModelRow fromMap(const QVariantMap& map);
    bool operator==(const ZenthModelRow&) const = default;
};

// The relay model menu's rows, from the host's list (`source`: maps as ZenthModelRow::fromMap
// reads them) and the chosen id (`selected`). Main thread.
class ZenthModelRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(int availableCount READ availableCount NOTIFY sourceChanged)
    // The menu's face: the available row with the selected id; empty texts when there is none.
    Q_PROPERTY(bool hasFace READ hasFace NOTIFY faceChanged)
    Q_PROPERTY(QString faceLabel READ faceLabel NOTIFY faceChanged)
    Q_PROPERTY(QString faceLogo READ faceLogo NOTIFY faceChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, LogoRole, AvailableRole, CheckedRole };

    explicit ZenthModelRows(QObject* parent = nullptr);

    QVariantList source() const { return source_; }
    void setSource(const QVariantList& source);
    QString selected() const { return selected_; }
    void setSelected(const QString& id);
    const QList<ZenthModelRow>& rows() const { return rows_; }
    int availableCount() const;
    bool hasFace() const { return face() != nullptr; }
    QString faceLabel() const;
    QString faceLogo() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The id a switch-on of the row writes: the row's for an available row, else the current one,
    // so the choice changes but never goes to an announced model or to nothing.
    Q_INVOKABLE QString choice(int index) const;

signals:
    void sourceChanged();
    void selectedChanged();
    void faceChanged();

private:
    const ZenthModelRow* face() const;

    QVariantList source_;
    QList<ZenthModelRow> rows_;
    QString selected_;
};

} // namespace keltoui
