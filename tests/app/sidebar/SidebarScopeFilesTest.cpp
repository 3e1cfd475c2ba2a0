// The sidebar's template presets of areas and projects, what its drags carry and show, and files
// dropped on meeting rows, over a real library on a temporary file.
#include "SidebarFixture.h"

#include <QUrl>
#include <gtest/gtest.h>

using app::SidebarView;

namespace {

// Each call makes a fresh random id, so two templates with the same name are still distinct.
// Nothing is stored until the test passes the result to save.
storage::Template summaryTemplate(const QString& name) {
    storage::Template made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.sections = {{"Ergebnisse", "Was beschlossen wurde"}};
    return made;
}

// QUuid::toString adds braces by default. The menu's "current" value is compared as text, so a
// braced id would not match even for the same template.
QString plainId(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// Keeps the menu's own order, which the tests compare. A menu without "options" gives an empty
// list, so the comparison fails instead of crashing.
QStringList optionTitles(const QVariantMap& menu) {
    QStringList titles;
    for (const QVariant& option : menu.value("options").toList())
        titles << option.toMap().value("title").toString();
    return titles;
}

} // namespace

TEST(SidebarTemplates, ListsTemplatesByNameAfterStandardAndSetsOrClearsThePreset) {
    SidebarLibrary library;
    auto& db = *library.views.database;
    const storage::Template zeta = summaryTemplate("Zeta-Runde");
    // "Ä" is U+00C4 and "Z" is U+005A, so code-point order puts "Zeta-Runde" before "Ärzte". A
    // German locale sort would put them the other way round, so this pair tells the two orders
    // apart.
    const storage::Template alpha = summaryTemplate("Ärzte");
    db.save(zeta);
    db.save(alpha);
    const QString area = library.addArea("Kunden");
    const QString project = library.addProject("Nord", area);

    // Names in code-point order as the library keeps them, whatever else it holds already.
    QStringList expected{"Standard"};
    for (const storage::Template& stored : db.templates()) expected << stored.name;
    // Guards the comparison below: had the saves been lost, the expected list and the menu could
    // still agree without either name.
    ASSERT_TRUE(expected.contains("Ärzte") && expected.contains("Zeta-Runde"));
    QVariantMap menu = library.view.templateMenu(area);
    EXPECT_EQ(optionTitles(menu), expected);
    // An empty "current" means no preset is set, which the menu offers as "Standard".
    EXPECT_EQ(menu.value("current").toString(), "");

    library.view.chooseTemplate(area, plainId(alpha.id));
    EXPECT_EQ(db.scopeTemplateId(QUuid(area)), alpha.id);
    EXPECT_EQ(library.view.templateMenu(area).value("current").toString(), plainId(alpha.id));
    // Each scope has its own preset.
    EXPECT_EQ(library.view.templateMenu(project).value("current").toString(), "");
    // The project gets another template than its area, so the two checks below show that neither
    // choice overwrites the other.
    library.view.chooseTemplate(project, plainId(zeta.id));
    EXPECT_EQ(db.scopeTemplateId(QUuid(project)), zeta.id);
    EXPECT_EQ(db.scopeTemplateId(QUuid(area)), alpha.id);

    // "Standard" removes the preset; a template that is gone changes nothing and shows nothing.
    library.view.chooseTemplate(area, QString());
    EXPECT_EQ(db.scopeTemplateId(QUuid(area)), std::nullopt);
    // A random id that was never saved plays the template that is gone; the project must keep
    // Zeta.
    library.view.chooseTemplate(project, plainId(QUuid::createUuid()));
    EXPECT_EQ(db.scopeTemplateId(QUuid(project)), zeta.id);
}

TEST(SidebarTemplates, UnreadableTemplatesLeaveOnlyStandard) {
    SidebarLibrary library;
    const QString area = library.addArea("Kunden");
    library.views.database->save(summaryTemplate("Runde"));
    // With the table renamed, reading templates fails in the database itself. One template was
    // saved before, so a lone "Standard" comes from the failed read and not from an empty table.
    library.views.database->writer().write([](sql::Connection& db) {
        db.execute("ALTER TABLE template RENAME TO templateGone");
    });
    const QVariantMap menu = library.view.templateMenu(area);
    EXPECT_EQ(optionTitles(menu), QStringList{"Standard"});
    EXPECT_EQ(menu.value("current").toString(), "");
}

TEST(SidebarDrags, PayloadIsTheUpperCaseIdAndThePreviewTheRowsNameWithItsSymbol) {
    const QUuid id = QUuid::createUuid();
    const QString upper = id.toString(QUuid::WithoutBraces).toUpper();
    // Rows hold lower-case ids; the payload carries the standard upper-case form.
    EXPECT_EQ(SidebarView::payload("meeting", plainId(id)), "veskara-meeting:" + upper);
    // Here the id goes in with braces, and the payload must still come out bare and upper-case.
    EXPECT_EQ(SidebarView::payload("area", id.toString()), "veskara-area:" + upper);
    // 32 hex digits and 4 hyphens make 36; with braces it would be 38.
    EXPECT_EQ(upper.size(), 36);

    struct Case {
        QString kind, title, shownTitle, symbol;
    };
    // Titles are trimmed at both ends, so "  Jour fixe \n" shows as "Jour fixe" with its inner
    // space kept. A meeting title with nothing left falls back to "Meeting".
    const QList<Case> cases{
        {"meeting", "Planung", "Planung", "doc.text"},
        {"meeting", "  \n\t ", "Meeting", "doc.text"},
        {"meeting", "", "Meeting", "doc.text"},
        {"meeting", "  Jour fixe \n", "Jour fixe", "doc.text"},
        {"area", "Kunden", "Kunden", "square.stack"},
        {"project", "Nord", "Nord", "folder"},
    };
    for (const Case& c : cases) {
        const QVariantMap preview = SidebarView::dragPreview(c.kind, c.title);
        EXPECT_EQ(preview.value("title").toString(), c.shownTitle) << c.kind.toStdString() << " " << c.title.toStdString();
        EXPECT_EQ(preview.value("symbol").toString(), c.symbol) << c.kind.toStdString();
    }
}

TEST(SidebarFiles, RowsRefuseFilesUntilAttachmentsAreThere) {
    SidebarLibrary library;
    const QString meeting = library.addMeeting("Planung", 0);
    const QList<QUrl> pdf{QUrl::fromLocalFile("/tmp/folien.pdf")};
    // Until setAttachments supplies a handler, even a plain local file for an existing meeting is
    // refused.
    EXPECT_FALSE(library.view.takesFiles());
    EXPECT_FALSE(library.view.acceptsFiles(pdf));
    EXPECT_FALSE(library.view.dropFiles(meeting, pdf));

    // Records what the handler receives. The lambda captures this list by reference, so it must
    // outlive every drop made below.
    QList<QPair<QList<QUrl>, QUuid>> handed;
    library.view.setAttachments([&](const QList<QUrl>& files, const QUuid& id) {
        handed.append({files, id});
        return app::SidebarView::FilesTaken{true, {}};
    });
    EXPECT_TRUE(library.view.takesFiles());

    struct Case {
        const char* what;
        QList<QUrl> dropped;
        QList<QUrl> attached; // empty: refused
    };
    const QUrl a = QUrl::fromLocalFile("/tmp/folien.pdf"), b = QUrl::fromLocalFile("/tmp/Notizen.docx");
    // The test creates none of these paths. The folder's URL differs from the file URLs by its
    // trailing slash, and in a mixed drop only the local file is passed on.
    const QList<Case> cases{
        {"two local files", {a, b}, {a, b}},
        {"a web link", {QUrl("https://example.org/a.pdf")}, {}},
        {"a folder", {QUrl("file:///tmp/ordner/")}, {}},
        {"a link beside a file", {QUrl("https://example.org/"), b}, {b}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a size of 1 below counts this drop alone.
        handed.clear();
        // The answer while hovering and the result of the drop must agree, or a row would invite
        // files it then refuses.
        EXPECT_EQ(library.view.acceptsFiles(c.dropped), !c.attached.isEmpty()) << c.what;
        EXPECT_EQ(library.view.dropFiles(meeting, c.dropped), !c.attached.isEmpty()) << c.what;
        if (c.attached.isEmpty()) {
            EXPECT_TRUE(handed.isEmpty()) << c.what;
        } else {
            // Stops the test here if nothing was handed over, because handed[0] on an empty list
            // is out of range.
            ASSERT_EQ(handed.size(), 1) << c.what;
            EXPECT_EQ(handed[0].first, c.attached) << c.what;
            EXPECT_EQ(handed[0].second, QUuid(meeting)) << c.what;
        }
    }
    // The text is no UUID, so the row names no meeting; the drop is refused although the file is
    // fine and a handler is set.
    EXPECT_FALSE(library.view.dropFiles("kein-meeting", {a}));
}

TEST(SidebarFiles, ALateLeaveOfOneRowKeepsTheRowJustEntered) {
    SidebarLibrary library;
    const QString first = library.addMeeting("Eins", 0);
    const QString second = library.addMeeting("Zwei", 0);
    library.view.setFileTargeted(first, true);
    EXPECT_EQ(library.view.fileTarget(), first);
    library.view.setFileTargeted(second, true);
    // The leave of the first row arrives after the second was entered. It names a row that is no
    // longer the target, so it must not clear the target.
    library.view.setFileTargeted(first, false);
    EXPECT_EQ(library.view.fileTarget(), second);
    library.view.setFileTargeted(second, false);
    EXPECT_EQ(library.view.fileTarget(), "");
    // A drop clears the target too, taken or not.
    library.view.setFileTargeted(second, true);
    // No handler is set in this test, so the drop is refused, yet the highlight must go.
    EXPECT_FALSE(library.view.dropFiles(second, {QUrl::fromLocalFile("/tmp/a.pdf")}));
    EXPECT_EQ(library.view.fileTarget(), "");
}
