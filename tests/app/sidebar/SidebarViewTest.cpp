// The sidebar's state over a real library on a temporary file: sections, selection, menus and
// dialogs, and the mended faults (a trash failure that stays, a tag renamed onto another's name).
#include "SidebarFixture.h"
#include "App/Sources/Startup/AfterFirstScreen.h"
#include "Sql/Record.h"
#include "Storage/Meetings/TranscriptRecords.h"


#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <functional>
#include <gtest/gtest.h>

using app::LibraryModel;
using app::SidebarView;

namespace {

QStringList kinds(const app::SidebarRows& rows) {
    QStringList result;
    for (const auto& row : rows.rows())
        result << row.kind + ":" + row.title;
    return result;
}

// Refuses to move one meeting to the trash, as a failing disk would.
void refuseTrashOf(SidebarLibrary& library, const QString& title) {
    library.views.database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF deletedAt ON meeting WHEN "
                                  "NEW.title = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(title));
    });
}

} // namespace

TEST(SidebarView, MeetingsByDayWithHeadingsAndOlderRow) {
    SidebarLibrary library;
    library.addMeeting("Heute früh", 0);
    library.addMeeting("  \n ", 1);
    library.addMeeting("Alt", 40);
    library.settle();
    const QStringList rows = kinds(*library.view.meetingRows());
    ASSERT_EQ(rows.size(), 4) << rows.join(" | ").toStdString();
    EXPECT_EQ(rows[0], "day:Heute");
    EXPECT_EQ(rows[1], "meeting:Heute früh");
    EXPECT_EQ(rows[2], "day:Gestern");
    EXPECT_EQ(rows[3], "meeting:Meeting");
    EXPECT_EQ(library.view.meetingsTitle(), "Meetings · letzte 30 Tage");
    EXPECT_EQ(library.view.meetingsTrailing(), "all");
    EXPECT_EQ(library.view.olderTitle(), "Ältere in der Historie · 1");

    // Blanks alone are no search, but the older row already uses the search wording.
    library.model.setSearchText(" ");
    EXPECT_FALSE(library.view.isSearching());
    EXPECT_EQ(library.view.olderTitle(), "1 ältere Treffer in der Historie");
    library.model.setSearchText("\n");
    EXPECT_TRUE(library.view.isSearching());
    EXPECT_EQ(library.view.meetingsTrailing(), "");
}

TEST(SidebarView, ShiftAndCtrlClicksSelectWithoutOpening) {
    SidebarLibrary library;
    const QString d = library.addMeeting("D", 3);
    const QString c = library.addMeeting("C", 2);
    const QString b = library.addMeeting("B", 1);
    const QString a = library.addMeeting("A", 0);
    library.settle();
    // A plain click opens the meeting and anchors there.
    library.view.clickMeeting(b, 0);
    EXPECT_EQ(library.selectedMeeting(), b);
    library.view.clickMeeting(d, Qt::ShiftModifier);
    QStringList range{b, c, d};
    range.sort();
    EXPECT_EQ(library.selectedMeetings(), range);
    EXPECT_EQ(library.selectedMeeting(), b) << "a range click opens nothing";
    EXPECT_TRUE(library.view.isMultiSelected(QUuid(c)));
    EXPECT_FALSE(library.view.isMultiSelected(QUuid(a)));
    // The rows of the selection are drawn selected.
    int selected = 0;
    for (const auto& row : library.view.meetingRows()->rows())
        selected += row.selected ? 1 : 0;
    EXPECT_EQ(selected, 3);

    // Seed: with an empty selection the open meeting joins a Ctrl click.
    library.model.setMeetingSelection({});
    library.view.clickMeeting(a, Qt::ControlModifier);
    QStringList seeded{a, b};
    seeded.sort();
    EXPECT_EQ(library.selectedMeetings(), seeded);
    library.view.clickMeeting(a, Qt::ControlModifier);
    EXPECT_EQ(library.selectedMeetings(), QStringList{b});
    EXPECT_FALSE(library.view.isMultiSelected(QUuid(b)));
}

TEST(SidebarView, TrashingSeveralKeepsTheFirstFailure) {
    SidebarLibrary library;
    const QString bad = library.addMeeting("Bad", 2);
    const QString good = library.addMeeting("Good", 1);
    const QString open = library.addMeeting("Open", 0);
    library.settle();
    refuseTrashOf(library, "Bad");
    library.view.clickMeeting(open, 0);
    library.view.clickMeeting(bad, Qt::ControlModifier);
    library.view.clickMeeting(good, Qt::ControlModifier);
    ASSERT_EQ(library.view.selectionCount(), 3);
    library.view.trashSelection();
    library.settle();
    EXPECT_TRUE(library.inTrash(good));
    EXPECT_TRUE(library.inTrash(open));
    EXPECT_FALSE(library.inTrash(bad));
    // Whatever order the set gave, the failure is still reported after the later successes.
    ASSERT_TRUE(library.views.trash->error().has_value());
    EXPECT_TRUE(library.views.trash->error()->contains("refused"));
    EXPECT_EQ(library.pageName(), "current") << "the open meeting went to the trash";
    EXPECT_EQ(library.view.selectionCount(), 0);
}

TEST(SidebarView, TrashFailureStaysAfterALaterSuccess) {
    SidebarLibrary library;
    const QString bad = library.addMeeting("Bad", 1);
    const QString good = library.addMeeting("Good", 0);
    refuseTrashOf(library, "Bad");
    library.views.trash->moveAllToTrash({QUuid(bad), QUuid(good)});
    EXPECT_TRUE(library.inTrash(good));
    ASSERT_TRUE(library.views.trash->error().has_value());
    EXPECT_TRUE(library.views.trash->error()->contains("refused"));
}

TEST(SidebarView, MergeJoinsTheLaterIntoTheEarlierOrReportsWhy) {
    SidebarLibrary library;
    const QString morning = library.addMeeting("09:00", 1);
    const QString afternoon = library.addMeeting("14:00", 0);
    library.settle();
    QList<std::pair<QUuid, QUuid>> calls;
    library.view.merge = [&](const QUuid& source, const QUuid& into) { calls.append({source, into}); };
    library.view.clickMeeting(afternoon, 0);
    library.view.clickMeeting(morning, Qt::ControlModifier);
    EXPECT_TRUE(library.view.multiMenu().value("canMerge").toBool());
    library.view.mergeSelection();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].first, QUuid(afternoon));
    EXPECT_EQ(calls[0].second, QUuid(morning));
    EXPECT_EQ(library.selectedMeeting(), morning);
    EXPECT_EQ(library.view.selectionCount(), 0);

    library.view.merge = [](const QUuid&, const QUuid&) {
        throw std::runtime_error("Erst die laufende Aufnahme beenden, dann zusammenführen.");
    };
    library.view.clickMeeting(afternoon, 0);
    library.view.clickMeeting(morning, Qt::ControlModifier);
    library.view.mergeSelection();
    EXPECT_EQ(library.view.mergeError(), "Erst die laufende Aufnahme beenden, dann zusammenführen.");
    EXPECT_EQ(library.view.selectionCount(), 2) << "a failed merge keeps the selection";
}

TEST(SidebarView, NameDialogStoresOrRefuses) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Planung", 0);
    const QString existing = library.addTag("Kunde", meeting);
    const QString other = library.addTag("Intern");

    // A blank area name creates nothing and closes the dialog.
    library.view.newArea();
    EXPECT_EQ(library.view.namingTitle(), "Neuer Bereich");
    library.view.setNameDraft("   ");
    library.view.save();
    EXPECT_FALSE(library.view.naming());
    EXPECT_TRUE(library.areaNames().isEmpty());

    // A new tag named like an existing one in another case reuses it.
    library.view.newTagFor(meeting);
    library.view.setNameDraft("intern");
    library.view.save();
    library.settle();
    EXPECT_EQ(library.tagNames(), (QStringList{"Intern", "Kunde"}));
    EXPECT_EQ(library.meetingTags(meeting), (QStringList{"Intern", "Kunde"}));

    // A meeting may be renamed to blanks.
    library.view.renameMeeting(meeting);
    EXPECT_EQ(library.view.nameDraft(), "Planung");
    library.view.setNameDraft("  ");
    library.view.save();
    EXPECT_EQ(library.meetingTitle(meeting), "  ");

    // Renaming a tag onto another tag's name keeps the dialog open and says why.
    library.view.rename("tag", other);
    EXPECT_EQ(library.view.nameDraft(), "Intern");
    library.view.setNameDraft("Kunde");
    library.view.save();
    EXPECT_TRUE(library.view.naming());
    EXPECT_EQ(library.view.nameError(), "Einen Tag „Kunde“ gibt es schon.");
    EXPECT_EQ(library.tagNames(), (QStringList{"Intern", "Kunde"}));
    library.view.setNameDraft("Extern");
    EXPECT_EQ(library.view.nameError(), "") << "typing clears the reason";
    library.view.save();
    library.settle();
    EXPECT_FALSE(library.view.naming());
    EXPECT_EQ(library.tagNames(), (QStringList{"Extern", "Kunde"}));
    Q_UNUSED(existing);
}

TEST(SidebarView, DeleteConfirmationTextsAndFilter) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Planung", 0);
    const QString area = library.addArea("Kunden");
    const QString project = library.addProject("Nord", area);
    library.file(meeting, project);
    const QString tag = library.addTag("Wichtig", meeting);

    library.view.askDelete("area", area);
    EXPECT_EQ(library.view.deleteTitle(), "Bereich „Kunden“ löschen?");
    EXPECT_EQ(library.view.deleteMessage(),
              "1 Projekt wird mitgelöscht. 1 Meeting bleiben erhalten, nur ohne Bereich und Projekt.");
    library.view.cancelDelete();
    EXPECT_FALSE(library.view.deleting());

    // Deleting the tag that filters the sidebar lifts the filter first.
    library.model.setFilter(LibraryModel::Filter{LibraryModel::Filter::Kind::tag, QUuid(tag)});
    library.view.askDelete("tag", tag);
    EXPECT_EQ(library.view.deleteMessage(), "1 Meeting bleiben erhalten, sie verlieren nur diesen Tag.");
    library.view.confirmDelete();
    library.settle();
    EXPECT_FALSE(library.model.filter().has_value());
    EXPECT_TRUE(library.tagNames().isEmpty());

    // Deleting an area leaves the filter of one of its projects alone.
    const LibraryModel::Filter projectFilter{LibraryModel::Filter::Kind::project, QUuid(project)};
    library.model.setFilter(projectFilter);
    library.view.askDelete("area", area);
    library.view.confirmDelete();
    library.settle();
    EXPECT_EQ(library.model.filter(), projectFilter);
    EXPECT_TRUE(library.areaNames().isEmpty());
}

TEST(SidebarView, ToggleScopesTheHistoryAndLiftsItAgain) {
    SidebarLibrary library;
    const QString area = library.addArea("Kunden");
    library.view.toggleScope("area", area);
    EXPECT_EQ(library.pageName(), "history");
    ASSERT_FALSE(library.view.areaRows()->rows().isEmpty());
    EXPECT_TRUE(library.view.areaRows()->rows().first().selected);
    library.view.toggleScope("area", area);
    EXPECT_EQ(library.pageName(), "history") << "the history stays open";
    EXPECT_FALSE(library.model.historyScope().has_value());
    EXPECT_EQ(library.model.historyPreset(), storage::HistoryQuery{});
    EXPECT_FALSE(library.view.areaRows()->rows().first().selected);
}

// A project's count is drawn as a bare number; a screen reader reads it with what it counts.
TEST(SidebarView, AProjectsCountIsReadAsMeetings) {
    SidebarLibrary library;
    const QString area = library.addArea("Kunden");
    const struct {
        const char* name;
        int meetings;
        const char* drawn;
        const char* read;
    } cases[] = {{"Leer", 0, "", ""}, {"Nord", 1, "1", "1 Meeting"}, {"Süd", 2, "2", "2 Meetings"}};
    for (const auto& c : cases) {
        const QString project = library.addProject(c.name, area);
        for (int i = 0; i < c.meetings; ++i)
            library.file(library.addMeeting(QStringLiteral("Runde %1").arg(i), i), project);
    }
    const app::SidebarRows& rows = *library.view.areaRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = std::find_if(rows.rows().begin(), rows.rows().end(),
                                     [&](const app::SidebarRowData& row) { return row.title == c.name; });
        ASSERT_NE(at, rows.rows().end());
        const QModelIndex index = rows.index(int(at - rows.rows().begin()));
        EXPECT_EQ(rows.data(index, app::SidebarRows::TrailingRole).toString(), c.drawn);
        EXPECT_EQ(rows.data(index, app::SidebarRows::TrailingNameRole).toString(), c.read);
    }
}

TEST(SidebarView, AreasCollapseAndListTheirProjects) {
    SidebarLibrary library;
    const QString area = library.addArea("Kunden");
    library.addProject("Nord", area);
    library.addArea("Privat");
    EXPECT_EQ(kinds(*library.view.areaRows()),
              (QStringList{"area:Kunden", "project:Nord", "addProject:Projekt hinzufügen …", "area:Privat",
                           "addProject:Projekt hinzufügen …"}));
    library.view.toggleCollapsed(area);
    EXPECT_EQ(kinds(*library.view.areaRows()),
              (QStringList{"area:Kunden", "area:Privat", "addProject:Projekt hinzufügen …"}));
    EXPECT_EQ(library.view.areaRows()->rows().first().disclosure, 0);
}

TEST(SidebarView, OverdueBadgeCountsOwnTasks) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Planung", 0);
    const QString self = library.views.addContact("Ich", true);
    library.views.addTask(meeting, "gestern fällig", self, -1, false, "manual");
    library.views.addTask(meeting, "heute fällig", self, 0, false, "manual");
    library.views.addTask(meeting, "erledigt", self, -3, true, "manual");
    library.views.addTask(meeting, "niemandes", QString(), -2, false, "manual");
    library.settle();
    EXPECT_EQ(library.view.myOverdue(), 1);
    EXPECT_EQ(library.view.overdueTip(), "1 deiner Aufgaben überfällig");
}

// Held until the window's first screen, the sidebar does not read the tasks of every meeting;
// the badge comes once that screen is shown, with what was added in between.
TEST(SidebarView, TheOverdueBadgeIsReadOnlyAfterTheFirstScreen) {
    struct Held {
        Held() { app::AfterFirstScreen::hold(); }
        ~Held() { app::AfterFirstScreen::shown(); }
    } held;
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Planung", 0);
    const QString self = library.views.addContact("Ich", true);
    library.views.addTask(meeting, "gestern fällig", self, -1, false, "manual");
    library.settle();
    EXPECT_EQ(library.view.myOverdue(), 0);

    app::AfterFirstScreen::shown();
    library.settle();
    EXPECT_EQ(library.view.myOverdue(), 1);
}

// The model's search answers from a worker: events run until `done` holds (or a minute passed).
bool until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

TEST(SidebarView, SearchGroupsAndLimits) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Annas Planung", 0);
    for (int i = 0; i < 7; ++i)
        library.views.addContact(QStringLiteral("Anna %1").arg(i));
    for (int i = 0; i < 6; ++i)
        library.views.addTask(meeting, QStringLiteral("Anna fragen %1").arg(i), QString(), -1000, i == 0, "manual");
    library.addArea("Annahme");
    library.model.setSearchText("anna");
    library.views.advanceSeconds(0.3); // the model's search pause
    ASSERT_TRUE(until([&] { return library.model.searchResults().has_value(); }));
    library.settle();
    EXPECT_EQ(library.view.peopleRows()->count(), 5);
    const QStringList tasks = library.view.taskRows()->titles();
    ASSERT_EQ(tasks.size(), 6);
    EXPECT_EQ(tasks.last(), "Alle 6 in Aufgaben");
    EXPECT_EQ(library.view.scopeRows()->titles(), QStringList{"Annahme"});
    EXPECT_FALSE(library.view.noHits());

    library.model.setSearchText("zzz");
    library.views.advanceSeconds(0.3);
    ASSERT_TRUE(until([&] { return library.model.searchResults()->isEmpty(); }));
    library.settle();
    EXPECT_TRUE(library.view.noHits());
    EXPECT_EQ(library.view.peopleRows()->count(), 0);
}

// The one scrolling list holds the areas, the tags and the meetings by day; a search leaves the
// meetings' heading and its hits, and the areas come back when it ends.
TEST(SidebarView, TheListHoldsAreasTagsAndMeetingsAndASearchOnlyItsHits) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Annas Planung", 0);
    library.addMeeting("Rückblick", 1);
    const QString area = library.addArea("Kunden");
    library.addProject("Nord", area);
    library.settle();
    const auto list = [&] { return kinds(*library.view.listRows()).join(" | ").toStdString(); };
    const QStringList plain{"areasHeading:", "area:Kunden", "project:Nord", "addProject:Projekt hinzufügen …",
                            "meetingsHeading:", "day:Heute", "meeting:Annas Planung", "day:Gestern",
                            "meeting:Rückblick"};
    EXPECT_EQ(list(), plain.join(" | ").toStdString());

    library.addTag("Vertrieb", meeting);
    library.settle();
    QStringList tagged = plain;
    tagged.insert(4, "tags:");
    EXPECT_EQ(list(), tagged.join(" | ").toStdString());

    library.model.setSearchText("anna");
    EXPECT_EQ(kinds(*library.view.listRows()).first(), "meetingsHeading:");
    library.views.advanceSeconds(0.3); // the model's search pause
    ASSERT_TRUE(until([&] { return library.model.searchResults().has_value(); }));
    library.settle();
    EXPECT_EQ(list(), "meetingsHeading: | day:Heute | meeting:Annas Planung");

    library.model.setSearchText(QString());
    library.settle();
    EXPECT_EQ(list(), tagged.join(" | ").toStdString());
}

TEST(SidebarView, DropsFileMeetingsAndReorder) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Planung", 0);
    const QString kunden = library.addArea("Kunden");
    const QString privat = library.addArea("Privat");
    const QString nord = library.addProject("Nord", kunden);
    const QString sued = library.addProject("Süd", kunden);
    auto& view = library.view;

    // Texts that are not ours are refused and change nothing.
    const QString megabytes = "veskara-meeting:" + meeting + QString(2 * 1024 * 1024, 'x');
    const QString cases[] = {meeting, "veskara-meeting:", "veskara-meeting:not-a-uuid",
                             "veskara-meeting:" + meeting + "x", "VESKARA-MEETING:" + meeting, megabytes,
                             "veskara-area:" + privat /* areas do not go into projects */};
    for (const QString& text : cases)
        EXPECT_FALSE(view.drop("project", nord, kunden, text)) << text.left(60).toStdString();
    library.settle();
    EXPECT_FALSE(library.views.database->meeting(QUuid(meeting))->projectId.has_value());

    // A meeting onto a project files it there.
    EXPECT_TRUE(view.drop("project", nord, kunden, SidebarView::payload("meeting", meeting)));
    library.settle();
    EXPECT_EQ(library.views.database->meeting(QUuid(meeting))->projectId, QUuid(nord));
    // An area onto another area goes above it.
    EXPECT_TRUE(view.drop("area", kunden, QString(), SidebarView::payload("area", privat)));
    library.settle();
    EXPECT_EQ(library.areaNames(), (QStringList{"Privat", "Kunden"}));
    // A project onto another area's row goes to the end of that area.
    EXPECT_TRUE(view.drop("area", privat, QString(), SidebarView::payload("project", sued)));
    library.settle();
    const auto structure = library.views.database->libraryStructure();
    ASSERT_EQ(structure.areas.size(), 2);
    ASSERT_EQ(structure.areas[0].projects.size(), 1);
    EXPECT_EQ(structure.areas[0].projects[0].project.name, "Süd");
    // The end row takes projects only.
    EXPECT_FALSE(view.drop("addProject", privat, privat, SidebarView::payload("meeting", meeting)));
    EXPECT_TRUE(view.drop("addProject", privat, privat, SidebarView::payload("project", nord)));
}

TEST(SidebarView, RetentionAsksBeforeDeletingAndStoresNothingWhenItCannotCount) {
    SidebarLibrary library;
    const QString old = library.addMeeting("Alt", 40);
    const QString area = library.addArea("Kunden");
    library.views.database->assignToArea(QUuid(old), QUuid(area));
    library.views.setSummary(old, "# Alt");
    int purges = 0;
    library.view.purgeExpired = [&](const QDateTime&) { ++purges; };

    // "Nie löschen" deletes nothing: stored at once.
    library.view.chooseRetention(area, "-1");
    EXPECT_FALSE(library.view.retentionPending());
    EXPECT_EQ(library.view.retentionChoice(area), "-1");
    // 30 days would delete the old meeting's content: ask first; cancelling keeps the period.
    library.view.chooseRetention(area, "30");
    ASSERT_TRUE(library.view.retentionPending());
    EXPECT_TRUE(library.view.retentionMessage().contains("von 1 älteren Meeting(s) sofort gelöscht"));
    library.view.cancelRetention();
    EXPECT_EQ(library.view.retentionChoice(area), "-1");
    library.view.chooseRetention(area, "30");
    library.view.confirmRetention();
    EXPECT_EQ(library.view.retentionChoice(area), "30");
    EXPECT_EQ(purges, 1);

    // When the count fails, nothing is stored and the reason is shown.
    library.view.chooseRetention(area, "-1");
    library.views.database->writer().write([](sql::Connection& db) {
        db.execute("UPDATE meeting SET summaryMarkdown = NULL");
        db.execute("DROP TABLE segment");
    });
    library.view.chooseRetention(area, "30");
    EXPECT_FALSE(library.view.retentionPending());
    EXPECT_FALSE(library.view.retentionError().isEmpty());
    EXPECT_EQ(library.view.retentionChoice(area), "-1");
}

// The reminder to assign speakers stands only on a meeting with speakers to assign: a meeting
// without any transcript would wait for ever, and so would a blank one whose speaker row has no
// line (or only an echo of the other side).
TEST(SidebarView, OnlyAMeetingWithSpeakersWaitsForTheirAssignment) {
    SidebarLibrary library;
    struct Case {
        QString title;
        bool speaker;
        std::optional<bool> line; // none: no line; else whether it is an echo
        QString warning;
    };
    const QString waits = "Wartet auf die Sprecherzuordnung, dann kommt die Zusammenfassung";
    const std::vector<Case> cases{
        {"Mit Transkript", true, false, waits},
        {"Ohne Transkript", false, std::nullopt, ""},
        {"Nur Sprecherzeile", true, std::nullopt, ""},
        {"Nur Echo", true, true, ""},
    };
    for (const Case& c : cases) {
        const QString meeting = library.addMeeting(c.title, 1);
        if (!c.speaker) continue;
        storage::Speaker speaker;
        speaker.id = QUuid::createUuid();
        speaker.meetingId = QUuid(meeting);
        speaker.trackKind = "system";
        speaker.label = "A";
        library.views.database->writer().write([&](sql::Connection& db) {
            sql::insert(db, speaker);
            if (!c.line) return;
            storage::Segment segment;
            segment.id = QUuid::createUuid();
            segment.meetingId = speaker.meetingId;
            segment.trackKind = "system";
            segment.speakerId = speaker.id;
            segment.startMs = 0;
            segment.endMs = 900;
            segment.text = "Hallo";
            segment.isEcho = *c.line;
            sql::insert(db, segment);
        });
    }
    library.settle();
    QHash<QString, QString> warnings;
    for (const auto& row : library.view.meetingRows()->rows())
        if (row.kind == "meeting") warnings.insert(row.title, row.warning);
    ASSERT_EQ(warnings.size(), qsizetype(cases.size()));
    for (const Case& c : cases)
        EXPECT_EQ(warnings.value(c.title), c.warning) << c.title.toStdString();
}

// The search field taking the keyboard folds the people's texts on a worker; the first search
// then finds them, and a person added later is found too.
TEST(SidebarView, PreparedSearchFindsThePeople) {
    SidebarLibrary library;
    library.addContact("Vera Vertrieb", false);
    library.settle();
    library.view.prepareSearch();
    library.view.prepareSearch(); // once is enough; a second call while folding adds nothing
    QThreadPool::globalInstance()->waitForDone();
    library.settle();
    const auto people = [&] {
        QStringList names;
        for (const auto& row : library.view.peopleRows()->rows())
            names << row.title;
        return names;
    };
    library.model.setSearchText("vert");
    EXPECT_EQ(people(), QStringList({"Vera Vertrieb"}));
    library.model.setSearchText(QString());
    library.addContact("Verena Vertrag", false);
    library.settle();
    library.model.setSearchText("ver");
    EXPECT_EQ(people(), QStringList({"Vera Vertrieb", "Verena Vertrag"}));
}
