#include "App/Sources/MainWindow/ModulePreload.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool loaded(const QString& file) {
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Each module the first screen imports names its plugin in the installed Qt: a module renamed or
// gone would silently no longer be opened ahead.
TEST(ModulePreload, EachFirstScreenModuleNamesAnInstalledPlugin) {
    for (const QString& module : app::ModulePreload::firstScreen()) {
        const QStringList files = app::ModulePreload::pluginFiles({module});
        ASSERT_EQ(files.size(), 1) << module.toStdString();
        EXPECT_TRUE(QFileInfo(files.first()).fileName().startsWith(QLatin1String("lib"))) << files.first().toStdString();
    }
}

// The plugin is open once the preload is over; a module that does not exist, or whose qmldir names
// no plugin of its own, is passed over.
TEST(ModulePreload, OpensTheNamedModulesPluginsAndPassesOverTheRest) {
    const QStringList shapes = app::ModulePreload::pluginFiles({QStringLiteral("QtQuick.Shapes")});
    ASSERT_EQ(shapes.size(), 1);
    ASSERT_FALSE(loaded(shapes.first())) << "this test's program links no Qt Quick Shapes";
    EXPECT_TRUE(app::ModulePreload::pluginFiles({QStringLiteral("Nirgends.Modul"), QStringLiteral("QtQml")}).isEmpty());
    {
        const app::ModulePreload preload({QStringLiteral("Nirgends.Modul"), QStringLiteral("QtQuick.Shapes")});
    }
    EXPECT_TRUE(loaded(shapes.first()));
}

} // namespace
