#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace app {

class VoiceRecognition;

// The list column of the people page and which person its detail pane shows. Rows: the user's
// own contact, a divider when the own contact is listed, then everybody else, latest meeting first;
// all narrowed by the library's search text. Follows the people list, the search text, the
// selection and the stored voice profiles; holds nothing of its own beyond the rows built from
// them.
class PeopleListState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QObject* voices READ voices WRITE setVoices NOTIFY voicesChanged)
    // The selected person (empty: none) and the person the detail pane shows (empty: nobody).
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(QString shownId READ shownId NOTIFY selectionChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, ContactIdRole, NameRole, DetailRole, OpenRole, HasVoiceRole, IsSelfRole };
    struct Row {
        QString kind; // "person" or "divider"
        storage::PersonListItem item;
        bool hasVoice = false;
        bool operator==(const Row&) const = default;
    };

    explicit PeopleListState(QObject* parent = nullptr);

    // "{n} Meetings" (or "1 Meeting"), then " · " and day and month of the last meeting.
    static QString detail(const storage::PersonListItem& item);
    static QString openText(const storage::PersonListItem& item);
    static QString nameText(const storage::Contact& contact);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QObject* voices() const;
    void setVoices(QObject* voices);
    QString selectedId() const;
    QString shownId() const;
    int count() const { return int(rows_.size()); }
    const QList<Row>& rows() const { return rows_; }

    Q_INVOKABLE void select(const QString& contactId);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void libraryChanged();
    void voicesChanged();
    void selectionChanged();
    void rowsChanged();

private:
    void follow();
    void rebuild();
    void updateSelection();
    QSet<QUuid> profiled() const;
    // The people list's order and folded texts, made again only when the list or the locale
    // changes, so a keystroke only compares.
    struct Sorted {
        QList<storage::PersonListItem> people; // as the library gave them
        QString locale;
        QList<QStringList> folded;             // per person: name, company, aliases
        QList<qsizetype> order;                // own contact first (once), then latest meeting first
    };
    void sortPeople(const QList<storage::PersonListItem>& people);
    QList<Row> filteredRows(const QString& search, const QSet<QUuid>& profiled, std::optional<QUuid>* firstSeen) const;
    Sorted sorted_;
    std::optional<QUuid> firstSeen_; // of the rows built last

    QPointer<LibraryModel> library_;
    QPointer<VoiceRecognition> voices_;
    bool voicesGiven_ = false;
    QList<QMetaObject::Connection> connections_;
    QList<Row> rows_;
    std::optional<QUuid> shown_;
    std::optional<QUuid> selected_;
};

} // namespace app
