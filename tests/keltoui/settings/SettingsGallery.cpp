// Renders the settings window's content (880 x 640) in several states, light beside dark, into one
// PNG (and each picture on its own beside it), so a person can look at it:
// keltoui_settings_gallery out.png. Runs on any platform plugin: offscreen, or xcb under Xvfb.
#include "KeltoUI/Design/Brand.h"
#include "../quick/LightAndDark.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Settings/APIKeyFieldState.h"
#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Design/Tokens.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/APIKeys.h"
#include "storage/ScriptedSecretBackend.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// A statically linked QML plugin has to be named in the program, or its module is not found at run
// time.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

namespace {

// Runs an event loop for `ms` milliseconds, so that timers, animations and repaints go on; a plain
// sleep would hold them up. It needs the application object to exist.
void settle(int ms = 400) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Settings and desktop entries in a private home, before anything reads them.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    // Names a folder that is never created, so desktop entries installed on this computer cannot
    // change the pictures.
    qputenv("XDG_DATA_DIRS", QDir(home.path()).filePath("none").toUtf8());
    QDir().mkpath(QDir(home.path()).filePath("data/applications"));
    QFile entry(QDir(home.path()).filePath("data/applications/app.kelto.tarnello.desktop"));
    if (entry.open(QIODevice::WriteOnly))
        entry.write("[Desktop Entry]\nType=Application\nName=tarnello\nExec=tarnello\n");
    // Closed by hand because the object lives until main ends, and until then the text could still
    // sit in its buffer, unseen by a reader of the file.
    entry.close();

    // Has to come before the first Quick window is made; software rendering works without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Counted only now, because QGuiApplication removes Qt's own options from argc and argv:
    // "-platform offscreen out.png" leaves a count of 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: keltoui_settings_gallery <out.png>\n");
        return 2;
    }
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    app.setProperty("buildVersion", QStringLiteral("42"));
    keltoui::startUp(keltoui::Brand::veskara());

    // A stored speech service key, in memory.
    auto keychain =
        std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
    const storage::APIKeys keys(QString(storage::KeltoIDs::veskara), storage::APIKeys::sharedService,
                                keychain);
    keys.set(QStringLiteral("sk-gallery-example-7Qx"), QStringLiteral("soniox"), false);
    // The keys and the extra section are in place before the QML loads, so the views find them
    // when they are created.
    keltoui::APIKeyFieldState::useKeys(keys);
    keltoui::SettingsPanes::shared().addSection(
        keltoui::SettingsArea::transcription,
        QUrl(QStringLiteral("qrc:/settings-gallery/GalleryTranscriptionSection.qml")));

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    // Makes the root item follow the resize to 880 x 640 below, instead of keeping a size of its
    // own.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/settings-gallery/SettingsGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.resize(880, 640);
    view.show();
    settle();

    const QStringList states = {"design", "search", "searchKonto", "keys", "about"};
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Cuts the four characters of ".png", so "out.png" gives "out" and the single pictures are
    // named like "out-design-light.png". A name without that ending is used whole.
    const QString stem = out.endsWith(QLatin1String(".png")) ? out.chopped(4) : out;
    QList<QImage> pictures;
    for (const QString& state : states) {
        // Light comes before dark for each state, so the list ends up as light and dark pairs, ten
        // pictures for the five states.
        for (const bool dark : {false, true}) {
            keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
            // The function is looked up by name and argument types at run time. QML functions take
            // untyped parameters as QVariant, hence the wrapped string.
            QMetaObject::invokeMethod(view.rootObject(), "show", Q_ARG(QVariant, QVariant(state)));
            // Lets the new colours and state reach the screen before the grab, which would
            // otherwise catch the change halfway.
            settle(600);
            const QImage picture = view.grabWindow();
            if (picture.isNull()) {
                std::fprintf(stderr, "could not grab the window\n");
                return 1;
            }
            picture.save(stem + QLatin1Char('-') + state +
                         (dark ? QLatin1String("-dark.png") : QLatin1String("-light.png")));
            pictures << picture;
        }
    }

    // Reached only when all grabs worked. After a failed one, the single pictures already saved
    // remain, but no sheet is written.
    return testsupport::saveSheet(pictures, out);
}
