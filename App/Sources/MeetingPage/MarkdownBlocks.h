#pragma once

#include "App/Sources/MeetingPage/MarkdownView.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace app {

// The blocks of a Markdown text for the Markdown view, with each block's marked runs, and the
// line editor's rules: which block may be edited, and the one source line an edit replaces. The
// view never changes the text itself; it reports lineEdited(old, new) and the owner applies it.
class MarkdownBlocks : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(bool compact MEMBER compact_ NOTIFY compactChanged)
    Q_PROPERTY(bool dateLinks READ dateLinks WRITE setDateLinks NOTIFY dateLinksChanged)
    Q_PROPERTY(bool editable MEMBER editable_ NOTIFY editableChanged)
    // The known people a mention may name, as the library lists them (QList<storage::Contact>);
    // anything else counts as nobody.
    Q_PROPERTY(QVariant contacts READ contactsVariant WRITE setContactsVariant NOTIFY contactsChanged)
    Q_PROPERTY(int count READ count NOTIFY markdownChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole, LevelRole, DepthRole, RunsRole, EditableRole };
    Q_ENUM(Role)

    explicit MarkdownBlocks(QObject* parent = nullptr);

    const QString& markdown() const { return markdown_; }
    void setMarkdown(const QString& markdown);
    bool dateLinks() const { return dateLinks_; }
    void setDateLinks(bool on);
    void setContacts(const QList<storage::Contact>& contacts);
    QVariant contactsVariant() const { return QVariant::fromValue(contacts_); }
    void setContactsVariant(const QVariant& contacts);
    int count() const { return int(blocks_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The text the line editor starts with; empty when block `index` cannot be edited.
    Q_INVOKABLE QString editableText(int index) const;
    Q_INVOKABLE bool canEdit(int index) const;
    // Reports the edited line once, keeping indentation and bullet marker; nothing for an unchanged
    // or emptied line. Returns whether something was reported.
    Q_INVOKABLE bool commitLine(int index, const QString& draft);
    // The number of a date link ("veskara-date://N"), or -1 for any other link.
    Q_INVOKABLE static int dateNumber(const QString& link);
    Q_INVOKABLE static bool isOwnLink(const QString& link);
    // The text a date number of block `index` refers to, as the date picker reads it.
    Q_INVOKABLE QString dateText(int index, int number) const;
    // The text of block `index` as written (a compact heading without its number): what a picked
    // date is reported with.
    Q_INVOKABLE QString blockText(int index) const;
    // Hands an app link to the main window (the meeting, the person, the new person it names);
    // false for any other link or when no main window is there to follow it.
    Q_INVOKABLE static bool openLink(const QString& link);

    // The runs as QML reads them: start, length, style, link, strong, emphasis, code, date.
    static QVariantList runsForQml(const MarkdownView::MarkedText& marked);

signals:
    void markdownChanged();
    void compactChanged();
    void dateLinksChanged();
    void editableChanged();
    void contactsChanged();
    void lineEdited(const QString& oldLine, const QString& newLine);
    void linkActivated(const QString& link);

private:
    void rebuild();
    QString shownText(int index) const;

    QString markdown_;
    bool compact_ = true;
    bool dateLinks_ = false;
    bool editable_ = false;
    QList<storage::Contact> contacts_;
    QList<MarkdownView::Block> blocks_;
    QStringList lines_;
    QList<MarkdownView::MarkedText> marked_;
};

} // namespace app
