// The summary template an area or project presets for its meetings: "Standard" (no preset) or
// one of the stored templates. Read each time the menu opens; failures fall back quietly.
#include "App/Sources/Sidebar/SidebarView.h"

namespace app {

QVariantMap SidebarView::templateMenu(const QString& scopeId) const {
    const QUuid scope(scopeId);
    QVariantList options{QVariantMap{{QStringLiteral("title"), tr("Standard")}, {QStringLiteral("value"), QString()}}};
    try {
        for (const storage::Template& summaryTemplate : database().templates())
            options.append(QVariantMap{{QStringLiteral("title"), summaryTemplate.name},
                                       {QStringLiteral("value"), summaryTemplate.id.toString(QUuid::WithoutBraces)}});
    } catch (const std::exception&) {
        // Only "Standard" then.
    }
    QString current;
    try {
        if (!scope.isNull())
            if (const std::optional<QUuid> preset = database().scopeTemplateId(scope))
                current = preset->toString(QUuid::WithoutBraces);
    } catch (const std::exception&) {
        current.clear();
    }
    return {{QStringLiteral("options"), options}, {QStringLiteral("current"), current}};
}

void SidebarView::chooseTemplate(const QString& scopeId, const QString& templateId) {
    const QUuid scope(scopeId);
    if (scope.isNull()) return;
    const QUuid chosen(templateId);
    try {
        database().setScopeTemplate(chosen.isNull() ? std::nullopt : std::optional<QUuid>(chosen), scope);
    } catch (const std::exception&) {
        // Not shown: the menu reads the stored preset again when it next opens.
    }
}

} // namespace app
