#include "Storage/Database/FillerFilter.h"

#include "Support/Graphemes.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <mutex>
#include <unicode/uchar.h>

namespace storage {

namespace {

using support::Regex;

const QString germanSounds = QStringLiteral("ä+h+m*|ö+h+m*|e+h+m+");
const QString commonSounds = QStringLiteral("h+m+|m+h+m+");
// A lone "um" is a German word; only "um" followed by a comma or an ellipsis is the English sound.
const QString englishSounds = QStringLiteral(R"(u+h+m*|e+r+m+|um(?=[ \t]*[,…]))");

Regex soundPattern(const QStringList& alternatives) {
    const QString pattern = QStringLiteral(R"((?<![\p{L}\p{N}])(?:)") + alternatives.join(u'|') +
                            QStringLiteral(R"()(?![\p{L}\p{N}])[,.…]*[ \t]*)");
    return *Regex::make(pattern, Regex::Option::caseInsensitive);
}

const Regex& germanFiller() {
    static const Regex pattern = soundPattern({germanSounds, commonSounds});
    return pattern;
}

const Regex& englishFiller() {
    static const Regex pattern = soundPattern({englishSounds, commonSounds});
    return pattern;
}

const Regex& anyFiller() {
    static const Regex pattern = soundPattern({germanSounds, commonSounds, englishSounds});
    return pattern;
}

struct TidyRule {
    Regex pattern;
    QString templ;
};

const std::array<TidyRule, 5>& tidyRules() {
    static const std::array<TidyRule, 5> rules{{
        {*Regex::make(QStringLiteral(R"([ \t]+([,.!?;:]))")), QStringLiteral("$1")},
        {*Regex::make(QStringLiteral(R"(,(\s*,)+)")), QStringLiteral(",")},
        {*Regex::make(QStringLiteral(R"(^[\s,.;:]+)")), QString()},
        {*Regex::make(QStringLiteral(R"(([.!?])\s*,)")), QStringLiteral("$1")},
        {*Regex::make(QStringLiteral(R"([ \t]{2,})")), QStringLiteral(" ")},
    }};
    return rules;
}

// The user's words and their pattern change together; the lock is held only to copy or swap them.
struct CustomState {
    std::mutex lock;
    QStringList customList;
    std::optional<Regex> custom;
};

CustomState& customState() {
    static CustomState state;
    return state;
}

// Upper case as Swift's Character.isUppercase sees it: an upper-case code point, or a cluster that
// upper-casing leaves alone and lower-casing changes (a capital with combining marks).
bool isUppercase(const QString& character) {
    if (character.isEmpty()) return false;
    const char32_t first = character.at(0).isHighSurrogate() && character.size() > 1
                               ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                               : character.at(0).unicode();
    const bool single = character.size() == (QChar::requiresSurrogates(first) ? 2 : 1);
    if (single && u_isUUppercase(UChar32(first))) return true;
    return character.toUpper() == character && character.toLower() != character;
}

const Regex& soundsFor(const std::optional<QString>& language) {
    if (!language) return anyFiller();
    const QString code = language->left(2).toLower();
    if (code == u"de") return germanFiller();
    if (code == u"en") return englishFiller();
    return anyFiller();
}

} // namespace

QString FillerFilter::apply(const QString& text, const std::optional<QString>& language) {
    QString result = soundsFor(language).replaceAll(text, QString());
    std::optional<Regex> custom;
    {
        CustomState& state = customState();
        std::lock_guard guard(state.lock);
        custom = state.custom;
    }
    if (custom) result = custom->replaceAll(result, QStringLiteral(" "));
    if (result == text) return text;

    for (const TidyRule& rule : tidyRules())
        result = rule.pattern.replaceAll(result, rule.templ);
    result = support::trimmedSpacesAndTabs(result);

    if (!result.isEmpty() && isUppercase(text.left(support::firstGraphemeLength(text)))) {
        const qsizetype firstLength = support::firstGraphemeLength(result);
        result = result.left(firstLength).toUpper() + result.sliced(firstLength);
    }
    return result;
}

QStringList FillerFilter::customWords() {
    CustomState& state = customState();
    std::lock_guard guard(state.lock);
    return state.customList;
}

void FillerFilter::setCustomWords(const QStringList& words) {
    QStringList normalised;
    QStringList escaped;
    for (const QString& word : words) {
        const QString trimmed = support::trimmedSpacesAndTabs(word);
        if (trimmed.isEmpty()) continue;
        normalised.append(trimmed);
        escaped.append(Regex::escapedPattern(trimmed));
    }
    std::optional<Regex> pattern;
    if (!normalised.isEmpty()) {
        pattern =
            Regex::make(QStringLiteral(R"((?:[ \t]*,)?[ \t]*(?<![\p{L}\p{N}])(?:)") + escaped.join(u'|') +
                            QStringLiteral(R"()(?![\p{L}\p{N}])[ \t]*[,…]*[ \t]*)"),
                        Regex::Option::caseInsensitive);
    }
    CustomState& state = customState();
    std::lock_guard guard(state.lock);
    state.customList = std::move(normalised);
    state.custom = std::move(pattern);
}

const QHash<QString, QStringList>& FillerFilter::sounds() {
    static const QHash<QString, QStringList> table{
        {QStringLiteral("de"), {"äh", "ähm", "öh", "öhm", "hm", "mhm"}},
        {QStringLiteral("en"), {"uh", "um", "er", "erm", "hm", "mhm"}},
    };
    return table;
}

QList<FillerFilter::Candidate> FillerFilter::candidates(const QStringList& texts, int minimum, int limit) {
    static const QSet<QString> meaningful{
        "quasi", "halt", "also", "ja",    "nein",  "so",    "genau", "okay", "ok",       "gut",
        "na",    "naja", "eben", "mal",   "doch",  "yeah",  "yes",   "yep",  "no",       "like",
        "well",  "right", "sure", "fine", "and",   "but",   "now",   "oh",   "actually", "basically"};
    static const Regex pattern =
        *Regex::make(QStringLiteral(R"((?:(?<=^)|(?<=[,.?!…]\s))(\p{L}{2,9})(?=\s*,))"));

    QHash<QString, int> counts;
    QStringList order;
    for (const QString& text : texts) {
        for (const Regex::Match& match : pattern.allMatches(text)) {
            const QString word = match.captured(1).toLower();
            if (!counts.contains(word)) order.append(word);
            ++counts[word];
        }
    }
    QSet<QString> own;
    for (const QString& word : customWords()) own.insert(word.toLower());

    QList<Candidate> kept;
    for (const QString& word : order) {
        const int count = counts.value(word);
        if (count < minimum || own.contains(word) || meaningful.contains(word)) continue;
        const QString probe = word + u',';
        if (apply(probe) != probe) continue;
        kept.append({word, count});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
    if (kept.size() > std::max(limit, 0)) kept.resize(std::max(limit, 0));
    return kept;
}

} // namespace storage
