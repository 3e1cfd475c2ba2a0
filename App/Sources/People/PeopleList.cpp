/*
 * Turns the library's people into the rows of a Qt list model and tracks who is selected and who
 * is shown. follow() connects to the library and the voice recognition and ends in rebuild(),
 * which refreshes the cached sort, filters it by the search text, swaps the rows if they differ
 * and then settles the selection. The selection itself belongs to the library: select() writes it
 * there, and updateSelection() copies it back on the library's signal. Setting another library or
 * other voices runs follow() again, which drops the old connections first.
 */
#include "App/Sources/People/PeopleList.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/People/PeopleServices.h"
#include "App/Sources/People/PersonScopes.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "Support/TextFolding.h"

#include <algorithm>
#include <memory>
#include <unicode/ucol.h>

namespace app {

namespace {

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// The locale's order of names through ICU: case ignored (secondary strength keeps accents apart
// from their base letters only as a tie-break), numbers by value. Built per sort so a changed
// locale counts at the next rebuild.
class NameOrder {
public:
    NameOrder() {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = QLocale().name().toLatin1();
        collator_.reset(ucol_open(name.constData(), &status));
        // A failed open leaves the collator null, and compare() then falls back to Qt's
        // case-insensitive order.
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        ucol_setAttribute(collator_.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setStrength(collator_.get(), UCOL_SECONDARY);
    }
    int compare(const QString& a, const QString& b) const {
        if (!collator_) return QString::compare(a, b, Qt::CaseInsensitive);
        // QChar and ICU's UChar are both UTF-16 code units, so the text is passed without a copy,
        // and with its length, so no terminator is needed.
        const UCollationResult result =
            ucol_strcoll(collator_.get(), reinterpret_cast<const UChar*>(a.constData()), int32_t(a.size()),
                         reinterpret_cast<const UChar*>(b.constData()), int32_t(b.size()));
        return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }

private:
    struct Close {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };
    std::unique_ptr<UCollator, Close> collator_;
};

// A later meeting comes first, anyone with a meeting comes before anyone without, and the name
// decides between equal times or two people without one. Equal entries give false both ways, as
// std::stable_sort requires.
bool recentFirstBy(const NameOrder& collator, const storage::PersonListItem& a, const storage::PersonListItem& b) {
    if (a.lastMeetingAt && b.lastMeetingAt && *a.lastMeetingAt != *b.lastMeetingAt)
        return *a.lastMeetingAt > *b.lastMeetingAt;
    if (a.lastMeetingAt.has_value() != b.lastMeetingAt.has_value()) return a.lastMeetingAt.has_value();
    return collator.compare(a.contact.name, b.contact.name) < 0;
}

} // namespace

PeopleListState::PeopleListState(QObject* parent) : QAbstractListModel(parent) {
    // Runs before a library or voices are set, so voices installed before construction take effect
    // at once; PeopleServices::install() sends no signal that would bring later ones in.
    follow();
}

QString PeopleListState::detail(const storage::PersonListItem& item) {
    QStringList parts;
    parts << (item.meetingCount == 1 ? tr("1 Meeting") : tr("%1 Meetings").arg(item.meetingCount));
    if (item.lastMeetingAt) parts << MeetingFormat::dayMonth(*item.lastMeetingAt);
    return parts.join(QStringLiteral(" · "));
}

QString PeopleListState::openText(const storage::PersonListItem& item) {
    return item.openTaskCount >= 1 ? tr("%1 offen").arg(item.openTaskCount) : QString();
}

QString PeopleListState::nameText(const storage::Contact& contact) {
    return contact.isSelf ? tr("%1 (ich)").arg(contact.name) : contact.name;
}

void PeopleListState::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    emit libraryChanged();
    follow();
}

QObject* PeopleListState::voices() const {
    // `voicesGiven_` tells a null that was set from nothing set: after setVoices(nullptr) the
    // installed voices are not used and no row is marked.
    return voicesGiven_ ? voices_.data() : PeopleServices::installed().voices;
}

// No early return for an unchanged value: the first call with null still has to raise the flag,
// and with it drop the installed voices.
void PeopleListState::setVoices(QObject* voices) {
    voices_ = qobject_cast<VoiceRecognition*>(voices);
    voicesGiven_ = true;
    emit voicesChanged();
    follow();
}

QSet<QUuid> PeopleListState::profiled() const {
    auto* recognition = qobject_cast<VoiceRecognition*>(voices());
    return recognition ? recognition->profiled() : QSet<QUuid>{};
}

void PeopleListState::follow() {
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    if (LibraryModel* library = peopleLibrary(library_)) {
        connections_ << connect(library, &LibraryModel::peopleChanged, this, &PeopleListState::rebuild);
        connections_ << connect(library, &LibraryModel::searchTextChanged, this, &PeopleListState::rebuild);
        // The rows do not depend on the selection.
        connections_ << connect(library, &LibraryModel::selectedPersonChanged, this, &PeopleListState::updateSelection);
    }
    if (auto* recognition = qobject_cast<VoiceRecognition*>(voices()))
        connections_ << connect(recognition, &VoiceRecognition::profiledChanged, this, &PeopleListState::rebuild);
    rebuild();
}

void PeopleListState::sortPeople(const QList<storage::PersonListItem>& people) {
    const QString locale = QLocale().name();
    // The locale counts as well, since it decides the order of names even when the people are the
    // same.
    if (people == sorted_.people && locale == sorted_.locale) return;
    sorted_ = {people, locale, {}, {}};
    sorted_.folded.reserve(people.size());
    for (const auto& item : people) {
        QStringList texts{support::fold(item.contact.name), support::fold(item.contact.company.value_or(QString()))};
        for (const QString& alias : item.contact.aliases)
            texts << support::fold(alias);
        sorted_.folded << texts;
    }
    // The order holds indexes into `people`, and `folded` runs parallel to it, so the three have
    // to be rebuilt together.
    QList<qsizetype> others;
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (people[i].contact.isSelf)
            sorted_.order << i;
        else
            others << i;
    }
    const NameOrder collator;
    std::stable_sort(others.begin(), others.end(),
                     [&](qsizetype a, qsizetype b) { return recentFirstBy(collator, people[a], people[b]); });
    sorted_.order << others;
}

// The rows for this search over the sorted people: the own contact (once) and a divider, then the
// others; `firstSeen` becomes the first visible person
// in the library's own order.
QList<PeopleListState::Row> PeopleListState::filteredRows(const QString& search, const QSet<QUuid>& profiled,
                                                          std::optional<QUuid>* firstSeen) const {
    const QString query = trimSpacesAndTabs(search);
    const QString folded = query.isEmpty() ? QString() : support::fold(query);
    const auto& people = sorted_.people;
    QList<bool> seen(people.size(), true);
    firstSeen->reset();
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (!query.isEmpty()) {
            const QStringList& texts = sorted_.folded[i];
            // Each text is searched on its own: for the name "Anna Berg" and the company "Werk",
            // "werk" matches, while "berg werk" does not.
            seen[i] = std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(folded); });
        }
        if (seen[i] && !*firstSeen) *firstSeen = people[i].contact.id;
    }
    QList<Row> rows;
    bool ownListed = false;
    // Own contacts come first in this order, so the divider lands between the listed one and the
    // rest: one own contact and two others make four rows.
    for (const qsizetype i : sorted_.order) {
        if (!seen[i]) continue;
        const auto& item = people[i];
        if (item.contact.isSelf) {
            // Only the first visible own contact is listed, followed by the divider.
            if (ownListed) continue;
            rows.append({QStringLiteral("person"), item, profiled.contains(item.contact.id)});
            rows.append({QStringLiteral("divider"), {}, false});
            ownListed = true;
            continue;
        }
        rows.append({QStringLiteral("person"), item, profiled.contains(item.contact.id)});
    }
    return rows;
}

void PeopleListState::rebuild() {
    LibraryModel* library = peopleLibrary(library_);
    firstSeen_.reset();
    QList<Row> next;
    if (library) {
        sortPeople(library->people());
        next = filteredRows(library->searchText(), profiled(), &firstSeen_);
    }
    // A reset makes attached views rebuild their items, so a signal that changes no row is kept
    // from causing one.
    if (next != rows_) {
        beginResetModel();
        rows_ = next;
        endResetModel();
        emit rowsChanged();
    }
    // Needed even when the rows are equal: the library may have changed its own order, and with it
    // `firstSeen_`, without moving a row.
    updateSelection();
}

// With nothing selected, `selected_` is empty and `shown_` is the first match, so the pane is
// filled while no row counts as selected. A selected person whom the search hides stays shown,
// since the selection is not checked against the rows.
void PeopleListState::updateSelection() {
    LibraryModel* library = peopleLibrary(library_);
    // The fallback is the first visible person in the people list's own order, not the top row.
    std::optional<QUuid> shown;
    if (library) {
        if (library->selectedPerson())
            shown = library->selectedPerson();
        else
            shown = firstSeen_;
    }
    const std::optional<QUuid> selected = library ? library->selectedPerson() : std::nullopt;
    if (shown == shown_ && selected == selected_) return;
    shown_ = shown;
    selected_ = selected;
    emit selectionChanged();
}

QString PeopleListState::selectedId() const {
    return selected_ ? selected_->toString(QUuid::WithoutBraces) : QString();
}

QString PeopleListState::shownId() const {
    return shown_ ? shown_->toString(QUuid::WithoutBraces) : QString();
}

void PeopleListState::select(const QString& contactId) {
    LibraryModel* library = peopleLibrary(library_);
    if (!library) return;
    const QUuid id = QUuid::fromString(contactId);
    // An empty or unreadable id parses to the null UUID and clears the selection. `selected_` and
    // `shown_` change only when the library signals back.
    library->setSelectedPerson(id.isNull() ? std::nullopt : std::optional<QUuid>(id));
}

int PeopleListState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PeopleListState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    // The divider carries a default item, so the texts taken from it are replaced by empty
    // strings.
    const bool person = row.kind == QLatin1String("person");
    switch (role) {
    case KindRole: return row.kind;
    case ContactIdRole: return person ? row.item.contact.id.toString(QUuid::WithoutBraces) : QString();
    case NameRole: return person ? nameText(row.item.contact) : QString();
    case DetailRole: return person ? detail(row.item) : QString();
    case OpenRole: return person ? openText(row.item) : QString();
    case HasVoiceRole: return row.hasVoice;
    case IsSelfRole: return row.item.contact.isSelf;
    default: return {};
    }
}

// Delegates read the rows by these names, so a Role added to the enum needs an entry here to be
// reachable from QML.
QHash<int, QByteArray> PeopleListState::roleNames() const {
    return {{KindRole, "kind"},     {ContactIdRole, "contactId"}, {NameRole, "name"},       {DetailRole, "detail"},
            {OpenRole, "openText"}, {HasVoiceRole, "hasVoice"},   {IsSelfRole, "isSelf"}};
}

} // namespace app
