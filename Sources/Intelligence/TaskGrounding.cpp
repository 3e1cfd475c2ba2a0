#include "Intelligence/TaskGrounding.h"

namespace intelligence {

TaskGrounding::Result TaskGrounding::apply(const QString& markdown, const storage::MeetingDocument&,
                                           const QList<storage::Contact>&) {
    return Result{markdown, {}};
}

QStringList TaskGrounding::names(const storage::Contact& contact) { return {contact.name}; }

bool TaskGrounding::isGrounded(const QString&, const QList<storage::MeetingDocument::Line>&, const QString&) {
    return true;
}

bool TaskGrounding::asksBack(const QString&) { return false; }

QString TaskGrounding::neutralize(const QString&, const QString& line) { return line; }

} // namespace intelligence
