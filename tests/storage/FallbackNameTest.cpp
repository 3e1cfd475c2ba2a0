#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

using storage::AppDatabase;

namespace {

struct FallbackCase {
    const char* trackKind;
    const char* label;
    const char* expected;
};

class FallbackNameTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackNameTest, namesTheSpeakerByTrackAndLabel) {
    const FallbackCase& c = GetParam();
    const QString name =
        AppDatabase::fallbackName(QString::fromUtf8(c.trackKind), QString::fromUtf8(c.label), false);
    EXPECT_EQ(name, QString::fromUtf8(c.expected));
    // Without a translation the localized name is the German one.
    EXPECT_EQ(AppDatabase::fallbackName(QString::fromUtf8(c.trackKind), QString::fromUtf8(c.label), true),
              name);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, FallbackNameTest,
    ::testing::Values(FallbackCase{"mic", "", "Ich"},           //
                      FallbackCase{"system", "", "Gegenseite"}, //
                      FallbackCase{"system", "1", "Sprecher A"}, FallbackCase{"mic", "2", "Im Raum B"},
                      FallbackCase{"system", "26", "Sprecher Z"}, FallbackCase{"system", "27", "Sprecher 27"},
                      FallbackCase{"system", "+3", "Sprecher C"}, FallbackCase{"system", "03", "Sprecher C"},
                      FallbackCase{"system", "-1", "Sprecher -1"}, FallbackCase{"mic", "0", "Im Raum 0"},
                      FallbackCase{"mic", "abc", "Im Raum abc"}, FallbackCase{"system", "+", "Sprecher +"},
                      FallbackCase{"system", " 3", "Sprecher  3"},
                      FallbackCase{"system", "3 ", "Sprecher 3 "},
                      // Too large for any integer type: still no letter.
                      FallbackCase{"system", "99999999999999999999999", "Sprecher 99999999999999999999999"},
                      // Only ASCII digits make a number.
                      FallbackCase{"system", "\u0663", "Sprecher \u0663"},
                      // Only the exact text "mic" is the microphone.
                      FallbackCase{"Mic", "", "Gegenseite"}, FallbackCase{"", "1", "Sprecher A"}));

// Answers the storage texts in English, so the lookups' keys and placeholders are checked.
class EnglishStorage : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QLatin1String(context) != QLatin1String("storage")) return {};
        const QString text = QString::fromUtf8(source);
        if (text == QStringLiteral("Ich")) return QStringLiteral("Me");
        if (text == QStringLiteral("Gegenseite")) return QStringLiteral("Other side");
        if (text == QStringLiteral("Im Raum %1")) return QStringLiteral("%1 in the room");
        if (text == QStringLiteral("Sprecher %1")) return QStringLiteral("Speaker %1");
        return {};
    }
    bool isEmpty() const override { return false; }
};

TEST(FallbackNameLocalization, looksUpTheGermanTextWithTheMarkAsArgument) {
    EnglishStorage english;
    QCoreApplication::installTranslator(&english);
    const auto name = [](const char* track, const char* label, bool localized) {
        return AppDatabase::fallbackName(QString::fromUtf8(track), QString::fromUtf8(label), localized);
    };
    EXPECT_EQ(name("mic", "", true), QStringLiteral("Me"));
    EXPECT_EQ(name("system", "", true), QStringLiteral("Other side"));
    EXPECT_EQ(name("mic", "2", true), QStringLiteral("B in the room"));
    EXPECT_EQ(name("system", "27", true), QStringLiteral("Speaker 27"));
    // A label that looks like a placeholder is filled in once, not expanded again.
    EXPECT_EQ(name("system", "%1", true), QStringLiteral("Speaker %1"));
    // The stable form ignores translations.
    EXPECT_EQ(name("mic", "2", false), QStringLiteral("Im Raum B"));
    QCoreApplication::removeTranslator(&english);
}

} // namespace
