#include "ModulePreload.h"

#include <QFile>
#include <QLibraryInfo>
#include <dlfcn.h>

namespace app {

namespace {

QStringList pluginFilesIn(const QString& imports, const QStringList& modules) {
    QStringList files;
    for (const QString& module : modules) {
        const QString folder = imports + QLatin1Char('/') + QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
        QFile qmldir(folder + QStringLiteral("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        while (!qmldir.atEnd()) {
            // "[optional] plugin <name> [<folder>]"; a plugin in a folder of its own is left to the
            // engine.
            QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
            if (words.first() == "optional") words.removeFirst();
            if (words.size() != 2 || words.first() != "plugin") continue;
            const QString file = folder + QStringLiteral("/lib") + QString::fromUtf8(words.last()) + QStringLiteral(".so");
            if (QFile::exists(file)) files << file;
        }
    }
    return files;
}

} // namespace

QStringList ModulePreload::pluginFiles(const QStringList& modules) {
    return pluginFilesIn(QLibraryInfo::path(QLibraryInfo::QmlImportsPath), modules);
}

QStringList ModulePreload::firstScreen() {
    return {QStringLiteral("QtQml.WorkerScript"),     QStringLiteral("QtQuick.Window"),
            QStringLiteral("QtQuick.Controls"),       QStringLiteral("QtQuick.Controls.Basic"),
            QStringLiteral("QtQuick.Controls.impl"),  QStringLiteral("QtQuick.Templates"),
            QStringLiteral("QtQuick.Layouts"),        QStringLiteral("Qt.labs.qmlmodels"),
            QStringLiteral("QtQuick.Shapes")};
}

// Qt's folders are looked up on the calling thread, which reads Qt's configuration.
ModulePreload::ModulePreload(const QStringList& modules)
    : thread_([imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath), modules] {
          for (const QString& file : pluginFilesIn(imports, modules))
              dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_LOCAL);
      }) {}

ModulePreload::~ModulePreload() { thread_.join(); }

} // namespace app
