/*
 * Checks what a screen reader gets of QML windows once keltoui's accessibility tree is installed.
 * Usually a QML snippet becomes a shown window, events are processed until Qt's accessible tree
 * has the wanted shape, and that tree is flattened to role and name lines and compared with the
 * expected list. main starts the tests only when accessibility is active. Two tests go lower: one
 * logs the classes Qt asks its factories about, the other listens to accessibility events.
 * Factories and update handlers are process-wide, so they outlast the test that sets them unless
 * it takes them off.
 */
#include "KeltoUI/Design/AccessibleTree.h"
#include "KeltoUI/Design/QuickItemInterfaces.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHash>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <tuple>
#include <typeinfo>

using testsupport::processEventsUntil;

namespace {

// What a screen reader gets of `window`: Qt's accessibility tree below it, depth first, each node
// as "<role> <name>".
void read(QAccessibleInterface* node, QStringList& out) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // A null child is passed over with whatever lies below it.
        if (!child) continue;
        const char* role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(child->role());
        // Both values go in with one arg() call, so a "%2" inside a role or name is not replaced
        // in turn. A node without a name keeps the space after its role: an unnamed dialog gives
        // "Dialog ".
        out << QStringLiteral("%1 %2").arg(QLatin1String(role), child->text(QAccessible::Name));
        read(child, out);
    }
}

// The window's own node is the starting point and is not listed itself. A window without an
// interface gives an empty list, the same as one with nothing to read.
QStringList read(QQuickWindow* window) {
    QStringList out;
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window)) read(root, out);
    return out;
}

class AccessibleTreeTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the windows of these tests are made with
    // the tree already installed.
    static void SetUpTestSuite() {
        keltoui::AccessibleTree::install();
    }

    // The window a fixture of a few items makes, shown.
    QQuickWindow* show(const QByteArray& items) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "Window {\n visible: true; width: 480; height: 640\n" + items + "\n}\n",
                          QUrl(QStringLiteral("file:///fixture.qml")));
        // The cast gives null when creation failed or the root is not a window. The check then
        // fails with the QML error, but the test goes on and the caller gets the null.
        windows.emplace_back(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_TRUE(windows.back()) << component.errorString().toStdString();
        return windows.back().get();
    }

    // The window as it is read once what the change started has settled.
    QStringList readWhen(QQuickWindow* window, const QStringList& expected) {
        // Whether the wait succeeded is not looked at: the tree is read afresh below, so after a
        // wait that ran out the caller's comparison fails and prints what was really there.
        processEventsUntil([&] { return read(window) == expected; }, 60000);
        return read(window);
    }

    // Finds an item by its objectName, not by its QML id. A miss fails the test without ending it
    // and returns null, so callers that go on to use the item for long assert on it first.
    static QQuickItem* item(QQuickWindow* window, const char* name) {
        auto* found = window->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Declared before the windows because members are destroyed in reverse order: the windows must
    // go before the engine that runs their QML.
    QQmlEngine engine;
    // Keeps each window of a test alive until the test ends, so tests that loop over cases have
    // the earlier windows still open beside the current one.
    std::vector<std::unique_ptr<QQuickWindow>> windows;
};

} // namespace

// Of the eleven texts seven are read. "⌄", the empty text and the blanks have no letter or digit
// and are left out, as is the one marked ignored. Tags are dropped where the format renders them
// and kept under PlainText, where they are the words themselves. A name or role set in the QML
// wins over the text's own.
TEST_F(AccessibleTreeTest, ATextIsReadByItsPlainWordsUnlessItHasNoneOrItsViewNamedIt) {
    QQuickWindow* window = show(R"(
        Column {
            Text { text: "Nordlicht GmbH · 0 Meetings" }
            Text { objectName: "count"; text: "<b>1</b> Meeting"; textFormat: Text.StyledText }
            Text { text: "Noch <i>in keinem</i> Meeting."; textFormat: Text.RichText }
            Text { text: "Stimmen wiedererkennen ist <u>aus</u>" }
            Text { text: "<b>Kein</b> Markup"; textFormat: Text.PlainText }
            Text { text: "⌄" }
            Text { text: "" }
            Text { text: "   " }
            Text { text: "$ 0.0002"; Accessible.name: "Letzte 30 Tage: $ 0.0002" }
            Text { text: "Personen"; Accessible.role: Accessible.Heading }
            Text { text: "Bis Freitag"; Accessible.ignored: true }
        })");
    const QStringList expected{
        "StaticText Nordlicht GmbH · 0 Meetings",
        "StaticText 1 Meeting",
        "StaticText Noch in keinem Meeting.",
        "StaticText Stimmen wiedererkennen ist aus",
        "StaticText <b>Kein</b> Markup",
        "StaticText Letzte 30 Tage: $ 0.0002",
        "Heading Personen",
    };
    EXPECT_EQ(readWhen(window, expected), expected);

    // The name follows the words, and a text that loses them leaves the tree.
    item(window, "count")->setProperty("text", "<b>2</b> Meetings");
    // Entry 1 is the text called "count", the only one that changes here. The whole list is
    // compared each time, so the neighbours must stay in place while that entry is renamed and
    // then removed.
    QStringList changed = expected;
    changed[1] = "StaticText 2 Meetings";
    EXPECT_EQ(readWhen(window, changed), changed);
    item(window, "count")->setProperty("text", "•");
    changed.removeAt(1);
    EXPECT_EQ(readWhen(window, changed), changed);
}

// Button, CheckBox and ListItem speak for the texts inside them, even for texts nested deeper as
// in the list item's Column. A Pane only groups, so its name and the text in it are both read.
TEST_F(AccessibleTreeTest, TheLabelOfAControlIsReadWithTheControlOnly) {
    QQuickWindow* window = show(R"(
        Column {
            Button { text: "Speichern" }
            CheckBox { text: "Stimmen wiedererkennen" }
            Rectangle {
                width: 100; height: 20
                Accessible.role: Accessible.Button
                Accessible.name: "Bearbeiten: Vorname"
                Text { text: "Bearbeiten" }
            }
            Item {
                width: 100; height: 40
                Accessible.role: Accessible.ListItem
                Accessible.name: "Anna, Produkt"
                Column { Text { text: "Anna" } Text { text: "Produkt" } }
            }
            Item {
                width: 100; height: 20
                Accessible.role: Accessible.Pane
                Accessible.name: "Karte"
                Text { text: "Inhalt der Karte" }
            }
        })");
    const QStringList expected{
        "Button Speichern",
        "CheckBox Stimmen wiedererkennen",
        "Button Bearbeiten: Vorname",
        "ListItem Anna, Produkt",
        "Pane Karte",
        "StaticText Inhalt der Karte",
    };
    EXPECT_EQ(readWhen(window, expected), expected);
}

TEST_F(AccessibleTreeTest, HiddenItemsAndTheItemsOfAClosedWindowAreOutOfTheTree) {
    QQuickWindow* window = show(R"(
        Column {
            Text { text: "Sichtbar" }
            Button { objectName: "later"; text: "Später"; visible: false }
            Item {
                objectName: "box"
                width: 100; height: 40
                visible: false
                Column { Text { text: "Im Kasten" } Button { text: "Kasten schließen" } }
            }
        }
        property Window sheet: Window {
            objectName: "sheet"
            visible: false
            width: 200; height: 100
            Column { Text { text: "Geschlossen" } Button { text: "Schließen" } }
        })");
    // The second window is a value of a property, not an item in the page, so it is fetched
    // through the property. It has an accessibility tree of its own and is read separately.
    QQuickWindow* sheet = window->property("sheet").value<QQuickWindow*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(readWhen(window, {"StaticText Sichtbar"}), QStringList{"StaticText Sichtbar"});
    // Read without a further wait: the line above has already let the page settle, and the closed
    // window must have nothing to read at that point.
    EXPECT_EQ(read(sheet), QStringList());

    // Shown, each comes in; hidden again, each goes.
    item(window, "later")->setVisible(true);
    // Only the outer box is switched. The Text and the Button inside never set visible themselves
    // and must come in and go out with it.
    item(window, "box")->setVisible(true);
    const QStringList all{"StaticText Sichtbar", "Button Später", "StaticText Im Kasten", "Button Kasten schließen"};
    EXPECT_EQ(readWhen(window, all), all);
    sheet->show();
    const QStringList open{"StaticText Geschlossen", "Button Schließen"};
    EXPECT_EQ(readWhen(sheet, open), open);

    item(window, "box")->setVisible(false);
    // The first two entries, "Sichtbar" and "Später", are what remains without the box. The second
    // window is still open at this point, so this also shows that its items are not read as part
    // of the page.
    EXPECT_EQ(readWhen(window, all.mid(0, 2)), all.mid(0, 2));
    sheet->hide();
    EXPECT_EQ(readWhen(sheet, {}), QStringList());
}

TEST_F(AccessibleTreeTest, WhileAModalSheetIsOpenOnlyTheSheetIsRead) {
    // The page stays the same in both passes; only the popup's modal flag differs, so a difference
    // in what is read comes from that flag.
    const QStringList page{"StaticText Seite", "Button Öffnen"};
    const QStringList sheet{"Dialog Qualität", "StaticText Qualität", "Button Fertig"};
    for (const bool modal : {true, false}) {
        // The first piece is wrapped in a QByteArray because + cannot join two plain string
        // literals or char pointers.
        QQuickWindow* window = show(QByteArray(R"(
            Column { Text { text: "Seite" } Button { text: "Öffnen" } }
            property Popup sheet: Popup {
                parent: Overlay.overlay
                modal: )") + (modal ? "true" : "false") + R"(
                property string title: "Qualität"
                Column { Text { text: "Qualität" } Button { text: "Fertig" } }
            })");
        // A Popup is a QObject but not a QQuickItem, so item() could not return it. For want of a
        // public C++ type its open and close are invoked by name.
        auto* popup = window->property("sheet").value<QObject*>();
        ASSERT_TRUE(popup);
        EXPECT_EQ(readWhen(window, page), page);
        QMetaObject::invokeMethod(popup, "open");
        // A modal sheet leaves its own three lines. One that is not modal comes after the page,
        // which makes 2 + 3 = 5 lines.
        const QStringList open = modal ? sheet : page + sheet;
        EXPECT_EQ(readWhen(window, open), open) << (modal ? "modal" : "not modal");
        QMetaObject::invokeMethod(popup, "close");
        // Closing must bring the page back whole, also after the modal pass in which it had left
        // the tree.
        EXPECT_EQ(readWhen(window, page), page) << (modal ? "modal" : "not modal");
    }
}

TEST_F(AccessibleTreeTest, APopUpIsReadAsADialogNamedByItsTitleWithoutAWarning) {
    QList<QQmlError> warnings;
    // Connected before the window is made, so that warnings from creating the fixture count as
    // well as those from opening the popups.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& more) { warnings += more; });
    // The three popups cover a title declared in QML, the title a Dialog has by itself, and no
    // title at all. The Dialog's header is null so that its title is not also shown as a text,
    // which would add a line.
    QQuickWindow* window = show(R"(
        property Popup picker: Popup {
            parent: Overlay.overlay
            property string title: "Sprecher 1"
            Text { text: "Vorschläge" }
        }
        property Dialog question: Dialog {
            parent: Overlay.overlay
            title: "Papierkorb leeren?"
            header: null
            Text { text: "Endgültig" }
        }
        property Popup untitled: Popup {
            parent: Overlay.overlay
            Text { text: "Ohne" }
        })");
    auto* picker = window->property("picker").value<QObject*>();
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "open");
    EXPECT_EQ(readWhen(window, {"Dialog Sprecher 1", "StaticText Vorschläge"}),
              (QStringList{"Dialog Sprecher 1", "StaticText Vorschläge"}));
    // The name follows the title, as the sheet's content changes.
    picker->setProperty("title", "Anna");
    EXPECT_EQ(readWhen(window, {"Dialog Anna", "StaticText Vorschläge"}), (QStringList{"Dialog Anna", "StaticText Vorschläge"}));
    // Each popup is closed before the next one opens, since the expected lists hold one dialog
    // only.
    QMetaObject::invokeMethod(picker, "close");
    QMetaObject::invokeMethod(window->property("question").value<QObject*>(), "open");
    EXPECT_EQ(readWhen(window, {"Dialog Papierkorb leeren?", "StaticText Endgültig"}),
              (QStringList{"Dialog Papierkorb leeren?", "StaticText Endgültig"}));
    QMetaObject::invokeMethod(window->property("question").value<QObject*>(), "close");
    // Without a title the dialog stays unnamed: the check in the window's walk finds it.
    QMetaObject::invokeMethod(window->property("untitled").value<QObject*>(), "open");
    // The name is empty, so the line ends in the space that follows the role. Looking for a title
    // that is not there must not raise a QML warning either.
    EXPECT_EQ(readWhen(window, {"Dialog ", "StaticText Ohne"}), (QStringList{"Dialog ", "StaticText Ohne"}));
    // Reported at the end, each warning as a failure of its own with its text.
    for (const QQmlError& warning : warnings) ADD_FAILURE() << warning.toString().toStdString();
}

TEST_F(AccessibleTreeTest, TheRowsOfAListAreReadInTheOrderTheyAreLaidOut) {
    struct Case {
        const char* name;
        QByteArray view;
        QStringList read;
    };
    // Opens with a newline, so it can be put straight after a delegate line. The two December rows
    // stand together, as a section gets its heading where the section value changes.
    const QByteArray months = R"(
        model: ListModel {
            ListElement { month: "Dezember 2026"; title: "Planung" }
            ListElement { month: "Dezember 2026"; title: "Abschluss" }
            ListElement { month: "November 2026"; title: "Kickoff" }
        })";
    // With sections the three rows need two headings, which makes five lines, the December heading
    // once for both its rows. From the bottom up the first row of the model is laid out lowest, so
    // reading from the top gives the model in reverse.
    const Case cases[] = {
        {"a section heading before its first row",
         "section.property: \"month\"\nsection.delegate: Text { required property string section; text: section }\n"
         "delegate: Text { required property string title; text: title }\n" + months,
         {"StaticText Dezember 2026", "StaticText Planung", "StaticText Abschluss", "StaticText November 2026",
          "StaticText Kickoff"}},
        {"rows laid out from the bottom up",
         "verticalLayoutDirection: ListView.BottomToTop\n"
         "delegate: Text { required property string title; text: title }\n" + months,
         {"StaticText Kickoff", "StaticText Abschluss", "StaticText Planung"}},
    };
    for (const Case& c : cases) {
        // Filling the window gives the list a height to lay out its rows in.
        QQuickWindow* window = show("ListView { anchors.fill: parent\n" + c.view + "\n}");
        EXPECT_EQ(readWhen(window, c.read), c.read) << c.name;
    }
}

// The cases differ in where the field's name comes from and in whether its interface existed
// before the field began to hide its text. The checks after that are the same for all.
TEST_F(AccessibleTreeTest, APasswordFieldIsReadByItsNameAndAsItsBulletsNeverAsTyped) {
    struct Case {
        const char* what;
        QByteArray naming;
        QString name;
        // Read by a screen reader before it hides what is typed.
        bool readBefore;
    };
    const Case cases[] = {
        {"named for screen readers", "readonly property string passwordName: \"Passwort\"", "Passwort", false},
        // A sheet's field names itself by its label and says nothing of passwords.
        {"named by its label only", "property string label: \"Integrations-Token\"", "Integrations-Token", false},
        {"hiding only once it was read", "property string label: \"Integrations-Token\"", "Integrations-Token", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The password character is set here rather than left to the platform's default, because
        // the checks below compare with the bullet U+2022.
        QQuickWindow* window = show(R"(
            TextField {
                objectName: "field"
                echoMode: )" + QByteArray(c.readBefore ? "TextInput.Normal" : "TextInput.Password") + R"(
                passwordCharacter: "•"
                placeholderText: "Passwort eingeben"
                )" + c.naming + R"(
            })");
        auto* field = item(window, "field");
        ASSERT_TRUE(field);
        if (c.readBefore) {
            // Qt keeps one interface per object. Asking now creates it while the field still shows
            // its text, so the later checks run against an interface that was made before the
            // change of mode.
            ASSERT_TRUE(QAccessible::queryAccessibleInterface(field));
            field->setProperty("echoMode", 2);  // TextInput.Password
            processEventsUntil([&] { return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name) == c.name; }, 60000);
        }
        // Typed only after the field hides its input, in all cases. The eight characters of
        // "Geheim42" must then be displayed as eight bullets before anything is read.
        field->setProperty("text", "Geheim42");
        processEventsUntil([&] { return field->property("displayText").toString() == QString(8, QChar(0x2022)); }, 60000);

        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::EditableText);
        // The role stays that of an ordinary text field; it is this state flag that tells a reader
        // the field holds a password.
        EXPECT_TRUE(node->state().passwordEdit);
        EXPECT_EQ(node->text(QAccessible::Name), c.name);
        EXPECT_EQ(node->text(QAccessible::Description), "Passwort eingeben");
        QAccessibleTextInterface* text = node->textInterface();
        ASSERT_TRUE(text);
        const QString bullets(8, QChar(0x2022));
        // The length may be known, the letters not: eight typed characters count as 8 and come
        // back as bullets, through the text interface and as the value alike.
        EXPECT_EQ(text->characterCount(), 8);
        EXPECT_EQ(text->text(0, text->characterCount()), bullets);
        EXPECT_EQ(node->text(QAccessible::Value), bullets);
        // Whatever way a reader asks, no letter of what was typed.
        int start = 0, end = 0;
        // The offsets and boundaries take different ways through the text interface. start and end
        // are there because the calls need them; their values are not checked.
        const QStringList answers{text->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
                                  text->textBeforeOffset(5, QAccessible::CharBoundary, &start, &end),
                                  text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end),
                                  text->text(0, 8), node->text(QAccessible::Value)};
        // Looks for each typed character by itself, so an answer that gives away a single letter
        // among bullets fails too.
        for (const QString& answer : answers)
            for (const QChar ch : QStringLiteral("Geheim42")) EXPECT_FALSE(answer.contains(ch)) << answer.toStdString();
    }
}

// The numbers "2" and "3" have digits and would be read as texts of their own, as in the first
// test. Here they lie inside an element that is itself a named StaticText, so that name stands for
// all of them.
TEST_F(AccessibleTreeTest, NeitherAPlaceholderNorAMarkInsideAnElementReadAsOneIsReadAsContent) {
    QQuickWindow* window = show(R"(
        Column {
            TextField {
                objectName: "aliases"
                width: 200
                placeholderText: "Tom, T. Berger"
                Accessible.name: "Andere Schreibweisen"
            }
            TextArea {
                objectName: "notes"
                width: 200
                placeholderText: "Notizen zum Meeting"
                Accessible.name: "Notizen"
            }
            Rectangle {
                width: 300; height: 40
                Accessible.role: Accessible.StaticText
                Accessible.name: "Aufnahme, Sprecher zuordnen, Zusammenfassung"
                Row {
                    Item { width: 22; height: 22; Text { text: "2" } }
                    Text { text: "Sprecher zuordnen" }
                    Item { width: 22; height: 22; Text { text: "3" } }
                }
            }
        })");
    const QStringList expected{
        "EditableText Andere Schreibweisen",
        "EditableText Notizen",
        "StaticText Aufnahme, Sprecher zuordnen, Zusammenfassung",
    };
    // Succeeds as soon as the tree matches once, which could be before a late item has joined;
    // hence the second reading below, after a wait whose condition is never met.
    EXPECT_EQ(readWhen(window, expected), expected);
    // What is left out must stay out once every item has joined the tree.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(read(window), expected);
    // The placeholder is what the field is for, said after its name, never its value.
    for (const char* name : {"aliases", "notes"}) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item(window, name));
        ASSERT_TRUE(node) << name;
        // Both fields are empty, and a placeholder must not fill that gap: the value is empty and
        // the text interface counts 0 characters, while the description carries the placeholder.
        EXPECT_EQ(node->text(QAccessible::Value), QString()) << name;
        ASSERT_TRUE(node->textInterface()) << name;
        EXPECT_EQ(node->textInterface()->characterCount(), 0) << name;
        EXPECT_EQ(node->text(QAccessible::Description), item(window, name)->property("placeholderText").toString())
            << name;
    }
}

// Accessibility as a screen reader turns it on: active from the start (accessible_tree_test.sh).
int main(int argc, char** argv) {
    // Created before GoogleTest sees the arguments, so Qt takes out its own options first. As a
    // local of main it outlives every window and engine of the tests.
    QGuiApplication app(argc, argv);
    // The bridge turns it on once it has reached the accessibility bus.
    if (!processEventsUntil([] { return QAccessible::isActive(); }, 60000)) {
        fprintf(stderr, "accessibility is off: run under accessible_tree_test.sh\n");
        // Ends with a failure instead of running the tests, which would otherwise compare against
        // a tree that nobody has turned on.
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Tests defined below main run as well, because TEST_F registers each of them during static
    // initialisation.
    return RUN_ALL_TESTS();
}

namespace {

// Which classes Qt asked its factories about, per object: installed last, this one is asked first.
QHash<const QObject*, QStringList>& askedClasses() {
    // Keyed by address. The one test that uses it keeps its windows until it ends, so the items of
    // its two readings cannot share an address.
    static QHash<const QObject*, QStringList> asked;
    return asked;
}

// Only takes notes. Returning null tells Qt that this factory has no interface to offer, so the
// search goes on as if it were not installed.
QAccessibleInterface* noteAsked(const QString& className, QObject* object) {
    askedClasses()[object].append(className);
    return nullptr;
}

// What a screen reader reads of a node itself.
QStringList readNode(QAccessibleInterface* node) {
    // The order matters to the caller, which takes entry 0 as the role and entry 1 as the name.
    // The last entry is the dynamic C++ class of the interface, so two readings are equal only if
    // the same kind of interface answered. The node must not be null.
    const QAccessible::State state = node->state();
    return {QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
            node->text(QAccessible::Name), node->text(QAccessible::Description),
            QStringLiteral("focusable %1 invisible %2 disabled %3 checkable %4")
                .arg(state.focusable).arg(state.invisible).arg(state.disabled).arg(state.checkable),
            QString::number(node->childCount()), QString::fromLatin1(typeid(*node).name())};
}

} // namespace

// An item of a QML type of its own gets Qt Quick's interface at the first class Qt asks about (each
// further class meant a search of the plugin loader), and it reads as the one Qt's own search finds;
// a page of Qt Quick Controls is left to that search, which ends with the page's own interface.
// Last in this file: it takes the factory away for the comparison.
TEST_F(AccessibleTreeTest, QtQuicksInterfaceOfAnItemIsFoundAtTheFirstClassAskedAndReadsAsQtsOwn) {
    QAccessible::installFactory(&noteAsked);
    // Inline components give both items a QML type of their own, so the first class Qt asks about
    // is not a plain Qt Quick class. Badge rests on a Rectangle, Sheet on a Page.
    const QByteArray fixture = R"(
        component Badge: Rectangle {
            width: 40; height: 20
            Accessible.role: Accessible.Button
            Accessible.name: "Aufnahme starten"
            Accessible.description: "Nimmt das Mikrofon auf"
            Text { text: "Start" }
        }
        component Sheet: Page { title: "Einstellungen" }
        Column {
            Badge { objectName: "badge" }
            Sheet { objectName: "sheet"; width: 40; height: 20 }
        })";
    struct Read {
        QStringList badge, sheet;
        QStringList badgeAsked, sheetAsked;
    };
    // Makes a new window on each call. Qt would answer for an item it already knows with the
    // interface it has kept, without asking the factories again, and the second reading would
    // compare an interface with itself.
    const auto readFixture = [&] {
        QQuickWindow* window = show(fixture);
        Read read;
        // Carries pointers into the result, so one loop body fills both halves. An item or
        // interface that is missing leaves its list empty.
        for (const auto& [name, into, asked] : {std::tuple{"badge", &read.badge, &read.badgeAsked},
                                                std::tuple{"sheet", &read.sheet, &read.sheetAsked}}) {
            QQuickItem* found = item(window, name);
            if (!found) continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(found);
            if (node) *into = readNode(node);
            *asked = askedClasses().value(found);
        }
        return read;
    };

    const Read quick = readFixture();
    // A single entry means that the search ended at the item's own QML type. For the page it has
    // to reach the base class QQuickPage, which shows that the page was not answered at the first
    // class.
    EXPECT_EQ(quick.badgeAsked.size(), 1) << quick.badgeAsked.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(quick.sheetAsked.contains(QStringLiteral("QQuickPage"))) << quick.sheetAsked.join(QStringLiteral(", ")).toStdString();

    // noteAsked stays installed, so the second reading is logged in the same way and differs only
    // in the factory that is gone.
    QAccessible::removeFactory(&keltoui::QuickItemInterfaces::factory);
    const Read searched = readFixture();
    EXPECT_GT(searched.badgeAsked.size(), 1) << "Qt's search asks for each class";
    EXPECT_EQ(quick.badge, searched.badge);
    EXPECT_EQ(quick.sheet, searched.sheet);
    // Two empty readings would also be equal, so the badge's role and name are checked against
    // fixed words and the sheet's reading for not being empty. value() gives an empty string for a
    // missing entry instead of asserting.
    EXPECT_EQ(quick.badge.value(0), QStringLiteral("Button"));
    EXPECT_EQ(quick.badge.value(1), QStringLiteral("Aufnahme starten"));
    EXPECT_FALSE(quick.sheet.isEmpty());
    QAccessible::removeFactory(&noteAsked);
}

// A row that opens and closes a group (its `disclosureOpen`) reads as expandable, and as expanded
// or collapsed as it is now; a change is told to the assistive technology as a state change.
TEST_F(AccessibleTreeTest, ADisclosureRowSaysWhetherItIsOpen) {
    // The row changes through "open", and disclosureOpen follows by its binding, so a change
    // reaches the accessible state through a readonly property.
    QQuickWindow* window = show(R"(
        Item {
            objectName: "row"; width: 120; height: 22
            property bool open
            readonly property bool disclosureOpen: open
            Accessible.role: Accessible.Button; Accessible.name: "Erweitert"
        }
    )");
    QQuickItem* row = item(window, "row");
    ASSERT_TRUE(row);
    // Static, like the previous handler below, because the update handler is a plain function
    // pointer: the lambda may not capture anything, but it can use static locals. The list is
    // cleared in case the test is run more than once in a process.
    static QList<QAccessible::State> changes;
    changes.clear();
    static QAccessible::UpdateHandler previous = nullptr;
    previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->type() == QAccessible::StateChanged)
            changes.append(static_cast<QAccessibleStateChangeEvent*>(event)->changedStates());
        // Passes every event on to the handler that was there before, so whoever listened keeps
        // hearing them while the test does.
        if (previous) previous(event);
    });
    // "open" starts as false, so the first pass changes nothing and shows the closed state as it
    // is from the start. The second opens the row and the third closes it.
    for (const bool open : {false, true, false}) {
        SCOPED_TRACE(open);
        const qsizetype told = changes.size();
        row->setProperty("open", open);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), "Erweitert");
        const QAccessible::State state = node->state();
        EXPECT_TRUE(state.expandable);
        EXPECT_EQ(bool(state.expanded), open);
        EXPECT_EQ(bool(state.collapsed), !open);
        if (open) {
            // No events are processed between the change and this check, so the event must have
            // been sent by now. changedStates() marks the flags that changed, not their new
            // values; opening turns expanded on and collapsed off, so both are set.
            ASSERT_EQ(changes.size(), told + 1) << "the opening was not told";
            EXPECT_TRUE(changes.last().expanded && changes.last().collapsed);
        }
    }
    // One event for opening and one for closing; setting false on a row that is already closed
    // adds none.
    EXPECT_EQ(changes.size(), 2);
    QAccessible::installUpdateHandler(previous);
}
