/*
 * Sets up a temporary meeting library and installs it in the process-wide services the meeting
 * page reads, then gives QML a way to act on it and look into it. The constructor stores the
 * fixture rows first, then builds the library model and the trash and registers them; the
 * destructor takes the registrations back. The invokable methods read the database or the files
 * directly, so a test can compare what the page shows with what was stored. Links meant for a mail
 * program are collected in a list.
 */
#pragma once

#include "App/Sources/AfterMeeting/AfterMeetingServices.h"
#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingNotes/MeetingNotesServices.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/MeetingSections/MeetingSectionsServices.h"
#include "KeltoUI/MeetingPanels/FollowUpMailSheetState.h"
#include "Storage/Reports/MeetingExport.h"
#include "storage/LibraryFixtures.h"

#include <QFile>
#include <QVariantMap>
#include <QObject>

// A real library file with one stored meeting (#1: summary, notes, three transcript lines), the
// mirror writer on the system clock, and a helper for the tests to read the library and files.
class Library : public QObject {
    Q_OBJECT
public:
    // The folder must exist and outlive this object, since the database, the mirror files and the
    // recordings all live below it.
    explicit Library(const QString& folder) : folder_(folder) {
        database_ = storage::AppDatabase::open(folder + QStringLiteral("/library.sqlite"));
        mirror_ = std::make_unique<app::MirrorWriter>(database_, storage::MarkdownMirror(folder + QStringLiteral("/md")));
        database_->writer().write([](sql::Connection& c) {
            // The lines start at 1, 4 and 65 seconds, so one time label lies past the first
            // minute. Of the two people mentioned with @ in the summary, one has a contact row and
            // the other has none.
            fixtures::script(c, QStringLiteral(R"(
INSERT INTO meeting (id, title, notes, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#1, 'Projektplanung Q2', 'Notiz: Budget klären', '2025-03-04 09:00:00.000', '2025-03-04 09:42:10.000',
     'finished', '## Kurzfassung
Wir planen das zweite Quartal.

## Entscheidungen
- Start am 12.03.2025
  - mit Team B
- [Details](https://example.org/x) stehen fest
- @Anna Berg bereitet die Folien vor, @Ben Kraus fragt nach
- Anschluss an [Kurz](veskara://meeting/00000002-0000-0000-0000-000000000000)

## Aufgaben
- Anna: Bericht');
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#2, 'Kurz', '2025-03-05 10:00:00.000', 'interrupted');
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
    (#11, #1, 'mic', 1000, 3000, 'Guten Morgen zusammen.', 'live'),
    (#12, #1, 'system', 4000, 9000, 'Lasst uns mit dem Budget anfangen.', 'live'),
    (#13, #1, 'mic', 65000, 70000, 'Einverstanden.', 'live');
INSERT INTO contact (id, name, createdAt) VALUES (#30, 'Anna Berg', '2025-01-01 00:00:00.000');
)"));
        });
        // The main window's central state: app links, the people, the transcript focus.
        library_ = std::make_unique<app::LibraryModel>(database_);
        app::MeetingPageServices services{database_, mirror_.get(), &support::Clock::system()};
        // The services hold a plain pointer; library_ stays the owner.
        services.library = library_.get();
        app::MeetingPageServices::install(services);
        app::MeetingSectionsServices::install({database_, library_.get(), nullptr, &support::Clock::system()});
        meetingnotes::MeetingNotesServices::install({database_, library_.get(), nullptr});
        app::AfterMeetingServices& flow = app::AfterMeetingServices::shared();
        // The callback copies the raw model pointer, so it must be cleared before library_ is
        // destroyed, as the destructor does.
        flow.contacts = [library = library_.get()] { return library->contacts(); };
        // Passes the model's signal on as the services' own. Qt ends the connection when the model
        // is destroyed.
        QObject::connect(library_.get(), &app::LibraryModel::peopleChanged, &flow,
                         &app::AfterMeetingServices::contactsChanged);
        // The application's one trash, as the page finds it at start-up.
        trash_ = std::make_unique<app::Trash>(database_, audiocapture::RecordingStore(folder + QStringLiteral("/rec")),
                                              mirror_.get(), [](const QUuid&) {});
        app::LibraryServices::shared().setTrash(trash_.get());
        // Links the follow-up sheet opens are kept here instead of starting a mail program.
        realOpener_ = keltoui::FollowUpMailSheetState::opener();
        // The lambda refers to this object, so it may not stay installed after the destructor.
        // Returning true reports the link as opened.
        keltoui::FollowUpMailSheetState::opener() = [this](const QUrl& url) {
            openedLinks_ << QString::fromUtf8(url.toEncoded());
            return true;
        };
    }
    // Runs while the members still exist, so each shared place lets go of its pointer before the
    // object behind it is destroyed.
    ~Library() override {
        keltoui::FollowUpMailSheetState::opener() = realOpener_;
        app::LibraryServices::shared().setTrash(nullptr);
        app::AfterMeetingServices::shared().contacts = nullptr;
        app::MeetingPageServices::install({});
        app::MeetingSectionsServices::install({});
        meetingnotes::MeetingNotesServices::install({});
    }
    // The main window's side of app links.
    Q_INVOKABLE bool openLink(const QString& link) { return library_->open(QUrl(link)); }
    Q_INVOKABLE QString page() const { return library_->pageName(); }
    Q_INVOKABLE QString selectedMeeting() const { return library_->selectedMeetingText(); }
    // Gives an empty string when no person is selected, and otherwise the id without braces, in
    // the form meetingId() uses.
    Q_INVOKABLE QString selectedPerson() const {
        return library_->selectedPerson() ? library_->selectedPerson()->toString(QUuid::WithoutBraces) : QString();
    }
    Q_INVOKABLE QString transcriptFocus() const {
        return library_->transcriptFocus() ? library_->transcriptFocus()->toString(QUuid::WithoutBraces) : QString();
    }
    Q_INVOKABLE void select(const QString& page) { library_->select(page); }
    // The number fills in the script's id notation: with n = 5 the text holds #5, the same id that
    // fixtures::id(5) gives to personLink().
    Q_INVOKABLE void addContact(int n, const QString& name) {
        database_->writer().write([&](sql::Connection& c) {
            fixtures::script(c, QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (#%1, '%2', "
                                               "'2025-01-01 00:00:00.000');")
                                    .arg(n)
                                    .arg(name));
        });
    }
    // Puts meeting #1's summary back as the fixture wrote it: no edit mark, no earlier versions.
    Q_INVOKABLE void restoreSummary(const QString& summary) {
        database_->writer().write([&](sql::Connection& c) {
            // The summary is bound as a parameter, so quotes and line breaks in it need no
            // escaping.
            c.execute(QStringLiteral("UPDATE meeting SET summaryMarkdown = ?, summaryEditedAt = NULL WHERE id = ?"),
                      {sql::encode(summary), sql::encode(fixtures::id(1))});
            c.execute(QStringLiteral("DELETE FROM summaryVersion WHERE meetingId = ?"), {sql::encode(fixtures::id(1))});
        });
    }
    // The person link of contact #n, as the Markdown view writes it.
    Q_INVOKABLE QString personLink(int n) const {
        // The id is in upper case here, unlike the one from meetingId(), so the two cannot be
        // compared as plain strings.
        return QStringLiteral("veskara://person/") + fixtures::id(n).toString(QUuid::WithoutBraces).toUpper();
    }
    // Writes the meeting's mirror file and returns its path.
    Q_INVOKABLE QString writeMirror(int n) const {
        // The path is read from the meeting row after the write; it is empty if the row has none.
        mirror_->writeNow(fixtures::id(n));
        return database_->meeting(fixtures::id(n))->mirrorPath.value_or(QString());
    }
    Q_INVOKABLE bool exists(const QString& path) const { return QFile::exists(path); }

    Q_INVOKABLE QString meetingId(int n) const { return fixtures::id(n).toString(QUuid::WithoutBraces); }
    // A meeting without a summary and one with an empty summary both give an empty string.
    Q_INVOKABLE QString summary() const { return database_->meeting(fixtures::id(1))->summaryMarkdown.value_or(QString()); }
    Q_INVOKABLE QStringList versions() const {
        QStringList texts;
        for (const auto& v : database_->summaryVersions(fixtures::id(1))) texts << v.markdown;
        return texts;
    }
    // Looks in the document of meeting #1 and gives an empty string when no line there has this
    // id.
    Q_INVOKABLE QString segmentText(int n) const {
        const auto document = database_->meetingDocument(fixtures::id(1));
        for (const auto& line : document->lines)
            if (line.id() == fixtures::id(n)) return line.segment.text;
        return {};
    }
    // A meeting in the trash still has its row; the deletion time is what marks it. The row must
    // exist, as it is dereferenced.
    Q_INVOKABLE bool inTrash(int n) const { return database_->meeting(fixtures::id(n))->deletedAt.has_value(); }
    Q_INVOKABLE QString title(int n) const { return database_->meeting(fixtures::id(n))->title; }
    Q_INVOKABLE QStringList tagNames(int n) const {
        QStringList names;
        const auto document = database_->meetingDocument(fixtures::id(n));
        for (const auto& tag : document->tags)
            names << tag.name;
        return names;
    }
    // Builds a path inside the library folder without creating anything.
    Q_INVOKABLE QString file(const QString& name) const { return folder_ + u'/' + name; }
    // A file that cannot be opened and an empty one both give an empty string; exists() tells a
    // missing file apart.
    Q_INVOKABLE QString readFile(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Qt keeps each class of permissions in one hex digit, so printing in base 16 gives the
    // familiar three digits. The mask drops the separate owner digit: 0x6600, readable and
    // writable by its owner alone, becomes "600".
    Q_INVOKABLE QString permissions(const QString& path) const {
        return QString::number(int(QFile::permissions(path)) & 0x777, 16);
    }
    // Comes from the exporter itself at the time of the call, so it follows edits made to the
    // meeting in the meantime.
    Q_INVOKABLE QString expectedMarkdown() const {
        return storage::MeetingExport::markdown(*database_->meetingDocument(fixtures::id(1)), std::nullopt);
    }
    // Encoded the same way as the entries of openedLinks(), so the two can be compared as strings.
    Q_INVOKABLE QString expectedMailURL() const {
        const auto draft = storage::MeetingExport::mailDraft(*database_->meetingDocument(fixtures::id(1)), false, std::nullopt);
        return QString::fromUtf8(draft.url()->toEncoded());
    }
    // The links handed to the mail program, oldest first.
    Q_INVOKABLE QStringList openedLinks() const { return openedLinks_; }
    // The plain follow-up draft of meeting 1: "subject" and "body".
    Q_INVOKABLE QVariantMap expectedMailDraft() const {
        // The same draft as in expectedMailURL(), before it is encoded into a link.
        const auto draft = storage::MeetingExport::mailDraft(*database_->meetingDocument(fixtures::id(1)), false, std::nullopt);
        return {{QStringLiteral("subject"), draft.subject}, {QStringLiteral("body"), draft.body}};
    }

private:
    QString folder_;
    std::shared_ptr<storage::AppDatabase> database_;
    // Declared before trash_, which is given a pointer to it, so it is destroyed after the trash.
    std::unique_ptr<app::MirrorWriter> mirror_;
    std::unique_ptr<app::Trash> trash_;
    std::unique_ptr<app::LibraryModel> library_;
    // The opener that was in place before this object, kept so that the destructor can put it
    // back.
    std::function<bool(const QUrl&)> realOpener_;
    QStringList openedLinks_;
};
