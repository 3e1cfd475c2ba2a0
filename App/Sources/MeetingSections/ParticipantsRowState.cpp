#include "App/Sources/MeetingSections/ParticipantsRowState.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingPage/MarkdownView.h"
#include "App/Sources/MeetingPage/MeetingPage.h"
#include "App/Sources/MeetingSections/MeetingSectionsServices.h"
#include "App/Sources/MeetingSections/SectionIds.h"
#include "Storage/Database/LibraryCollation.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QSet>

namespace app {

namespace {
QString ui(const char* text) {
    return QCoreApplication::translate("MeetingSections", text);
}
bool sameName(const QString& a, const QString& b) {
    return storage::LibraryCollation::compare(a, b) == 0;
}
} // namespace

ParticipantsRowState::ParticipantsRowState(QObject* parent)
    : ParticipantsRowState(MeetingSectionsServices::installed().database,
                           MeetingSectionsServices::installed().library,
                           *MeetingSectionsServices::installed().clock, parent) {}

ParticipantsRowState::ParticipantsRowState(std::shared_ptr<storage::AppDatabase> database,
                                           LibraryModel* library, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), library_(library), clock_(&clock) {}

void ParticipantsRowState::setPage(MeetingPage* page) {
    if (page == page_) return;
    if (page_) disconnect(page_, nullptr, this, nullptr);
    page_ = page;
    auto follow = [this] {
        setDocument(page_ && page_->editor() ? page_->editor()->document() : std::nullopt);
    };
    if (page_) connect(page_, &MeetingPage::documentChanged, this, follow);
    follow();
    emit pageChanged();
}

void ParticipantsRowState::setDocument(const std::optional<storage::MeetingDocument>& document) {
    document_ = document;
    emit documentChanged();
    refreshMatches();
}

QUuid ParticipantsRowState::meetingId() const {
    return document_ ? document_->meeting.id : QUuid();
}

QString ParticipantsRowState::lead() const {
    return document_ && !document_->participants.isEmpty() ? ui("mit") : ui("Teilnehmende");
}

QVariantList ParticipantsRowState::participants() const {
    QVariantList rows;
    if (!document_) return rows;
    const auto& people = document_->participants;
    for (qsizetype i = 0; i < people.size(); ++i) {
        const storage::Contact& person = people[i];
        rows << QVariantMap{{"id", sectionIdText(person.id)},
                            {"title", i + 1 < people.size() ? person.name + u',' : person.name},
                            // What a screen reader says: the name, without the comma drawn after it.
                            {"name", person.name},
                            {"tip", ui("Verlauf von %1 öffnen").arg(person.name)}};
    }
    return rows;
}

void ParticipantsRowState::setAdding(bool adding) {
    if (adding == adding_) return;
    adding_ = adding;
    emit addingChanged();
    if (adding_) refreshMatches();
}

void ParticipantsRowState::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit queryChanged();
    refreshMatches();
}

void ParticipantsRowState::refreshMatches() {
    found_.clear();
    if (database_) {
        try {
            found_ = database_->searchContacts(query_);
        } catch (const std::exception&) {
            // No matches; any non-blank text offers "neu anlegen".
        }
    }
    QSet<QUuid> participants;
    if (document_)
        for (const storage::Contact& person : document_->participants)
            participants.insert(person.id);
    matches_.clear();
    for (const storage::Contact& contact : found_)
        if (!participants.contains(contact.id)) matches_ << contact;
    emit matchesChanged();
}

QVariantList ParticipantsRowState::shownMatches() const {
    QVariantList rows;
    for (qsizetype i = 0; i < matches_.size() && i < shownLimit; ++i)
        rows << QVariantMap{{"id", sectionIdText(matches_[i].id)}, {"name", matches_[i].name}};
    return rows;
}

bool ParticipantsRowState::canCreate() const {
    if (support::trimmedSpacesAndTabs(query_).isEmpty()) return false;
    // A participant of that name counts too: creating would only make a second contact.
    for (const storage::Contact& contact : found_)
        if (sameName(contact.name, query_)) return false;
    return true;
}

QString ParticipantsRowState::createTitle() const {
    return QStringLiteral("„") + query_ + QStringLiteral("“ ") + ui("neu anlegen");
}

void ParticipantsRowState::openPerson(const QString& contactId) {
    const QUuid id(contactId);
    if (library_ && !id.isNull()) library_->open(QUrl(MarkdownView::personLink(id)));
}

void ParticipantsRowState::remove(const QString& contactId) {
    if (!database_ || meetingId().isNull()) return;
    try {
        database_->removeParticipant(QUuid(contactId), meetingId());
    } catch (const std::exception&) {
    }
}

void ParticipantsRowState::added(const QUuid& contactId) {
    if (database_ && !meetingId().isNull()) {
        try {
            database_->addParticipant(contactId, meetingId());
        } catch (const std::exception&) {
            // The popover closes all the same.
        }
    }
    setAdding(false);
    setQuery(QString());
}

void ParticipantsRowState::addContact(const QString& contactId) {
    added(QUuid(contactId));
}

void ParticipantsRowState::addFromQuery() {
    const QString name = support::trimmedSpacesAndTabs(query_);
    if (name.isEmpty() || !database_) return;
    // Every contact, participants included: a person already known under this name is added (or
    // kept), never created a second time. Without the list nothing is created.
    QList<storage::Contact> known;
    try {
        known = database_->allContacts();
    } catch (const std::exception&) {
        return;
    }
    for (const QList<storage::Contact>* list : {&matches_, &known})
        for (const storage::Contact& contact : *list)
            if (sameName(contact.name, name)) {
                added(contact.id);
                return;
            }
    storage::Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = name;
    contact.createdAt = clock_->now();
    try {
        contact = database_->createContact(contact);
    } catch (const std::exception&) {
        return;
    }
    added(contact.id);
}

} // namespace app
