/*
 * Answers a name the library does not know, either by mapping it to an existing contact or by
 * creating one. Both ways end in correctSpelling(), which records a dictionary correction from
 * that name to the person's spelling. Candidates are worked out on each read from the library's
 * contacts, the name and the search text, so the setters only announce that the list changed.
 * startCreating() has to run before saveCreated(), as it fills the form and gives the contact its
 * id and creation time.
 */
#include "App/Sources/People/NewPersonSheet.h"

#include "App/Sources/People/PeopleServices.h"
#include "App/Sources/People/PersonScopes.h"
#include "Support/Error.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace app {

namespace {

// The user-perceived characters of `text` as numbers, equal exactly when the characters are:
// a character of one code unit is that unit, a longer one an entry of `clusters` (shared by the
// two texts compared) above the code-unit range. Text below the combining marks (and without CR,
// which pairs with LF) has one character per code unit and skips the boundary search.
void charactersOf(const QString& text, QStringList& clusters, std::vector<char32_t>& out) {
    out.clear();
    out.reserve(std::size_t(text.size()));
    const bool simple = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; });
    if (simple) {
        for (const QChar c : text)
            out.push_back(c.unicode());
        return;
    }
    // Here one character may span several code units: "e" followed by the combining acute U+0301
    // is one grapheme of two units and counts as a single edit.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end - start == 1) {
            out.push_back(text[start].unicode());
        } else if (end > start) {
            const QString cluster = text.mid(start, end - start);
            qsizetype index = clusters.indexOf(cluster);
            if (index < 0) {
                index = clusters.size();
                clusters.append(cluster);
            }
            // A single code unit ends at 0xFFFF, so numbers from 0x10000 cannot collide with one.
            // The first distinct cluster gets 0x10000, the next 0x10001, and a repeated one its
            // earlier number.
            out.push_back(char32_t(0x10000 + index));
        }
        start = end;
    }
}

QString trimmedQuery(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

} // namespace

// ---- NewPersonRequests ----

NewPersonRequests::NewPersonRequests(QObject* parent) : QObject(parent) {}

void NewPersonRequests::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    disconnect(connection_);
    library_ = model;
    if (library_) connection_ = connect(library_, &LibraryModel::newPersonChanged, this, &NewPersonRequests::changed);
    emit changed();
}

QString NewPersonRequests::requestId() const {
    LibraryModel* library = peopleLibrary(library_);
    return library && library->newPerson() ? library->newPerson()->id.toString(QUuid::WithoutBraces) : QString();
}

QString NewPersonRequests::name() const {
    LibraryModel* library = peopleLibrary(library_);
    return library && library->newPerson() ? library->newPerson()->name : QString();
}

void NewPersonRequests::dismiss(const QString& requestId) {
    LibraryModel* library = peopleLibrary(library_);
    if (library && library->newPerson() && library->newPerson()->id == QUuid::fromString(requestId))
        library->clearNewPerson();
}

// ---- NewPersonSheetState ----

NewPersonSheetState::NewPersonSheetState(QObject* parent) : QObject(parent) {}

// Fills the edit table row by row and keeps just two rows: `previous` for the characters of `a`
// handled so far, `current` for one more. "Meyer" against "maier" gives 2: case is dropped, then
// e/a and y/i are replaced.
int NewPersonSheetState::distance(const QString& a, const QString& b) {
    // Reused between calls: ranking asks once per contact.
    thread_local QStringList clusters;
    thread_local std::vector<char32_t> left;
    thread_local std::vector<char32_t> right;
    thread_local std::vector<int> previous;
    thread_local std::vector<int> current;
    // Cleared once per call and then shared by both texts, so that the same cluster gets the same
    // number on either side.
    clusters.clear();
    charactersOf(a.toLower(), clusters, left);
    charactersOf(b.toLower(), clusters, right);
    if (left.empty()) return int(right.size());
    if (right.empty()) return int(left.size());
    previous.resize(right.size() + 1);
    current.resize(right.size() + 1);
    for (std::size_t j = 0; j <= right.size(); ++j)
        previous[j] = int(j);
    for (std::size_t i = 1; i <= left.size(); ++i) {
        current[0] = int(i);
        for (std::size_t j = 1; j <= right.size(); ++j) {
            const int substitution = previous[j - 1] + (left[i - 1] == right[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes `previous`, which is why the result is read from there and not
        // from `current`.
        std::swap(previous, current);
    }
    return previous[right.size()];
}

QList<storage::Contact> NewPersonSheetState::candidatesOf(const QList<storage::Contact>& contacts, const QString& name,
                                                          const QString& search) {
    QList<storage::Contact> pool;
    for (const auto& contact : contacts)
        if (!contact.isSelf) pool.append(contact);
    const QString query = trimmedQuery(search);
    if (!query.isEmpty()) {
        QList<storage::Contact> found;
        for (const auto& contact : pool)
            if (contact.name.contains(query, Qt::CaseInsensitive)) found.append(contact);
        return found;
    }
    // Whole names are compared: "Ana" is 1 away from "Anna" but 6 from "Anna Berg". With an empty
    // name the distance is the length of the contact's name, so the shortest names come first.
    QList<std::pair<int, storage::Contact>> ranked;
    ranked.reserve(pool.size());
    for (const auto& contact : pool)
        ranked.append({distance(contact.name, name), contact});
    // Stable, so contacts at the same distance keep the order of `contacts`.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<storage::Contact> nearest;
    for (qsizetype i = 0; i < ranked.size() && i < 6; ++i)
        nearest.append(ranked[i].second);
    return nearest;
}

// For "Mayer" and "Anna Meier" the words are 4 and 2 edits away, so the result is "Meier"; "Ana
// Mayer" has a space and gets "Anna Meier". A person name without words is returned as it is.
QString NewPersonSheetState::spellingFor(const QString& name, const QString& personName) {
    const QStringList words = personName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (name.contains(QLatin1Char(' ')) || words.isEmpty()) return personName;
    QString best = words.first();
    int bestDistance = distance(best, name);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const int d = distance(words[i], name);
        if (d < bestDistance) {
            best = words[i];
            bestDistance = d;
        }
    }
    return best;
}

void NewPersonSheetState::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    disconnect(peopleConnection_);
    if (LibraryModel* used = peopleLibrary(library_))
        peopleConnection_ = connect(used, &LibraryModel::peopleChanged, this, &NewPersonSheetState::candidatesChanged);
    emit libraryChanged();
    emit candidatesChanged();
}

void NewPersonSheetState::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
    emit candidatesChanged();
}

void NewPersonSheetState::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    emit searchChanged();
    emit candidatesChanged();
}

QVariantList NewPersonSheetState::candidates() const {
    QVariantList rows;
    LibraryModel* library = peopleLibrary(library_);
    if (!library) return rows;
    for (const auto& contact : candidatesOf(library->contacts(), name_, search_)) {
        QVariantMap row;
        row[QStringLiteral("contactId")] = contact.id.toString(QUuid::WithoutBraces);
        row[QStringLiteral("name")] = contact.name;
        row[QStringLiteral("company")] = contact.company.value_or(QString());
        rows.append(row);
    }
    return rows;
}

// Best effort: a std::exception from the database is swallowed, so neither choose() nor
// saveCreated() fails because of it.
void NewPersonSheetState::correctSpelling(const storage::Contact& contact) {
    LibraryModel* library = peopleLibrary(library_);
    // An empty name has nothing misrecognised to record.
    if (!library || name_.trimmed().isEmpty()) return;
    const QString right = spellingFor(name_, contact.name);
    // A difference in case alone, such as "anna" for "Anna", writes no correction.
    if (name_.compare(right, Qt::CaseInsensitive) == 0) return;
    // Stays empty when no meeting is shown, its chain is empty or the lookup throws; the
    // correction is then written without a scope.
    std::optional<QUuid> scope;
    if (const auto meeting = library->shownMeetingId()) {
        try {
            const auto chain = library->database()->dictionaryChain(*meeting);
            if (!chain.isEmpty()) scope = chain.first();
        } catch (const std::exception&) {
            scope.reset();
        }
    }
    try {
        const support::Clock* clock = PeopleServices::installed().clock;
        library->database()->addCorrection(name_, right, scope, clock ? *clock : support::Clock::system());
    } catch (const std::exception&) {
        // The dictionary stays as it was.
    }
}

// Returns true on each path, even without a library or for an unknown id, so the sheet may close
// regardless.
bool NewPersonSheetState::choose(const QString& contactId) {
    LibraryModel* library = peopleLibrary(library_);
    if (!library) return true;
    const QUuid id = QUuid::fromString(contactId);
    for (const auto& contact : library->contacts())
        if (contact.id == id) {
            correctSpelling(contact);
            break;
        }
    return true;
}

void NewPersonSheetState::startCreating() {
    storage::Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = name_;
    const support::Clock* clock = PeopleServices::installed().clock;
    contact.createdAt = clock ? clock->now() : QDateTime::currentDateTimeUtc();
    // The form is filled before `creating` is announced, so a view reacting to the signal finds
    // the new contact in it. A second call replaces the typed input and takes a new id.
    editor_.load(contact);
    creating_ = true;
    emit creatingChanged();
}

bool NewPersonSheetState::saveCreated() {
    LibraryModel* library = peopleLibrary(library_);
    if (!library || !editor_.canSave()) return false;
    storage::Contact created;
    try {
        created = library->database()->createContact(editor_.finished());
    } catch (...) {
        editor_.setError(support::describe(std::current_exception()));
        return false;
    }
    // Outside the try block, since the person exists by now and the form must not report a
    // failure. A name changed in the form from "Jon" to "John" gives a correction; "Jon" extended
    // to "Jon Berg" gives none, as spellingFor() picks "Jon".
    correctSpelling(created);
    return true;
}

} // namespace app
