#include "App/Sources/MainWindow/AppWindows.h"
#include "App/Sources/MainWindow/ModulePreload.h"

#include <gtest/gtest.h>

namespace {

// The first screen's modules import without an error (one renamed or gone would be reported at
// every start); a module that does not exist is named in the error.
TEST(WindowEngine, ImportsTheFirstScreensModulesAndNamesOneThatIsMissing) {
    app::WindowEngine engine;
    EXPECT_EQ(engine.importModules(app::ModulePreload::firstScreen()).toStdString(), "");
    const QString missing = engine.importModules({QStringLiteral("QtQuick.Layouts"), QStringLiteral("Nirgends.Modul")});
    EXPECT_TRUE(missing.contains(QLatin1String("Nirgends.Modul"))) << missing.toStdString();
}

} // namespace
