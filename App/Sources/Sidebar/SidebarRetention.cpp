// The transcript retention of an area or project: a period that would delete content at once
// waits for "Jetzt löschen?"; one whose effect cannot be counted is not stored at all.
#include "App/Sources/Sidebar/SidebarView.h"

#include "Support/Error.h"

namespace app {

namespace {

std::optional<int> retentionDaysOf(const QString& choice) {
    if (choice == QLatin1String("general")) return std::nullopt;
    return choice.toInt();
}

} // namespace

QString SidebarView::retentionChoice(const QString& scopeId) const {
    std::optional<int> days;
    try {
        days = database().scopeRetentionDays(QUuid(scopeId));
    } catch (const std::exception&) {
        days.reset();
    }
    return days ? QString::number(*days) : QStringLiteral("general");
}

void SidebarView::chooseRetention(const QString& scopeId, const QString& choice) {
    const QUuid scope(scopeId);
    if (scope.isNull()) return;
    const std::optional<int> days = retentionDaysOf(choice);
    const int general = generalRetention ? generalRetention() : 0;
    const std::optional<int> generalDays = general >= 1 ? std::optional<int>(general) : std::nullopt;
    const int counted = days ? *days : (general >= 1 ? general : -1);
    int meetings = 0;
    try {
        meetings = database().expiredContentCount(generalDays, scope, counted, clock_.now());
    } catch (...) {
        // Without the count nobody can say what the period would delete: store nothing.
        retentionError_ = support::describe(std::current_exception());
        emit retentionChanged();
        return;
    }
    if (meetings <= 0) {
        try {
            database().setScopeRetention(days, scope);
        } catch (const std::exception&) {
            // Not shown, as the other organisation calls.
        }
        return;
    }
    pendingRetention_ = PendingRetention{scope, days, meetings};
    emit retentionChanged();
}

QString SidebarView::retentionMessage() const {
    const int meetings = pendingRetention_ ? pendingRetention_->meetings : 0;
    return tr("Mit dieser Frist werden Transkript und Zusammenfassung von %1 älteren Meeting(s) sofort "
              "gelöscht, auch auf deinen anderen Geräten. Das lässt sich nicht rückgängig machen.")
        .arg(meetings);
}

void SidebarView::confirmRetention() {
    if (pendingRetention_) {
        const PendingRetention pending = *pendingRetention_;
        try {
            database().setScopeRetention(pending.days, pending.scopeId);
        } catch (const std::exception&) {
            // Not shown.
        }
    }
    cancelRetention();
    if (purgeExpired) purgeExpired(clock_.now());
}

void SidebarView::cancelRetention() {
    if (!pendingRetention_) return;
    pendingRetention_.reset();
    emit retentionChanged();
}

void SidebarView::clearRetentionError() {
    if (retentionError_.isEmpty()) return;
    retentionError_.clear();
    emit retentionChanged();
}

} // namespace app
