// One keystroke in the notes editor at a large size: notes of 20 000 characters holding 200
// mentions, a library of 5 000 people. Each keystroke is a key press and release sent to the
// editor's text area followed by the event processing it causes on the GUI thread: the host's
// binding, the tints of the changed line and the completion refresh. Two runs: plain typing in the
// middle of the notes, and typing inside an active "@" mention (the popup searches the library on
// every key). Offscreen, software rendering. Plain program: prints mean, 99th percentile and worst.
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingNotes/MeetingNotesServices.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Storage/Database/AppDatabase.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)

using Clock = std::chrono::steady_clock;

namespace {

QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-34s mean %6.2f ms   p99 %6.2f ms   worst %6.2f ms   (%zu keys)\n", what, sum / double(ms.size()),
                ms[size_t(double(ms.size() - 1) * 0.99)], ms.back(), ms.size());
}

std::vector<double> type(QQuickView& view, const QString& keys) {
    std::vector<double> times;
    for (const QChar c : keys) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(&view, &press);
        QGuiApplication::sendEvent(&view, &release);
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    QTemporaryDir dir;
    auto database = storage::AppDatabase::open(dir.filePath("veskara.sqlite"));

    std::mt19937 random(7);
    const QStringList first{"Anna", "Bernd", "Clara", "David", "Eva", "Felix", "Greta", "Hanna", "Ivo", "Jana"};
    const QStringList last{"Schmidt", "Berg", "Kern", "Wolf", "Lange", "Roth", "Vogel", "Brandt", "Frank", "Peters"};
    QList<QString> names;
    for (int i = 0; i < 5000; ++i) {
        storage::Contact contact;
        contact.id = QUuid::createUuid();
        contact.name = first[int(random() % first.size())] + ' ' + last[int(random() % last.size())] + ' ' +
                       QString::number(i);
        contact.createdAt = QDateTime::currentDateTimeUtc();
        database->createContact(contact);
        names << contact.name;
    }
    app::LibraryModel library(database);
    meetingnotes::MeetingNotesServices::install({database, &library, nullptr});
    const auto loaded = Clock::now();
    while (library.contacts().size() < 5000 && Clock::now() - loaded < std::chrono::seconds(60))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // 20 000 characters: lines of words with 200 mentions and a few date phrases among them.
    QString notes;
    int mentions = 0;
    const QStringList words{"Termin", "Angebot", "Kunde", "Preis", "Woche", "Budget", "morgen", "Zahlen", "Team"};
    while (notes.size() < 20000) {
        QString line;
        for (int w = 0; w < 10; ++w)
            line += words[int(random() % words.size())] + ' ';
        if (mentions < 200) {
            line += '@' + names[int(random() % names.size())] + ' ';
            ++mentions;
        }
        notes += line + '\n';
    }

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The host's binding as the pages have it: every edit goes back into the editor's text.
    QFile host(dir.filePath("Host.qml"));
    host.open(QIODevice::WriteOnly);
    host.write("import Veskara.MeetingNotes\nNotesEditor { onEdited: t => text = t }\n");
    host.close();
    view.setSource(QUrl::fromLocalFile(host.fileName()));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    QQuickItem* editor = view.rootObject();
    editor->setProperty("text", notes);
    view.resize(900, 700);
    view.show();
    QQuickItem* area = find(editor, QStringLiteral("notesField"));
    area->forceActiveFocus();
    QCoreApplication::processEvents();
    const qsizetype middle = notes.indexOf('\n', notes.size() / 2);
    area->setProperty("cursorPosition", int(middle));
    QCoreApplication::processEvents();

    const auto startTints = Clock::now();
    QVariantList tints;
    QObject* state = editor->property("editorState").value<QObject*>();
    QMetaObject::invokeMethod(state, "tints", Q_RETURN_ARG(QVariantList, tints));
    std::printf("notes %lld characters, %d mentions, %lld contacts, %lld tints (read in %.1f ms)\n",
                static_cast<long long>(notes.size()), mentions, static_cast<long long>(library.contacts().size()),
                static_cast<long long>(tints.size()),
                std::chrono::duration<double, std::milli>(Clock::now() - startTints).count());

    QString plain;
    for (int i = 0; i < 40; ++i)
        plain += QStringLiteral("noch ein Punkt ");
    report("keystroke, plain typing", type(view, plain));
    std::vector<double> mention;
    for (int i = 0; i < 20; ++i) {
        const auto times = type(view, QStringLiteral(" @Ann"));
        mention.insert(mention.end(), times.begin() + 2, times.end());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QGuiApplication::sendEvent(&view, &escape);
        QCoreApplication::processEvents();
    }
    report("keystroke inside an @ mention", mention);

    // The floor: the same typing into a bare text area holding the same notes.
    QQuickView bare;
    QFile plainHost(dir.filePath("Bare.qml"));
    plainHost.open(QIODevice::WriteOnly);
    plainHost.write("import QtQuick.Controls\nTextArea { wrapMode: TextEdit.Wrap; font.pixelSize: 15 }\n");
    plainHost.close();
    bare.setResizeMode(QQuickView::SizeRootObjectToView);
    bare.setSource(QUrl::fromLocalFile(plainHost.fileName()));
    bare.rootObject()->setProperty("text", notes);
    bare.resize(900, 700);
    bare.show();
    bare.rootObject()->forceActiveFocus();
    bare.rootObject()->setProperty("cursorPosition", int(middle));
    QCoreApplication::processEvents();
    report("keystroke, bare text area (floor)", type(bare, plain));
    meetingnotes::MeetingNotesServices::install({});
    return 0;
}
