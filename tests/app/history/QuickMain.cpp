// Qt Quick tests of the history page and the calendar pickers against a real library on a
// temporary file. Each test makes its own library through `libraries.create()` before it creates a
// view; the views take it from the installed services. Time is the library's manual clock.
#include "ContrastProbe.h"
#include "HistoryLibrary.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_HistoryPlugin)

class HistoryLibraries : public QObject {
    Q_OBJECT
public:
    // A fresh library; the previous one goes.
    Q_INVOKABLE HistoryLibrary* create() {
        current_.reset();
        current_ = std::make_unique<HistoryLibrary>();
        QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
        return current_.get();
    }
    Q_INVOKABLE HistoryLibrary* current() const { return current_.get(); }
    void clear() { current_.reset(); }

private:
    std::unique_ptr<HistoryLibrary> current_;
};

class HistorySetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        keltoui::startUp(keltoui::Brand::veskara());
        testsupport::ContrastProbe::applyStartAppearance();
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        testsupport::ContrastProbe::registerForQml();
        engine->rootContext()->setContextProperty(QStringLiteral("libraries"), &libraries_);
    }
    void cleanupTestCase() { libraries_.clear(); }

private:
    QTemporaryDir home_;
    HistoryLibraries libraries_;
};

QUICK_TEST_MAIN_WITH_SETUP(history, HistorySetup)

#include "QuickMain.moc"
