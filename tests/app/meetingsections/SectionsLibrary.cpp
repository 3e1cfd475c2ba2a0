/*
 * Fills a real library for the meeting page's sections and reads back what they did to it. While
 * an object lives, the global page and section services point into it, so QML loaded in that time
 * works on this library. Writes go through the application's database, and results come from
 * there, from the model, from the clipboard or from the sqlite3 program.
 */
#include "SectionsLibrary.h"

#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/MeetingSections/MeetingSectionsServices.h"
#include "Sql/Record.h"
#include "Storage/Reports/MeetingDiagnostics.h"

#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QGuiApplication>
#include <QMimeData>

// The services receive addresses of this object's own members, so they are valid only as long as
// it lives.
SectionsLibrary::SectionsLibrary() {
    app::MeetingPageServices::install({views.database, views.mirror.get(), &views.clock});
    app::MeetingSectionsServices::install({views.database, &model, &views.undo, &views.clock});
}

// Withdraws the services in reverse order while the members they point to still exist; members are
// destroyed after this body.
SectionsLibrary::~SectionsLibrary() {
    app::MeetingSectionsServices::install({});
    app::MeetingPageServices::install({});
}

void SectionsLibrary::participate(const QString& contactId, const QString& meetingId) {
    views.database->addParticipant(QUuid(contactId), QUuid(meetingId));
}

void SectionsLibrary::setNotes(const QString& meetingId, const QString& notes) {
    views.database->updateNotes(notes, QUuid(meetingId));
}

QString SectionsLibrary::notes(const QString& meetingId) const {
    return views.database->meeting(QUuid(meetingId))->notes;
}

QString SectionsLibrary::sqlite(const QString& sql) const {
    // A separate process reads the database file, so the answer shows what has reached the disk
    // and not what the application holds in memory. It waits up to 30 seconds. If the program
    // can't be started the result is empty, and SQL errors go to stderr, which isn't returned.
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {QDir(views.dataFolder()).filePath(QStringLiteral("veskara.sqlite")), sql});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList SectionsLibrary::taskTexts(const QString& meetingId) const {
    QStringList texts;
    // Asks for the store's own task order, so a test can compare the order as well as the texts.
    const auto tasks = views.database->writer().read(
        [&](sql::Connection& db) { return storage::AppDatabase::orderedTasks(QUuid(meetingId), db); });
    for (const auto& task : tasks)
        texts << task.text;
    return texts;
}

QStringList SectionsLibrary::participantNames(const QString& meetingId) const {
    QStringList names;
    const auto document = views.database->meetingDocument(QUuid(meetingId));
    for (const auto& contact : document->participants)
        names << contact.name;
    return names;
}

int SectionsLibrary::contactCount() const {
    return int(views.database->allContacts().size());
}

QString SectionsLibrary::selectedPerson() const {
    return model.selectedPerson() ? model.selectedPerson()->toString(QUuid::WithoutBraces) : QString();
}

QString SectionsLibrary::clipboardText() const {
    // The formats come first, then the text, as in "text/plain|Bericht". This shows whether other
    // formats lie on the clipboard beside the text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats().join(u',') + u'|' + data->text() : QString();
}

void SectionsLibrary::setClipboardText(const QString& text) const {
    // The HTML is put there on purpose: if a later copy left it behind, clipboardText() would
    // still list its format. The clipboard takes ownership of the data, so it isn't deleted here.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>alt</b>"));
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void SectionsLibrary::addDiagnostics(const QString& meetingId) {
    storage::MeetingDiagnostics diagnostics{QUuid(meetingId)};
    diagnostics.startSource = storage::MeetingDiagnostics::StartSource::hint;
    diagnostics.endSource = storage::MeetingDiagnostics::EndSource::detected;
    // Times are relative to the library's clock, so the durations stay the same: detection 12 s
    // before its present, and a separation of 1961 - 1900 = 61 s.
    diagnostics.detectedAt = views.clock.now().addSecs(-12);
    diagnostics.liveGapCount = 2;
    diagnostics.liveGapMs = 4200;
    diagnostics.separationProvider = QStringLiteral("soniox");
    diagnostics.separationHint = QStringLiteral("genau 3");
    diagnostics.separationStartedAt = views.clock.now().addSecs(1900);
    diagnostics.separationEndedAt = views.clock.now().addSecs(1961);
    views.database->writer().write([&](sql::Connection& db) { sql::insert(db, diagnostics); });
}
