#include "QuickSetup.h"

#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace testsupport {

QuickSetup::QuickSetup(MakeLibrary makeLibrary, bool utc) : makeLibrary_(std::move(makeLibrary)), utc_(utc) {}

// The library lives as long as the program: the engines of all test files share it.
QuickSetup::~QuickSetup() = default;

void QuickSetup::applicationAvailable() {
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    if (utc_) qputenv("TZ", "UTC");
    keltoui::startUp(keltoui::Brand::veskara());
}

void QuickSetup::qmlEngineAvailable(QQmlEngine* engine) {
    keltoui::setUpEngine(*engine);
    if (!library_) library_ = makeLibrary_(home_.path());
    engine->rootContext()->setContextProperty(QStringLiteral("library"), library_);
}

} // namespace testsupport
