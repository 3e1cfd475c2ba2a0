#pragma once

#include "App/Sources/MeetingPage/MeetingPage.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <memory>
#include <qqmlintegration.h>

namespace app {

class LibraryModel;

// The participants row of a stored meeting: the document's participants in its order, the people
// page on a click, removal of a person added by hand, and the add popover's search, list and
// "neu anlegen". The row keeps no list of its own: every change goes to the library and comes
// back with the page's next document. Failures produce no message. Main thread only.
class ParticipantsRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page whose document the row shows (followed on every new document).
    Q_PROPERTY(app::MeetingPage* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString lead READ lead NOTIFY documentChanged)
    // [{id, title, tip}]: the name with "," for all but the last, and "Verlauf von <name> öffnen".
    Q_PROPERTY(QVariantList participants READ participants NOTIFY documentChanged)
    Q_PROPERTY(bool adding READ adding WRITE setAdding NOTIFY addingChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The first 8 matches as [{id, name}].
    Q_PROPERTY(QVariantList shownMatches READ shownMatches NOTIFY matchesChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY matchesChanged)
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY matchesChanged)

public:
    static constexpr int shownLimit = 8;

    explicit ParticipantsRowState(QObject* parent = nullptr);
    ParticipantsRowState(std::shared_ptr<storage::AppDatabase> database, LibraryModel* library,
                         support::Clock& clock, QObject* parent = nullptr);

    MeetingPage* page() const { return page_; }
    void setPage(MeetingPage* page);
    void setDocument(const std::optional<storage::MeetingDocument>& document);

    QString lead() const;
    QVariantList participants() const;
    bool adding() const { return adding_; }
    void setAdding(bool adding);
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    // Contacts found for the query that are not participants yet, self first, then by name.
    const QList<storage::Contact>& matches() const { return matches_; }
    QVariantList shownMatches() const;
    // A non-blank query that names no contact found for it (participants included).
    bool canCreate() const;
    QString createTitle() const;

    Q_INVOKABLE void openPerson(const QString& contactId);
    Q_INVOKABLE void remove(const QString& contactId);
    // A listed contact: added, popover closed, field emptied.
    Q_INVOKABLE void addContact(const QString& contactId);
    // Return or "neu anlegen": adds the contact whose name equals the trimmed text (letter case
    // aside, accents not, as tag names compare), else creates one with that name and adds it. A
    // failed read or creation leaves the popover open with the text.
    Q_INVOKABLE void addFromQuery();

signals:
    void pageChanged();
    void documentChanged();
    void addingChanged();
    void queryChanged();
    void matchesChanged();

private:
    void refreshMatches();
    void added(const QUuid& contactId);
    QUuid meetingId() const;

    std::shared_ptr<storage::AppDatabase> database_;
    QPointer<LibraryModel> library_;
    support::Clock* clock_;
    QPointer<MeetingPage> page_;
    std::optional<storage::MeetingDocument> document_;
    bool adding_ = false;
    QString query_;
    QList<storage::Contact> found_;   // the search's answer, participants included
    QList<storage::Contact> matches_; // without the participants
};

} // namespace app
