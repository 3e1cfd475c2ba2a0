// The section "Kalender" as the settings window loads it, over a real lookup: what the Microsoft
// 365 row offers in each state, and that its buttons drive the connection.
#include "KeltoUI/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SectionFixture.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

namespace {

class CalendarSectionTest : public ::testing::Test {
protected:
    void load(calendarviews::SectionFixture& fixture) {
        fixture.lookup->setEnabled(true);
        keltoui::setUpEngine(*view.engine());
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/CalendarSection.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(640, 600);
        view.show();
        testsupport::processEventsUntil([] { return false; }, 50);
    }
    QQuickItem* item(const char* name) { return view.rootObject()->findChild<QQuickItem*>(name); }
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // The Microsoft row's offers, in a fixed order, by what is visible.
    QStringList offers() {
        QStringList visible;
        for (const char* name : {"microsoftUnavailable", "microsoftAccount", "microsoftDisconnect", "microsoftCancel",
                                 "microsoftConnect", "microsoftConsentHelp", "copyConsent", "microsoftProblem"})
            if (shown(name))
                visible << QString::fromLatin1(name);
        return visible;
    }
    void click(const char* name) {
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
    }

    QQuickView view;
};

TEST_F(CalendarSectionTest, TheMicrosoftRowFollowsTheConnection) {
    calendarviews::SectionFixture fixture(false);
    load(fixture);
    app::MicrosoftCalendar& microsoft = *fixture.lookup->microsoft();
    EXPECT_EQ(offers(), QStringList{"microsoftConnect"});

    click("microsoftConnect");
    EXPECT_EQ(fixture.opened.size(), 1);
    EXPECT_EQ(offers(), QStringList{"microsoftCancel"});
    click("microsoftCancel");
    EXPECT_FALSE(microsoft.isConnecting());
    EXPECT_EQ(offers(), QStringList{"microsoftConnect"});
}

TEST_F(CalendarSectionTest, ConnectedWithAProblemKeepsTheAccountAndShowsTheProblemBelow) {
    calendarviews::SectionFixture fixture(true);
    load(fixture);
    EXPECT_EQ(offers(), (QStringList{"microsoftAccount", "microsoftDisconnect"}));
    EXPECT_EQ(item("microsoftAccount")->property("text").toString(), "ana@contoso.example");

    fixture.graphAnswer = R"({"error": {"code": "ErrorAccessDenied", "message": "Zugriff verweigert"}})";
    fixture.readMicrosoft();
    EXPECT_EQ(offers(), (QStringList{"microsoftAccount", "microsoftDisconnect", "microsoftProblem"}));

    fixture.graphAnswer = R"({"error": {"code": "x", "message": "AADSTS65001: admin consent needed"}})";
    fixture.readMicrosoft();
    EXPECT_EQ(offers(), (QStringList{"microsoftAccount", "microsoftDisconnect", "microsoftConsentHelp", "copyConsent"}));

    click("microsoftDisconnect");
    EXPECT_FALSE(fixture.items->items.contains(QStringLiteral("microsoft.graph")));
    EXPECT_EQ(offers(), QStringList{"microsoftConnect"});
}

TEST_F(CalendarSectionTest, ABuildWithoutARegistrationOffersNothing) {
    calendarviews::SectionFixture fixture(true, calendarsources::graph::Config::placeholderClientID);
    load(fixture);
    EXPECT_EQ(offers(), QStringList{"microsoftUnavailable"});
}

TEST_F(CalendarSectionTest, HowToAddAnAccountOpensOnAClickAndLeadsToTheDesktopsAccounts) {
    for (const bool installed : {true, false}) {
        calendarviews::SectionFixture fixture(false, QStringLiteral("6731de76-14a6-49ae-97bc-6eba6914391e"), installed);
        load(fixture);
        ASSERT_TRUE(shown("accountHelp"));
        EXPECT_FALSE(shown("accountSteps"));
        QQuickItem* heading = item("accountHelp");
        QTest::mouseClick(&view, Qt::LeftButton, {}, heading->mapToScene(QPointF(20, heading->height() / 2)).toPoint());
        ASSERT_TRUE(shown("accountSteps"));
        EXPECT_EQ(shown("openAccountSettings"), installed);
        if (installed) {
            click("openAccountSettings");
            EXPECT_EQ(fixture.accountSettingsOpened, 1);
        }
        QTest::mouseClick(&view, Qt::LeftButton, {}, heading->mapToScene(QPointF(20, heading->height() / 2)).toPoint());
        EXPECT_FALSE(shown("accountSteps"));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen also when CTest lists the tests (its listing run has no environment of ours).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
