#include "Storage/Database/FillerFilter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using storage::FillerFilter;

namespace {

// Every test leaves the process-wide words as it found them: none.
class FillerFilterTest : public ::testing::Test {
protected:
    void SetUp() override { FillerFilter::setCustomWords({}); }
    void TearDown() override { FillerFilter::setCustomWords({}); }
};

const std::optional<QString> noLanguage;

struct FilterCase {
    QString text;
    std::optional<QString> language;
    QString expected;
};

void expectFiltered(const FilterCase& c) {
    EXPECT_EQ(FillerFilter::apply(c.text, c.language), c.expected)
        << "text \"" << c.text.toStdString() << "\", language " << c.language.value_or("none").toStdString();
}

} // namespace

TEST_F(FillerFilterTest, RemovesTheSoundsOfTheLanguage) {
    const FilterCase cases[] = {
        {QStringLiteral("Äh, wir fangen an."), QStringLiteral("de"), QStringLiteral("Wir fangen an.")},
        {QStringLiteral("Then, um, we start"), QStringLiteral("en-US"), QStringLiteral("Then, we start")},
        {QStringLiteral("I put um the box"), QStringLiteral("en-US"), QStringLiteral("I put um the box")},
        {QStringLiteral("Wir sehen uns um acht"), QStringLiteral("de"),
         QStringLiteral("Wir sehen uns um acht")},
        {QStringLiteral("Wir sehen uns um acht"), noLanguage, QStringLiteral("Wir sehen uns um acht")},
        {QStringLiteral("Da hat er ähm gesagt"), noLanguage, QStringLiteral("Da hat er gesagt")},
        {QStringLiteral("Da hat er ähm gesagt"), QStringLiteral("de"), QStringLiteral("Da hat er gesagt")},
        {QStringLiteral("Da hat er ähm gesagt"), QStringLiteral("en"),
         QStringLiteral("Da hat er ähm gesagt")},
        {QStringLiteral("Ohmmeter"), noLanguage, QStringLiteral("Ohmmeter")},
        {QStringLiteral("Kähme"), noLanguage, QStringLiteral("Kähme")},
        {QStringLiteral("Hmm."), noLanguage, QString()},
        // The language is chosen by its first two letters in any case; others get every sound.
        {QStringLiteral("Da hat er ähm gesagt"), QStringLiteral("EN-gb"),
         QStringLiteral("Da hat er ähm gesagt")},
        {QStringLiteral("Then, um, we start"), QStringLiteral("DE"), QStringLiteral("Then, um, we start")},
        {QStringLiteral("Then, um, we start"), QStringLiteral("fr"), QStringLiteral("Then, we start")},
        {QStringLiteral("Then, um, we start"), QString(), QStringLiteral("Then, we start")},
        // Repeated letters, every form of each sound, and a lone "eh" or "er" that stays.
        {QStringLiteral("äähmm öh öhm ehm hmm mhm eh er wir"), QStringLiteral("de"),
         QStringLiteral("eh er wir")},
        {QStringLiteral("uh uhm erm hm mhm eh er we"), QStringLiteral("en"), QStringLiteral("eh er we")},
        {QStringLiteral("So … ÄHM… gut"), QStringLiteral("de"), QStringLiteral("So … gut")},
    };
    for (const FilterCase& c : cases)
        expectFiltered(c);
}

TEST_F(FillerFilterTest, TidiesOnlyWhatItChanged) {
    const FilterCase cases[] = {
        // No match: returned exactly, blanks included.
        {QStringLiteral("  Das  ist   gut  "), noLanguage, QStringLiteral("  Das  ist   gut  ")},
        {QStringLiteral(" , Text ,, mehr"), noLanguage, QStringLiteral(" , Text ,, mehr")},
        // A match: trimmed, runs of blanks reduced, leading punctuation and stray commas gone.
        {QStringLiteral("  Das  äh ist \t gut  "), noLanguage, QStringLiteral("Das ist gut")},
        {QStringLiteral("Also äh , gut"), noLanguage, QStringLiteral("Also, gut")},
        {QStringLiteral("Ja, ähm, , gut"), noLanguage, QStringLiteral("Ja, gut")},
        {QStringLiteral("Gut. Äh, weiter!"), noLanguage, QStringLiteral("Gut. weiter!")},
        {QStringLiteral("Gut! hm, , na"), noLanguage, QStringLiteral("Gut! na")},
        {QStringLiteral("ja, ähm, gut"), noLanguage, QStringLiteral("ja, gut")},
        // Line breaks go only at the very start; trimming at the ends takes blanks only.
        {QStringLiteral("äh\n, Text\nähm \n"), noLanguage, QStringLiteral("Text\n\n")},
        // The capital comes back as the upper case of the whole first character.
        {QStringLiteral("Äh, über alles"), QStringLiteral("de"), QStringLiteral("Über alles")},
        {QStringLiteral("Äh, e\u0301tait"), QStringLiteral("de"), QStringLiteral("E\u0301tait")},
        {QStringLiteral("Ähm ßo"), QStringLiteral("de"), QStringLiteral("SSo")},
    };
    for (const FilterCase& c : cases)
        expectFiltered(c);
}

TEST_F(FillerFilterTest, RemovesTheUsersWordsWithTheirCommas) {
    FillerFilter::setCustomWords({QStringLiteral("sozusagen")});
    const FilterCase cases[] = {
        {QStringLiteral("Das ist, sozusagen, gut"), noLanguage, QStringLiteral("Das ist gut")},
        {QStringLiteral("Sozusagen machen wir das."), QStringLiteral("en"),
         QStringLiteral("Machen wir das.")},
        {QStringLiteral("Das ist SOZUSAGEN… gut"), QStringLiteral("de"), QStringLiteral("Das ist gut")},
        {QStringLiteral("Sozusagensache bleibt"), noLanguage, QStringLiteral("Sozusagensache bleibt")},
        {QStringLiteral("Das ist, äh, sozusagen gut"), noLanguage, QStringLiteral("Das ist gut")},
    };
    for (const FilterCase& c : cases)
        expectFiltered(c);
}

TEST_F(FillerFilterTest, TreatsTheUsersWordsLiterally) {
    FillerFilter::setCustomWords({QStringLiteral("z.B."), QStringLiteral("(so)"), QStringLiteral("a|b")});
    const FilterCase cases[] = {
        {QStringLiteral("Das ist z.B. gut"), noLanguage, QStringLiteral("Das ist gut")},
        {QStringLiteral("Das ist zxBx gut"), noLanguage, QStringLiteral("Das ist zxBx gut")},
        {QStringLiteral("Das ist (so) gut"), noLanguage, QStringLiteral("Das ist gut")},
        {QStringLiteral("Das ist so gut"), noLanguage, QStringLiteral("Das ist so gut")},
        {QStringLiteral("Das a b gut"), noLanguage, QStringLiteral("Das a b gut")},
    };
    for (const FilterCase& c : cases)
        expectFiltered(c);
}

TEST_F(FillerFilterTest, NormalisesTheUsersWords) {
    FillerFilter::setCustomWords({QStringLiteral(" sozusagen\t"), QString(), QStringLiteral("halt"),
                                  QStringLiteral(" \t "), QStringLiteral("halt"),
                                  QStringLiteral("quasi so")});
    EXPECT_EQ(FillerFilter::customWords(), (QStringList{QStringLiteral("sozusagen"), QStringLiteral("halt"),
                                                        QStringLiteral("halt"), QStringLiteral("quasi so")}));
    EXPECT_EQ(FillerFilter::apply(QStringLiteral("Das ist quasi so gut")), QStringLiteral("Das ist gut"));

    for (const QStringList& blank :
         {QStringList{QStringLiteral(" "), QStringLiteral("\t"), QString()}, QStringList{}}) {
        FillerFilter::setCustomWords(blank);
        EXPECT_TRUE(FillerFilter::customWords().isEmpty());
        EXPECT_EQ(FillerFilter::apply(QStringLiteral("Das ist, sozusagen, gut")),
                  QStringLiteral("Das ist, sozusagen, gut"));
    }
}

TEST_F(FillerFilterTest, SettingWordsWhileFilteringGivesTheOldOrTheNewResult) {
    const QString text = QStringLiteral("Das ist, sozusagen, ähm gut");
    const QString withWord = QStringLiteral("Das ist gut");
    const QString withoutWord = QStringLiteral("Das ist, sozusagen, gut");
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString result = FillerFilter::apply(text);
                if (result != withWord && result != withoutWord) ++wrong;
            }
        });
    }
    for (int i = 0; i < 100; ++i)
        FillerFilter::setCustomWords(i % 2 ? QStringList{} : QStringList{QStringLiteral("sozusagen")});
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}
