/*
 * Shows one scope's conversation to QML as a flat list model, with the texts that depend on the
 * scope. Questions go out through the shared chats object, and nothing is changed here at that
 * moment: its change signal leads back to reload, which compares the stored copy with the current
 * conversation and announces the differences. Scope changes, whether from QML or from the library
 * while it is followed, meet in setScope, which announces the scope and then reloads. Chats and
 * library may both be missing; the view then stays empty and uses general titles.
 */
#include "App/Sources/Attachments/MeetingChatState.h"

#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"

#include <QCoreApplication>

namespace attachments {

namespace {
// The strings are looked up under the context "MeetingChatView", not under this class's name, so
// translations have to be filed there.
QString chatText(const char* text) {
    return QCoreApplication::translate("MeetingChatView", text);
}
using ChatKind = MeetingChats::Scope::Kind;
} // namespace

// QML creates the object without arguments, so the chats and the library come from the installed
// services, which have to be set before the view is built.
MeetingChatState::MeetingChatState(QObject* parent)
    : MeetingChatState(AttachmentServices::installed().chats, AttachmentServices::installed().library, parent) {}

MeetingChatState::MeetingChatState(MeetingChats* chats, app::LibraryModel* library, QObject* parent)
    : QAbstractListModel(parent), chats_(chats), library_(library) {
    // The signal does not say which scope changed, so reload also runs for other conversations and
    // returns early when this one is the same.
    if (chats_) connect(chats_, &MeetingChats::conversationsChanged, this, &MeetingChatState::reload);
    if (library_) {
        // A person's name is part of the title, and title notifies through scopeChanged; without
        // the second signal a renamed contact would keep the old title.
        connect(library_, &app::LibraryModel::peopleChanged, this, [this] {
            emit contactsChanged();
            emit scopeChanged();
        });
        // The connection stays for the object's lifetime and the flag is asked at each signal, so
        // switching the following on or off needs no reconnecting.
        connect(library_, &app::LibraryModel::chatScopeChanged, this, [this] {
            if (followsLibrary_) setScope(library_->chatScope());
        });
    }
}

QString MeetingChatState::scopeKind() const {
    switch (scope_.kind) {
    case ChatKind::meeting: return QStringLiteral("meeting");
    case ChatKind::person: return QStringLiteral("person");
    case ChatKind::project: return QStringLiteral("project");
    // The switch has no default, so a compiler can warn when a new kind is not handled.
    case ChatKind::all: break;
    }
    return QStringLiteral("all");
}

// Kind and id arrive in separate calls and in either order, so a change of kind keeps the id
// already set. An unknown word counts as "all".
void MeetingChatState::setScopeKind(const QString& kind) {
    MeetingChats::Scope scope = scope_;
    scope.kind = kind == u"meeting" ? ChatKind::meeting
                 : kind == u"person"  ? ChatKind::person
                 : kind == u"project" ? ChatKind::project
                                      : ChatKind::all;
    // Scopes are compared and used as keys with their id, so "all" drops a left-over one;
    // otherwise it would name a different conversation than Scope::all().
    if (scope.kind == ChatKind::all) scope.id = QUuid();
    setScope(scope);
}

void MeetingChatState::setScopeId(const QString& id) {
    MeetingChats::Scope scope = scope_;
    // Text that is no UUID gives the null id, which scopeId reads back as an empty string.
    scope.id = QUuid(id);
    setScope(scope);
}

// Switching on takes over the library's scope at once; switching off leaves the current scope in
// place.
void MeetingChatState::setFollowsLibrary(bool follows) {
    if (followsLibrary_ == follows) return;
    followsLibrary_ = follows;
    if (follows && library_) setScope(library_->chatScope());
    // followsLibrary shares this notifier, so it is emitted even when setScope found the same
    // scope and returned silently.
    emit scopeChanged();
}

void MeetingChatState::setScope(const MeetingChats::Scope& scope) {
    if (scope_ == scope) return;
    scope_ = scope;
    emit scopeChanged();
    reload();
}

// Resets the rows only when the turns differ. A new question takes 2 turns to 3: reset,
// conversationChanged and countChanged. A failed answer alters just the error and the flag, so
// conversationChanged alone is sent and the view keeps its rows and scroll position.
void MeetingChatState::reload() {
    const MeetingChats::Conversation next = chats_ ? chats_->conversation(scope_) : MeetingChats::Conversation{};
    if (next == conversation_) return;
    const int before = count();
    const bool turnsChanged = next.turns != conversation_.turns;
    // The reset has to begin before the assignment, because rowCount and data read conversation_
    // directly.
    if (turnsChanged) beginResetModel();
    conversation_ = next;
    if (turnsChanged) endResetModel();
    emit conversationChanged();
    if (before != count()) emit countChanged();
}

QString MeetingChatState::title() const {
    switch (scope_.kind) {
    case ChatKind::meeting: return chatText("Frag dieses Meeting");
    case ChatKind::all: return chatText("Frag deine Meetings");
    // Looks the name up on each read; an id not among the contacts, or no library, gives the
    // general title.
    case ChatKind::person:
        if (library_)
            for (const storage::Contact& contact : library_->contacts())
                if (contact.id == scope_.id) return chatText("Fragen zu ") + contact.name;
        return chatText("Fragen zu einer Person");
    case ChatKind::project:
        if (library_)
            if (const auto name = library_->scopeName(scope_.id)) return chatText("Fragen zu ") + *name;
        return chatText("Fragen zu einem Projekt");
    }
    return {};
}

QString MeetingChatState::explanation() const {
    return scope_.kind == ChatKind::meeting
               ? chatText("Antworten stammen aus Notizen, Zusammenfassung, Unterlagen und Transkript, mit Zeitmarken zum "
                    "Anklicken.")
               : chatText("Antworten stammen aus Notizen, Zusammenfassungen, Unterlagen und Transkripten, mit Quellen zum "
                    "Anklicken.");
}

QStringList MeetingChatState::examples() const {
    switch (scope_.kind) {
    case ChatKind::meeting:
        return {chatText("Was wurde entschieden?"), chatText("Wer hat was zugesagt?"), chatText("Welche Zahlen wurden genannt?")};
    case ChatKind::person:
        return {chatText("Was haben wir vereinbart?"), chatText("Welche Aufgaben sind noch offen?"),
                chatText("Worüber haben wir zuletzt gesprochen?")};
    case ChatKind::project:
        return {chatText("Wo stehen wir gerade?"), chatText("Welche Entscheidungen gab es?"), chatText("Was ist noch offen?")};
    case ChatKind::all: break;
    }
    return {chatText("Was wurde letzte Woche zugesagt?"), chatText("Welche Themen sind noch offen?"),
            chatText("Was weiß ich über das Budget?")};
}

QString MeetingChatState::placeholder() const {
    return scope_.kind == ChatKind::all ? chatText("Frage an alle Meetings") : chatText("Frage an dieses Meeting");
}

QVariant MeetingChatState::contacts() const {
    // Without a library this is an empty list of the same type, not an invalid variant, so QML can
    // treat both alike.
    return QVariant::fromValue(library_ ? library_->contacts() : QList<storage::Contact>());
}

int MeetingChatState::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : count();
}

QVariant MeetingChatState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const auto& turn = conversation_.turns.at(index.row());
    switch (role) {
    case TurnIdRole: return turn.id.toString(QUuid::WithoutBraces);
    case RoleRole: return turn.role == MeetingChats::Turn::Role::user ? QStringLiteral("user") : QStringLiteral("assistant");
    case TextRole:
    case Qt::DisplayRole: return turn.text;
    default: return {};
    }
}

QHash<int, QByteArray> MeetingChatState::roleNames() const {
    // DisplayRole has no name here; QML reads the same text through "text".
    return {{TurnIdRole, "turnId"}, {RoleRole, "role"}, {TextRole, "text"}};
}

bool MeetingChatState::canSend(const QString& draft) const {
    // Matches ask, which drops a question while the scope's answer is pending.
    if (conversation_.answering) return false;
    for (const QChar c : draft)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

void MeetingChatState::ask(const QString& question) {
    // The new turn comes back through conversationsChanged and reload, not from here.
    if (chats_) chats_->ask(question, scope_);
}

void MeetingChatState::clear() {
    if (chats_) chats_->clear(scope_);
}

} // namespace attachments
