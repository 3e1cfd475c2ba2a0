/*
 * Finds, loads and remembers shared objects. One mutex is held from the lookup of an earlier
 * result through loading to storing the new one, so threads asking for the same entry do not load
 * it side by side. The first folder that holds the file decides: when loading or the symbol lookup
 * fails there, later folders are not tried. A failure gives a log line and a message for the user.
 */
#include "ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <dlfcn.h>
#include <mutex>

Q_LOGGING_CATEGORY(lcModule, "veskara.module")

namespace support {

namespace {

struct OpenModules {
    std::mutex mutex;
    QHash<QByteArray, ProgramModule::Opened> opened;
};

OpenModules& openModules() {
    // Never deleted, so it can still be used while static destructors run.
    static auto* modules = new OpenModules; // modules stay open until the process ends
    return *modules;
}

QString programFolder() {
    // Not QCoreApplication: modules are also opened by programs without one.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QStringList ProgramModule::folders() {
    const QString program = programFolder();
    QStringList folders{QDir::cleanPath(program + QStringLiteral("/" VESKARA_MODULE_DIR_FROM_PROGRAM))};
    // Only a program the build made looks into the build: an installed one must not take a
    // module of another version from a build tree that happens to lie around.
    const QString build = QDir::cleanPath(QStringLiteral(VESKARA_BUILD_ROOT));
    // The added slash keeps siblings out: with the root "/src/build", "/src/build-old/bin" is not
    // inside it.
    if (program == build || program.startsWith(build + QLatin1Char('/')))
        folders.append(QDir::cleanPath(QStringLiteral(VESKARA_BUILD_MODULE_DIR)));
    return folders;
}

ProgramModule::Opened ProgramModule::open(const char* name, const char* entry) {
    OpenModules& modules = openModules();
    std::lock_guard lock(modules.mutex);
    const QByteArray key = QByteArray(name) + '/' + entry;
    // Only a success is reused. After a failure the search runs again, so a module installed
    // meanwhile is found.
    if (const auto found = modules.opened.constFind(key); found != modules.opened.cend() && found->entry)
        return *found;

    const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(name));
    Opened opened;
    QStringList tried;
    for (const QString& folder : folders()) {
        const QString path = folder + QLatin1Char('/') + file;
        tried.append(folder);
        if (!QFileInfo(path).isFile()) continue;
        // RTLD_NOW makes an unresolved function fail here instead of at its first call, RTLD_LOCAL
        // keeps the module's symbols from libraries loaded later, and RTLD_NODELETE keeps its code
        // mapped whatever happens to the handle.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            qCWarning(lcModule, "%s cannot be loaded: %s", qPrintable(path), ::dlerror());
            opened.problem = QCoreApplication::translate(
                                 "support", "Der Programmteil „%1“ lässt sich nicht laden. Installiere veskara erneut.")
                                 .arg(path);
            modules.opened.insert(key, opened);
            return opened;
        }
        opened.entry = ::dlsym(handle, entry);
        if (!opened.entry) {
            qCWarning(lcModule, "%s has no %s", qPrintable(path), entry);
            opened.problem = QCoreApplication::translate(
                                 "support", "Der Programmteil „%1“ gehört zu einer anderen Version. Installiere veskara erneut.")
                                 .arg(path);
        }
        modules.opened.insert(key, opened);
        return opened;
    }
    qCWarning(lcModule, "%s is in none of: %s", qPrintable(file), qPrintable(tried.join(QStringLiteral(", "))));
    // Both texts go in with one arg call, so a "%2" within the first is not taken for a
    // placeholder.
    opened.problem =
        QCoreApplication::translate("support", "Der Programmteil „%1“ fehlt (gesucht in %2). Installiere veskara erneut.")
            .arg(file, tried.join(QStringLiteral(", ")));
    modules.opened.insert(key, opened);
    return opened;
}

} // namespace support
