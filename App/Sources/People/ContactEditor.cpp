#include "App/Sources/People/ContactEditor.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

namespace app {

namespace {

QString trimmedBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

std::optional<QString> presentOrAbsent(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

ContactEditorState::ContactEditorState(QObject* parent) : QObject(parent) {}

QStringList ContactEditorState::aliasesFrom(const QString& text) {
    QStringList result;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = trimmedBlanks(piece);
        if (!trimmed.isEmpty()) result.append(trimmed);
    }
    return result;
}

storage::Contact ContactEditorState::changedFields(const storage::Contact& original, const storage::Contact& edited,
                                                   const storage::Contact& stored) {
    storage::Contact merged = stored;
    if (edited.name != original.name) merged.name = edited.name;
    if (edited.aliases != original.aliases) merged.aliases = edited.aliases;
    if (edited.company != original.company) merged.company = edited.company;
    if (edited.role != original.role) merged.role = edited.role;
    if (edited.email != original.email) merged.email = edited.email;
    return merged;
}

void ContactEditorState::saveChanges(storage::AppDatabase& database, const storage::Contact& original,
                                     const storage::Contact& edited) {
    database.writer().write([&](sql::Connection& db) {
        const auto stored = sql::fetchOne<storage::Contact>(db, QStringLiteral("SELECT * FROM contact WHERE id = ?"),
                                                            sql::args(edited.id));
        sql::save(db, storage::withOneLineFields(stored ? changedFields(original, edited, *stored) : edited));
    });
}

void ContactEditorState::load(const storage::Contact& contact) {
    original_ = contact;
    name_ = contact.name;
    aliases_ = contact.aliases.join(QStringLiteral(", "));
    company_ = contact.company.value_or(QString());
    role_ = contact.role.value_or(QString());
    email_ = contact.email.value_or(QString());
    emit inputChanged();
    setError({});
}

storage::Contact ContactEditorState::finished() const {
    storage::Contact contact = original_;
    contact.name = trimmedBlanks(name_);
    contact.aliases = aliasesFrom(aliases_);
    contact.company = presentOrAbsent(company_);
    contact.role = presentOrAbsent(role_);
    contact.email = presentOrAbsent(email_);
    return contact;
}

bool ContactEditorState::canSave() const {
    return !trimmedBlanks(name_).isEmpty();
}

void ContactEditorState::setError(const QString& error) {
    if (error == error_) return;
    error_ = error;
    emit errorChanged();
}

} // namespace app
