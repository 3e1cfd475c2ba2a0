#include "KeltoUI/KeltoUI.h"
#include "TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <gtest/gtest.h>

// No view of ours has "+selector" variants: an engine set up for them loads each file as named,
// also where a folder beside it would match this system's selectors (the file selector that
// QQmlApplicationEngine brings looked through every folder of every file it loaded).
TEST(EngineSetUp, FilesAreLoadedAsNamedWithoutSelectorVariants) {
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("+unix"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("+linux"));
    const QByteArray plain = "import QtQml\nQtObject { property string variant: \"plain\" }\n";
    testsupport::writeFile(dir.file("Probe.qml"), plain);
    for (const char* selector : {"+unix", "+linux"})
        testsupport::writeFile(dir.file(QString::fromLatin1(selector) + "/Probe.qml"),
                               "import QtQml\nQtObject { property string variant: \"" + QByteArray(selector) +
                                   "\" }\n");

    QQmlApplicationEngine engine;
    keltoui::setUpEngine(engine);
    engine.load(QUrl::fromLocalFile(dir.file("Probe.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    EXPECT_EQ(engine.rootObjects().first()->property("variant").toString(), "plain");
}
