// The people views on the GUI thread over a library of 5 000 contacts (one of them the user's own)
// and 2 000 meetings, one person having taken part in 500 of them with a task in each and a
// decision in every other: one keystroke of the people page's filter with the page on screen
// (aim 5 ms), that person's page from selecting her to its first frame (aim 100 ms) and the
// ranking of the new-person sheet's six nearest names (aim 20 ms). The library is generated in the
// private temporary folder and removed at the end.
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/People/NewPersonSheet.h"
#include "App/Sources/People/PeopleServices.h"
#include "App/Sources/People/PersonPage.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_PeoplePlugin)

namespace {

const QDateTime benchNow(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

QString libraryFile() {
    const std::optional<QString> folder = support::privateTemporaryFolder();
    if (!folder) throw std::runtime_error("no private temporary folder");
    return *folder + QStringLiteral("/veskara-people-bench.sqlite");
}

void removeLibrary() {
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(libraryFile() + QLatin1String(suffix));
}

// A summary of the length meetings usually have.
QString summaryText(int n) {
    QString text = QStringLiteral("## Zusammenfassung\n\n");
    for (int line = 0; line < 12; ++line)
        text += QStringLiteral("- Punkt %1 der Runde %2: Termine, Zuständigkeiten und nächste Schritte besprochen.\n")
                    .arg(line + 1)
                    .arg(n);
    return text;
}

// 5 000 contacts with German names (the first the user's own), 2 000 meetings over two years with
// one to three other people each; Hanna Müller is in every fourth meeting.
QUuid generate(storage::AppDatabase& db) {
    static const char* const first[] = {"Anna", "Bernd", "Clara", "Dieter", "Eva", "Felix", "Greta", "Hans",
                                        "Ines", "Jonas", "Karin", "Lukas", "Marta", "Nils", "Olga", "Paul",
                                        "Rita", "Sven", "Tanja", "Uwe", "Vera", "Wolf", "Yara", "Zoe", "Jürgen"};
    static const char* const last[] = {"Schmidt", "Schneider", "Fischer", "Weber",  "Meyer",  "Wagner", "Becker",
                                       "Schulz",  "Hoffmann",  "Koch",    "Bauer",  "Richter", "Klein", "Wolf",
                                       "Schröder", "Neumann",  "Schwarz", "Zimmermann", "Braun", "Krüger",
                                       "Hofmann", "Hartmann",  "Lange",   "Schmitt", "Werner", "Krause", "Meier",
                                       "Lehmann", "Schmid",    "Schulze", "Maier",   "Köhler", "Herrmann",
                                       "König",   "Walter",    "Mayer",   "Huber",   "Kaiser", "Fuchs", "Peters"};
    QList<storage::Contact> contacts;
    for (int i = 0; i < 5000; ++i) {
        storage::Contact c;
        c.id = QUuid::createUuid();
        c.name = QStringLiteral("%1 %2").arg(QLatin1String(first[i % 25]), QString::fromUtf8(last[(i / 25) % 40]));
        if (i >= 1000) c.name += QStringLiteral(" %1").arg(i / 1000);
        if (i % 3 == 0) c.company = QStringLiteral("Firma %1").arg(i % 97);
        if (i % 7 == 0) c.aliases = {c.name.section(QLatin1Char(' '), 0, 0).left(3) + QStringLiteral(".")};
        c.isSelf = i == 0;
        c.createdAt = benchNow.addDays(-800);
        contacts << c;
    }
    contacts[1].name = QStringLiteral("Hanna Müller");
    const QUuid hanna = contacts[1].id;
    db.writer().write([&](sql::Connection& c) {
        for (const auto& contact : contacts)
            sql::insert(c, contact);
        for (int m = 0; m < 2000; ++m) {
            storage::Meeting meeting;
            meeting.id = QUuid::createUuid();
            meeting.title = QStringLiteral("Abstimmung %1").arg(m + 1);
            meeting.startedAt = benchNow.addSecs(-qint64(m) * 8 * 3600 - 3600);
            meeting.endedAt = meeting.startedAt.addSecs(1800);
            meeting.status = storage::Meeting::Status::finished;
            meeting.summaryMarkdown = summaryText(m);
            sql::insert(c, meeting);
            const auto take = [&](const QUuid& contact) {
                c.execute(QStringLiteral("INSERT INTO participant (meetingId, contactId, source) VALUES (?, ?, ?) "
                                         "ON CONFLICT (meetingId, contactId) DO NOTHING"),
                          sql::args(meeting.id, contact, storage::Participant::Source::manual));
            };
            for (int k = 0; k < 1 + m % 3; ++k)
                take(contacts[2 + (m * 7 + k * 1013) % 4998].id);
            if (m % 4 != 0) continue;
            take(hanna);
            storage::ActionItem task;
            task.id = QUuid::createUuid();
            task.meetingId = meeting.id;
            task.assigneeContactId = hanna;
            task.text = QStringLiteral("Angebot %1 an den Kunden schicken und Rückmeldung einholen").arg(m);
            if (m % 3 == 0) task.dueDate = meeting.startedAt.addDays(14);
            task.done = m % 40 != 0; // a few stay open
            task.source = storage::ActionItem::Source::summary;
            sql::insert(c, task);
            if (m % 8 == 0) {
                storage::Decision decision;
                decision.id = QUuid::createUuid();
                decision.meetingId = meeting.id;
                if (m % 16 == 0) decision.contactId = hanna;
                decision.text = QStringLiteral("Budget für Phase %1 freigegeben").arg(m);
                sql::insert(c, decision);
            }
        }
    });
    return hanna;
}

template <typename F> void until(F done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (waited.elapsed() > 120'000) throw std::runtime_error("waited two minutes");
    }
}

// The first visible item of that name, with that text when one is given.
QQuickItem* findItem(QQuickItem* item, const char* name, const QString& text = {}) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == QLatin1String(name) && (text.isEmpty() || item->property("text").toString() == text))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name, text)) return found;
    return nullptr;
}

struct People {
    std::shared_ptr<storage::AppDatabase> db;
    support::ManualClock clock{benchNow};
    QUuid hanna;
    QUuid other; // a person with one meeting
    std::unique_ptr<app::LibraryModel> model;
    std::unique_ptr<QQuickView> view;
    int frames = 0;

    People() {
        removeLibrary();
        db = storage::AppDatabase::open(libraryFile());
        hanna = generate(*db);
        model = std::make_unique<app::LibraryModel>(db, clock);
        app::PeopleServices::install({model.get(), nullptr, &clock});
        until([&] { return model->people().size() >= 5000; });
        qint64 fewest = -1;
        for (const auto& item : model->people())
            if (!item.contact.isSelf && item.meetingCount > 0 && (fewest < 0 || item.meetingCount < fewest)) {
                other = item.contact.id;
                fewest = item.meetingCount;
            }
        if (other.isNull()) throw std::runtime_error("nobody else met");
        model->setSelectedPerson(other);
        view = std::make_unique<QQuickView>();
        keltoui::setUpEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{QStringLiteral("library"), QVariant::fromValue<QObject*>(model.get())}});
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/People/PeopleView.qml")));
        if (!view->rootObject()) throw std::runtime_error("the people page did not load");
        view->resize(1200, 800);
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, [this] { ++frames; });
        view->show();
        until([&] { return frames > 0 && findItem(view->contentItem(), "personColumn"); });
    }
    ~People() {
        view.reset();
        app::PeopleServices::install({});
        model.reset();
        db.reset();
    }
    // The next frame drawn.
    void nextFrame() {
        const int seen = frames;
        view->update();
        until([&] { return frames > seen; });
    }
};

std::unique_ptr<People> thePeople;
People& people() {
    if (!thePeople) thePeople = std::make_unique<People>();
    return *thePeople;
}

// One keystroke in the window's search with the people page on screen: the list rebuilt and the
// list view's rows reset.
void BM_FilterKeystroke(benchmark::State& state) {
    People& p = people();
    const QStringList typed{"M", "Mü", "Mül", "Müll", "Mülle", "Müller", "Müller 3", "Firma 4", "Jür", ""};
    int i = 0;
    for (auto _ : state) {
        p.model->setSearchText(typed[i++ % typed.size()]);
        state.PauseTiming();
        p.nextFrame();
        state.ResumeTiming();
    }
    p.model->setSearchText(QString());
    p.nextFrame();
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

// Selecting the person of 500 meetings until the first frame that shows her page.
void BM_PersonPageFirstFrame(benchmark::State& state) {
    People& p = people();
    for (auto _ : state) {
        p.model->setSelectedPerson(p.other);
        until([&] { return findItem(p.view->contentItem(), "personColumn"); });
        p.nextFrame();
        QElapsedTimer timer;
        timer.start();
        p.model->setSelectedPerson(p.hanna);
        bool shown = false;
        const auto connection = QObject::connect(p.view.get(), &QQuickWindow::frameSwapped, [&] {
            shown = shown || findItem(p.view->contentItem(), "personTitle", QStringLiteral("Hanna Müller"));
        });
        until([&] { return shown; });
        QObject::disconnect(connection);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PersonPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The six names nearest to a typed name among 5 000 contacts, as the sheet asks for them.
void BM_NewPersonRanking(benchmark::State& state) {
    People& p = people();
    app::NewPersonSheetState sheet;
    sheet.setLibrary(p.model.get());
    const QStringList names{"Hana Müler", "Jürgn Krüger", "Dr. Schmitt", "Clara", "Feliks Wagner 3"};
    int i = 0;
    for (auto _ : state) {
        sheet.setName(names[i++ % names.size()]);
        const QVariantList candidates = sheet.candidates();
        benchmark::DoNotOptimize(candidates.size());
        if (candidates.size() != 6) state.SkipWithError("not six names");
    }
}
BENCHMARK(BM_NewPersonRanking)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePeople.reset();
    removeLibrary();
    // The person page leaves a list view on the application object, which destroys it after the
    // font database and aborts the program: a bench ends here, its figures written.
    std::fflush(nullptr);
    std::_Exit(0);
}
