#include "App/Sources/MeetingPage/ShareMenu.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

storage::MeetingDocument withParticipants(const QList<std::pair<QString, bool>>& people) {
    storage::MeetingDocument d;
    for (const auto& [name, self] : people) {
        storage::Contact c;
        c.id = QUuid::createUuid();
        c.name = name;
        c.isSelf = self;
        d.participants << c;
    }
    return d;
}

TEST(ShareMenu, TheMailIsSignedByTheOwnParticipant) {
    const auto d = withParticipants({{"Max Muster", false}, {"Eva Maria Berg", true}});
    EXPECT_EQ(app::ShareMenu::sender(d, false), QStringLiteral("Eva"));
    EXPECT_EQ(app::ShareMenu::sender(d, true), QStringLiteral("Eva Maria Berg"));
    EXPECT_EQ(app::ShareMenu::sender(withParticipants({{"Max Muster", false}}), false), std::nullopt);
}

TEST(ShareMenu, WithoutADocumentNothingHappens) {
    app::ShareMenu menu;
    EXPECT_FALSE(menu.enabled());
    EXPECT_EQ(menu.followUpMailURL(), QString());
    EXPECT_FALSE(menu.exportMarkdown(QUrl::fromLocalFile(QStringLiteral("/nonexistent/x.md"))));
    EXPECT_EQ(menu.error(), QString());
}

} // namespace
