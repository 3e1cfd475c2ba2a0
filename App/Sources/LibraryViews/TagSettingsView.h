#pragma once

#include "Storage/Database/AppDatabase.h"

#include <QAbstractListModel>
#include <QObject>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

namespace app {

// Every tag with its meeting count, by name as the library structure orders them.
class TagListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ColorIndexRole, CountTextRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void set(const QList<storage::LibraryStructure::TagCount>& tags);
    const QList<storage::LibraryStructure::TagCount>& tags() const { return tags_; }

    // "1 Meeting", else "%lld Meetings" (also for 0).
    static QString countText(qint64 count);

private:
    QList<storage::LibraryStructure::TagCount> tags_;
};

// The tag settings pane: lists the tags from the library structure's observation and adds,
// renames, recolours and deletes them straight in the library. A failed add, rename or delete is
// shown in `error` until the next one of them succeeds; a failed recolour is ignored.
class TagSettingsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::TagListModel* tags READ tagsModel CONSTANT)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY newNameChanged)
    Q_PROPERTY(QString deleting READ deletingName NOTIFY deletingChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deletingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit TagSettingsView(QObject* parent = nullptr);
    explicit TagSettingsView(std::shared_ptr<storage::AppDatabase> database, QObject* parent = nullptr);
    ~TagSettingsView() override;

    Q_INVOKABLE void add();
    // Stores the name; false (and the reason in `error`) when the library refused it.
    Q_INVOKABLE bool rename(const QString& tagId, const QString& name);
    Q_INVOKABLE void setColor(const QString& tagId, int colorIndex);
    Q_INVOKABLE void askDelete(const QString& tagId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    TagListModel* tagsModel() { return &model_; }
    QString newName() const { return newName_; }
    void setNewName(const QString& name);
    bool canAdd() const;
    QString deletingName() const { return deleting_ ? deleting_->name : QString(); }
    QString deleteTitle() const;
    QString error() const { return error_.value_or(QString()); }

signals:
    void newNameChanged();
    void deletingChanged();
    void errorChanged();

private:
    void setError(const std::optional<QString>& error);

    std::shared_ptr<storage::AppDatabase> database_;
    TagListModel model_;
    QString newName_;
    std::optional<storage::Tag> deleting_;
    std::optional<QString> error_;
    std::unique_ptr<sql::Observation> observation_;
};

} // namespace app
