#include "Services.h"

#include <QHash>
#include <QUrl>

namespace app {

Services& Services::shared() {
    static Services* services = new Services; // lives as long as the process
    return *services;
}

Services* Services::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

namespace {
QHash<QString, QUrl>& registry() {
    static QHash<QString, QUrl> pages;
    return pages;
}
} // namespace

void Pages::add(const QString& page, const QUrl& source) {
    registry().insert(page, source);
}

Pages* Pages::create(QQmlEngine*, QJSEngine*) {
    static Pages* pages = new Pages;
    QJSEngine::setObjectOwnership(pages, QJSEngine::CppOwnership);
    return pages;
}

QUrl Pages::source(const QString& page) {
    return registry().value(page);
}

} // namespace app
