// The section "Kalender" as the settings window loads it, over a real lookup: what the Microsoft
// 365 row offers in each state, and that its buttons drive the connection.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SectionFixture.h"
#include "TestSupport.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

// A statically linked QML module is registered only if its plugin class is referenced; without
// these lines the section's imports would not resolve.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

namespace {

class CalendarSectionTest : public ::testing::Test {
protected:
    // Shows the section in the test's window. The fixture is a local of the test body and is
    // destroyed before view, a member of the test class, so the hook unloads the QML while the
    // lookup still exists.
    void load(calendarviews::SectionFixture& fixture) {
        // The section goes before the lookup it shows.
        fixture.beforeEnd = [this] { view.setSource(QUrl()); };
        // Switched on before loading, because the section hides its sources while the lookup is
        // off.
        fixture.lookup->setEnabled(true);
        keltoui::setUpEngine(*view.engine());
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/CalendarSection.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(640, 600);
        view.show();
        // Clicks find their items only once the window is on screen: a busy machine takes longer.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        testsupport::processEventsUntil([] { return false; }, 50);
    }
    // Finds an item by its objectName through the object tree. It needs a loaded section and
    // returns null for an unknown name.
    QQuickItem* item(const char* name) { return view.rootObject()->findChild<QQuickItem*>(name); }
    // isVisible() is false as soon as any ancestor is hidden, so this tells what is really on
    // show. An item that does not exist counts as not shown.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // The Microsoft row's offers, in a fixed order, by what is visible.
    QStringList offers() {
        // Tests compare the whole list, so an offer that appears beside the expected ones fails
        // them as well.
        QStringList visible;
        for (const char* name : {"microsoftUnavailable", "microsoftAccount", "microsoftDisconnect", "microsoftCancel",
                                 "microsoftConnect", "microsoftConsentHelp", "copyConsent", "microsoftProblem"})
            if (shown(name))
                visible << QString::fromLatin1(name);
        return visible;
    }
    // Emits the button's signal directly, without the mouse. Position and the enabled state play
    // no part, which is why the link test checks enabled before it clicks. The handlers run before
    // this returns, so results can be checked on the next line.
    void click(const char* name) {
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
    }

    // A switch flips by its track, on its trailing edge.
    void flip(const char* name) {
        // Uses a real mouse click, 12 px in from the right edge at half height: on a control 600
        // px wide that is x = 588. mapToScene turns the point into window coordinates.
        QQuickItem* control = item(name);
        ASSERT_NE(control, nullptr) << name;
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          control->mapToScene(QPointF(control->width() - 12, control->height() / 2)).toPoint());
    }
    void type(const char* name, const QString& text) {
        QQuickItem* field = item(name);
        ASSERT_NE(field, nullptr) << name;
        QTest::mouseClick(&view, Qt::LeftButton, {}, field->mapToScene(QPointF(20, field->height() / 2)).toPoint());
        // The keys go where the click put the focus: into the field's own input.
        ASSERT_TRUE(testsupport::processEventsUntil([&] {
            QQuickItem* focus = view.activeFocusItem();
            return focus && (focus == field || field->isAncestorOf(focus));
        })) << name;
        // Selecting all and deleting first makes a second call replace the earlier text instead of
        // adding to it.
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Backspace);
        // Keys are sent as Latin-1 characters, so the text must stay within that set.
        for (QChar ch : text)
            QTest::keyClick(&view, ch.toLatin1());
    }
    // The link rows, by the visual tree (a Repeater's rows have no object parent).
    QList<QQuickItem*> linkRows() {
        // Walks the visual tree breadth first and takes for a row whatever visible item has both a
        // link and a problem property. Siblings keep their order, so at(1) is the second link.
        QList<QQuickItem*> rows;
        QList<QQuickItem*> pending{view.rootObject()};
        while (!pending.isEmpty()) {
            QQuickItem* candidate = pending.takeFirst();
            if (candidate->property("link").isValid() && candidate->property("problem").isValid() && candidate->isVisible())
                rows.append(candidate);
            pending += candidate->childItems();
        }
        return rows;
    }
    // The condition never holds, so this runs events for the full time and lets bindings and
    // changes of visibility catch up.
    void settle() { testsupport::processEventsUntil([] { return false; }, 50); }

    // One window serves the whole test, also when a loop loads the section several times, each
    // time with a new fixture.
    QQuickView view;
};

TEST_F(CalendarSectionTest, TheMainSwitchShowsAndHidesTheSources) {
    calendarviews::SectionFixture fixture(false);
    load(fixture);
    ASSERT_TRUE(shown("calendarSwitch"));
    EXPECT_TRUE(item("calendarSwitch")->property("checked").toBool());
    EXPECT_TRUE(shown("newLinkField"));
    EXPECT_TRUE(shown("windowTitleSwitch"));

    flip("calendarSwitch");
    settle();
    // Checks both ends: the switch must reach the lookup, and the lookup's new state must come
    // back to the switch.
    EXPECT_FALSE(fixture.lookup->isEnabled());
    EXPECT_FALSE(item("calendarSwitch")->property("checked").toBool());
    for (const char* hidden : {"newLinkField", "windowTitleSwitch", "desktopCalendars", "accountHelp"})
        EXPECT_FALSE(shown(hidden)) << hidden;

    flip("calendarSwitch");
    settle();
    EXPECT_TRUE(fixture.lookup->isEnabled());
    EXPECT_TRUE(shown("newLinkField"));
    EXPECT_TRUE(shown("windowTitleSwitch"));
}

TEST_F(CalendarSectionTest, LinksAreAddedCheckedAndRemoved) {
    calendarviews::SectionFixture fixture(false);
    load(fixture);
    // With an empty field there is nothing to add, so the button starts out disabled.
    EXPECT_FALSE(item("addLinkButton")->property("enabled").toBool());
    EXPECT_FALSE(shown("invalidLink"));

    // Each step waits for what it shows rather than a fixed time: a busy machine is slower.
    type("newLinkField", u"ftp://example.org/team.ics"_qs);
    // The button follows the text through a binding, so its state is awaited before the click.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return item("addLinkButton")->property("enabled").toBool(); }));
    click("addLinkButton");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return shown("invalidLink"); }));
    EXPECT_EQ(item("invalidLink")->property("text").toString(), u"Das ist kein https- oder webcal-Link."_qs);
    EXPECT_TRUE(fixture.lookup->links()->urlTexts().isEmpty());
    EXPECT_TRUE(linkRows().isEmpty());

    // A webcal link is kept as https; the field empties and the note goes.
    type("newLinkField", u"webcal://calendar.example.org/team.ics"_qs);
    // The Return key is the second way to add a link, beside the button used above.
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !fixture.lookup->links()->urlTexts().isEmpty(); }));
    settle();
    EXPECT_FALSE(shown("invalidLink"));
    EXPECT_EQ(fixture.lookup->links()->urlTexts(), QStringList{u"https://calendar.example.org/team.ics"_qs});
    // newLink holds the typed text; it must be empty again so that the next link starts clean.
    EXPECT_EQ(view.rootObject()->property("newLink").toString(), QString());
    ASSERT_EQ(linkRows().size(), 1);
    QQuickItem* row = linkRows().first();
    EXPECT_EQ(row->findChild<QQuickItem*>("linkHost")->property("text").toString(), u"calendar.example.org/team.ics"_qs);
    // Every feed fails in this fixture: the row says why in words, without the link.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return row->findChild<QQuickItem*>("linkProblem")->isVisible(); }));
    // The row's property and the label's text are checked separately: the first can be right while
    // the label stays hidden or has no height.
    EXPECT_EQ(row->property("problem").toString(), u"Den Server dieses Links gibt es nicht."_qs);
    QQuickItem* why = row->findChild<QQuickItem*>("linkProblemText");
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->isVisible());
    EXPECT_EQ(why->property("text").toString(), u"Den Server dieses Links gibt es nicht."_qs);
    EXPECT_GT(why->height(), 0);
    EXPECT_GE(why->mapToItem(row, {0, 0}).y(), row->findChild<QQuickItem*>("linkHost")->height())
        << "below the link, not over it";

    // A second link of the same server reads differently; its secret query is not shown.
    type("newLinkField", u"webcal://calendar.example.org/privat.ics?token=geheim"_qs);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return linkRows().size() == 2; }));
    // The path tells the two links of one host apart, while the query with its token is left out.
    EXPECT_EQ(linkRows().at(1)->findChild<QQuickItem*>("linkHost")->property("text").toString(),
              u"calendar.example.org/privat.ics"_qs);
    EXPECT_EQ(linkRows().at(1)->findChild<QQuickItem*>("removeLink")->property("text").toString(), u"Entfernen"_qs);
    QMetaObject::invokeMethod(linkRows().at(1)->findChild<QQuickItem*>("removeLink"), "clicked");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return linkRows().size() == 1; }));
    // Removing a link can rebuild the rows, so the remaining one is looked up again rather than
    // reached through the old pointer.
    row = linkRows().first();

    QQuickItem* remove = row->findChild<QQuickItem*>("removeLink");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->property("text").toString(), u"Entfernen"_qs);
    QMetaObject::invokeMethod(remove, "clicked");
    // The link leaves the list first and its row follows, hence two separate waits.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return fixture.lookup->links()->urlTexts().isEmpty(); }));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return linkRows().isEmpty(); }));
}

TEST_F(CalendarSectionTest, TheWindowTitleSwitchAndTheWaylandNote) {
    for (const bool readable : {true, false}) {
        calendarviews::SectionFixture fixture(false);
        // Set before the section loads, so that it sees the right session from the start.
        fixture.windowsReadable = readable;
        load(fixture);
        ASSERT_TRUE(shown("windowTitleSwitch"));
        EXPECT_FALSE(fixture.lookup->readsWindowTitles());
        EXPECT_FALSE(shown("waylandNote"));

        flip("windowTitleSwitch");
        settle();
        EXPECT_TRUE(fixture.lookup->readsWindowTitles());
        EXPECT_TRUE(item("windowTitleSwitch")->property("checked").toBool());
        // Only where the session hides other programs' titles does the note say so.
        EXPECT_EQ(shown("waylandNote"), !readable) << readable;
        if (!readable) {
            EXPECT_EQ(item("waylandNote")->property("text").toString(),
                      u"In einer Wayland-Sitzung zeigt der Desktop keine Fenstertitel anderer Programme."_qs);
        }

        flip("windowTitleSwitch");
        settle();
        EXPECT_FALSE(fixture.lookup->readsWindowTitles());
        EXPECT_FALSE(shown("waylandNote"));
    }
}

TEST_F(CalendarSectionTest, TheMicrosoftRowFollowsTheConnection) {
    calendarviews::SectionFixture fixture(false);
    load(fixture);
    app::MicrosoftCalendar& microsoft = *fixture.lookup->microsoft();
    EXPECT_EQ(offers(), QStringList{"microsoftConnect"});

    click("microsoftConnect");
    // The fixture records the page instead of opening a browser, so the attempt stays pending and
    // Cancel is the only offer.
    EXPECT_EQ(fixture.opened.size(), 1);
    EXPECT_EQ(offers(), QStringList{"microsoftCancel"});
    click("microsoftCancel");
    EXPECT_FALSE(microsoft.isConnecting());
    EXPECT_EQ(offers(), QStringList{"microsoftConnect"});
}

TEST_F(CalendarSectionTest, ConnectedWithAProblemKeepsTheAccountAndShowsTheProblemBelow) {
    // With true the fixture starts with a stored Microsoft sign-in, so the account shows without
    // any sign-in step.
    calendarviews::SectionFixture fixture(true);
    load(fixture);
    EXPECT_EQ(offers(), (QStringList{"microsoftAccount", "microsoftDisconnect"}));
    EXPECT_EQ(item("microsoftAccount")->property("text").toString(), "ana@contoso.example");

    // Sets what the next read gets as its answer; the row changes only once readMicrosoft() has
    // run.
    fixture.graphAnswer = R"({"error": {"code": "ErrorAccessDenied", "message": "Zugriff verweigert"}})";
    fixture.readMicrosoft();
    EXPECT_EQ(offers(), (QStringList{"microsoftAccount", "microsoftDisconnect", "microsoftProblem"}));

    // The code says nothing here, so the missing consent is recognised by AADSTS65001 in the
    // message. The consent help then takes the place of the general problem line.
    fixture.graphAnswer = R"({"error": {"code": "x", "message": "AADSTS65001: admin consent needed"}})";
    fixture.readMicrosoft();
    EXPECT_EQ(offers(), (QStringList{"microsoftAccount", "microsoftDisconnect", "microsoftConsentHelp", "copyConsent"}));

    click("microsoftDisconnect");
    // Disconnecting also removes the stored sign-in, not just the row's account.
    EXPECT_FALSE(fixture.items->items.contains(QStringLiteral("microsoft.graph")));
    EXPECT_EQ(offers(), QStringList{"microsoftConnect"});
}

TEST_F(CalendarSectionTest, ABuildWithoutARegistrationOffersNothing) {
    // A sign-in is stored here too, yet the placeholder ID wins: neither the account nor a connect
    // button is offered.
    calendarviews::SectionFixture fixture(true, calendarsources::graph::Config::placeholderClientID);
    load(fixture);
    EXPECT_EQ(offers(), QStringList{"microsoftUnavailable"});
}

TEST_F(CalendarSectionTest, HowToAddAnAccountOpensOnAClickAndLeadsToTheDesktopsAccounts) {
    for (const bool installed : {true, false}) {
        // The client ID is given only to reach the last argument, which says whether the desktop's
        // account settings are installed.
        calendarviews::SectionFixture fixture(false, QStringLiteral("6731de76-14a6-49ae-97bc-6eba6914391e"), installed);
        load(fixture);
        ASSERT_TRUE(shown("accountHelp"));
        EXPECT_FALSE(shown("accountSteps"));
        QQuickItem* heading = item("accountHelp");
        QTest::mouseClick(&view, Qt::LeftButton, {}, heading->mapToScene(QPointF(20, heading->height() / 2)).toPoint());
        ASSERT_TRUE(shown("accountSteps"));
        // The steps appear either way; only the button that leads to the settings depends on their
        // being installed.
        EXPECT_EQ(shown("openAccountSettings"), installed);
        if (installed) {
            click("openAccountSettings");
            EXPECT_EQ(fixture.accountSettingsOpened, 1);
        }
        // The same heading closes the steps again on a second click.
        QTest::mouseClick(&view, Qt::LeftButton, {}, heading->mapToScene(QPointF(20, heading->height() / 2)).toPoint());
        EXPECT_FALSE(shown("accountSteps"));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Stops with a failing exit code before any window or test exists.
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Offscreen also when CTest lists the tests (its listing run has no environment of ours).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object the window code is built for: QtTest's mouse events ask for it.
    QApplication application(argc, argv);
    // Comes after the application object and before any test creates a view.
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    // The tests run while application is still alive on this stack frame, as the windows they open
    // require.
    return RUN_ALL_TESTS();
}
