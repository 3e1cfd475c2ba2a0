#include "SpeakerPickerState.h"
#include "SpeakerAssignmentText.h"

#include <QCoreApplication>

namespace speakerassignment {

using storage::Contact;

namespace {

bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Spaces and tabs only: a line break typed into the field is no blank.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

SpeakerPickerState::SpeakerPickerState(QObject* parent)
    : QObject(parent),
      suggestionRows_({QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("reason")},
                      keltoui::RowsModel::Changes::reset),
      resultRows_({QStringLiteral("contactId"), QStringLiteral("title"), QStringLiteral("detail")},
                  keltoui::RowsModel::Changes::reset) {}

QList<NameSuggestion>
SpeakerPickerState::suggestionsFor(const QUuid& speakerId, const storage::MeetingDocument& document,
                                   const QList<Contact>& contacts,
                                   const QList<storage::AppDatabase::SpeakerSummary>& speakers,
                                   const std::optional<Match>& voice, const SuggestNames& suggest) {
    QHash<QUuid, QUuid> assigned;
    for (const auto& s : speakers)
        if (s.contact && !assigned.contains(s.speaker.id)) assigned.insert(s.speaker.id, s.contact->id);

    QList<NameSuggestion> list;
    if (suggest) list = suggest(document.lines, contacts, document.invitees, assigned).value(speakerId);
    if (list.size() >= 4) list = list.mid(0, 3);

    if (voice) {
        const auto person = std::find_if(contacts.begin(), contacts.end(),
                                         [&](const Contact& c) { return c.id == voice->contactId; });
        if (person != contacts.end()) {
            list.removeIf([&](const NameSuggestion& s) { return s.contact && s.contact->id == person->id; });
            const QString reason = say("Stimme: %1").arg(confidenceLabel(voice->confidence()).text);
            list.prepend({person->name, *person, reason, 100});
        }
    }

    QSet<QUuid> participants;
    for (const auto& c : document.participants)
        participants.insert(c.id);

    for (const auto& invitee : document.invitees) {
        if (list.size() > 5) break;
        const auto person = std::find_if(contacts.begin(), contacts.end(), [&](const Contact& c) {
            if (invitee.email && c.email && sameIgnoringCase(*invitee.email, *c.email)) return true;
            return sameIgnoringCase(invitee.name, c.name);
        });
        const bool found = person != contacts.end();
        if (found && participants.contains(person->id)) continue;
        const QString name = found ? person->name : invitee.name;
        if (std::any_of(list.begin(), list.end(),
                        [&](const NameSuggestion& s) { return sameIgnoringCase(s.name, name); }))
            continue;
        list.append(
            {name, found ? std::optional<Contact>(*person) : std::nullopt, say("im Kalender eingeladen"), 0});
    }
    return list;
}

QString SpeakerPickerState::meetingIdText() const {
    return meetingId_.isNull() ? QString() : meetingId_.toString(QUuid::WithoutBraces);
}

void SpeakerPickerState::setMeetingIdText(const QString& id) {
    setSpeaker(QUuid::fromString(id), speakerId_);
}

QString SpeakerPickerState::speakerIdText() const {
    return speakerId_.isNull() ? QString() : speakerId_.toString(QUuid::WithoutBraces);
}

void SpeakerPickerState::setSpeakerIdText(const QString& id) {
    setSpeaker(meetingId_, QUuid::fromString(id));
}

void SpeakerPickerState::setSpeaker(const QUuid& meetingId, const QUuid& speakerId) {
    if (meetingId == meetingId_ && speakerId == speakerId_) return;
    if (speakerId != speakerId_ || meetingId != meetingId_) speaker_.reset();
    meetingId_ = meetingId;
    speakerId_ = speakerId;
    refresh();
}

void SpeakerPickerState::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit queryChanged();
    refresh();
}

QString SpeakerPickerState::trimmedQuery() const {
    return trimSpacesAndTabs(query_);
}

void SpeakerPickerState::refresh() {
    const auto& services = SpeakerServices::installed();
    if (services.voices != watched_) {
        if (watched_) disconnect(watched_, nullptr, this, nullptr);
        watched_ = services.voices;
        if (watched_) connect(watched_, &VoicePort::changed, this, &SpeakerPickerState::refresh);
    }
    document_.reset();
    QList<Contact> contacts;
    QList<storage::AppDatabase::SpeakerSummary> speakers;
    matches_.clear();
    if (services.database && !meetingId_.isNull()) {
        try {
            document_ = services.database->meetingDocument(meetingId_);
        } catch (...) {
        }
        try {
            contacts = services.database->allContacts();
        } catch (...) {
        }
        try {
            speakers = services.database->speakers(meetingId_);
        } catch (...) {
        }
        try {
            matches_ = services.database->searchContacts(query_).mid(0, 8);
        } catch (...) {
        }
    }
    // A speaker that left the list (merged, or all its lines hidden) keeps its last state.
    for (const auto& s : speakers)
        if (s.speaker.id == speakerId_) speaker_ = s;

    std::optional<Match> voice;
    if (services.voices)
        for (const auto& [id, match] : services.voices->matches(meetingId_))
            if (id == speakerId_) {
                voice = match;
                break;
            }
    suggestions_ =
        document_ ? suggestionsFor(speakerId_, *document_, contacts, speakers, voice, services.suggestNames)
                  : QList<NameSuggestion>();
    QList<QVariantMap> suggestionRows;
    for (const auto& s : suggestions_)
        suggestionRows.append({{QStringLiteral("key"), s.id()},
                               {QStringLiteral("name"), s.name},
                               {QStringLiteral("reason"), s.reason}});
    suggestionRows_.setRows(suggestionRows);

    QList<QVariantMap> resultRows;
    for (const auto& c : matches_) {
        QStringList detail;
        if (c.role) detail << *c.role;
        if (c.company) detail << *c.company;
        resultRows.append({{QStringLiteral("contactId"), c.id.toString(QUuid::WithoutBraces)},
                           {QStringLiteral("title"), c.isSelf ? say("%1 (ich)").arg(c.name) : c.name},
                           {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))}});
    }
    resultRows_.setRows(resultRows);

    canListen_ = speaker_ && speaker_->speaker.trackKind == u"system" && services.systemTrackExists &&
                 services.systemTrackExists(meetingId_);
    emit contentChanged();
}

QString SpeakerPickerState::title() const {
    return speaker_ ? say("Wer ist %1?").arg(speaker_->displayName) : QString();
}

QString SpeakerPickerState::countText() const {
    if (!speaker_) return {};
    return speaker_->segmentCount == 1 ? say("1 Beitrag · gilt für alle")
                                       : say("%1 Beiträge · gilt für alle").arg(speaker_->segmentCount);
}

bool SpeakerPickerState::playing() const {
    const auto* voices = SpeakerServices::installed().voices;
    return voices && !speakerId_.isNull() && voices->playing() == speakerId_;
}

QString SpeakerPickerState::createTitle() const {
    const QString name = trimmedQuery();
    if (name.isEmpty()) return {};
    if (std::any_of(matches_.begin(), matches_.end(),
                    [&](const Contact& c) { return sameIgnoringCase(c.name, name); }))
        return {};
    return say("„%1“ neu anlegen").arg(name);
}

void SpeakerPickerState::chooseSuggestion(int index) {
    if (index < 0 || index >= suggestions_.size()) return;
    const NameSuggestion suggestion = suggestions_[index];
    if (suggestion.contact) return assign(suggestion.contact->id);
    std::optional<QString> email;
    if (document_)
        for (const auto& invitee : document_->invitees)
            if (sameIgnoringCase(invitee.name, suggestion.name)) {
                email = invitee.email;
                break;
            }
    Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = suggestion.name;
    contact.email = email;
    contact.createdAt = SpeakerServices::installed().clock->now();
    create(contact);
}

void SpeakerPickerState::chooseContact(const QString& contactId) {
    const QUuid id = QUuid::fromString(contactId);
    if (!id.isNull()) assign(id);
}

void SpeakerPickerState::createFromQuery() {
    const QString name = trimmedQuery();
    if (name.isEmpty()) return;
    for (const auto& c : matches_)
        if (sameIgnoringCase(c.name, name)) return assign(c.id);
    Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = name;
    contact.createdAt = SpeakerServices::installed().clock->now();
    create(contact);
}

void SpeakerPickerState::create(const Contact& contact) {
    const auto& services = SpeakerServices::installed();
    try {
        const Contact stored = services.database->createContact(contact);
        assign(stored.id);
    } catch (const support::Error& error) {
        setError(error.description());
    } catch (const std::exception& error) {
        setError(QString::fromUtf8(error.what()));
    }
}

void SpeakerPickerState::assign(const std::optional<QUuid>& contactId) {
    const auto& services = SpeakerServices::installed();
    if (!services.database || speakerId_.isNull()) return;
    try {
        services.database->assignSpeaker(speakerId_, contactId);
    } catch (const support::Error& error) {
        return setError(error.description());
    } catch (const std::exception& error) {
        return setError(QString::fromUtf8(error.what()));
    }
    const QUuid meetingId = meetingId_;
    const QUuid speakerId = speakerId_;
    if (services.speakersChanged) services.speakersChanged(meetingId);
    if (services.scheduleMirror) services.scheduleMirror(meetingId, std::chrono::seconds(2));
    if (services.voices) {
        services.voices->stop();
        services.voices->assigned(meetingId, speakerId, contactId);
    }
    emit done();
}

void SpeakerPickerState::removeAssignment() {
    assign(std::nullopt);
}

void SpeakerPickerState::leaveUnknown() {
    settle([&] { SpeakerServices::installed().database->markSpeakerUnknown(speakerId_); });
}

void SpeakerPickerState::exclude() {
    settle([&] { SpeakerServices::installed().database->excludeSpeaker(speakerId_); });
}

void SpeakerPickerState::settle(const std::function<void()>& write) {
    const auto& services = SpeakerServices::installed();
    if (!services.database || speakerId_.isNull()) return;
    try {
        write();
    } catch (const support::Error& error) {
        return setError(error.description());
    } catch (const std::exception& error) {
        return setError(QString::fromUtf8(error.what()));
    }
    if (services.speakersChanged) services.speakersChanged(meetingId_);
    emit done();
}

void SpeakerPickerState::toggleListen() {
    auto* voices = SpeakerServices::installed().voices;
    if (!voices || !canListen_) return;
    if (playing())
        voices->stop();
    else
        voices->play(meetingId_, speakerId_);
}

void SpeakerPickerState::setError(const QString& error) {
    if (error == error_) return;
    error_ = error;
    emit errorChanged();
}

} // namespace speakerassignment
