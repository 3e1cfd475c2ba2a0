#include "Storage/Database/FillerFilter.h"

#include "Support/CaseFolding.h"
#include "Support/Graphemes.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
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

// What the sound check needs to know of a Latin-1 unit: not a letter or number (a word boundary),
// another letter or number, or one of the letters the sounds are spelled with (either case).
enum LatinClass : unsigned char { boundary, otherLetter, soundE, soundH, soundM, soundR, soundU, soundAe, soundOe };

constexpr std::array<unsigned char, 256> latinClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int unit = 0; unit < 256; ++unit) {
        const bool ascii = (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
        // Letters and numbers (Unicode categories L and N) above ASCII: ª ² ³ µ ¹ º ¼ ½ ¾ À-Ö Ø-ö ø-ÿ.
        const bool latin = unit == 0xAA || unit == 0xB2 || unit == 0xB3 || unit == 0xB5 || unit == 0xB9 ||
                           unit == 0xBA || (unit >= 0xBC && unit <= 0xBE) ||
                           (unit >= 0xC0 && unit != 0xD7 && unit != 0xF7);
        classes[unit] = ascii || latin ? otherLetter : boundary;
    }
    const std::pair<const char16_t*, LatinClass> letters[] = {
        {u"eE", soundE}, {u"hH", soundH}, {u"mM", soundM}, {u"rR", soundR},
        {u"uU", soundU}, {u"\u00E4\u00C4", soundAe}, {u"\u00F6\u00D6", soundOe}};
    for (const auto& [units, kind] : letters) {
        classes[units[0]] = kind;
        classes[units[1]] = kind;
    }
    return classes;
}();

// Characters beyond Latin-1 that are surely neither letters nor numbers and fold to nothing the
// sounds spell: general punctuation (dashes, quotes, ellipsis, blanks) and currency signs.
bool isKnownBoundary(char16_t unit) {
    return (unit >= 0x2000 && unit <= 0x206F) || (unit >= 0x20A0 && unit <= 0x20CF);
}

// The sounds of every language as runs of one letter each: ä+h+m*, ö+h+m*, e+h+m+, h+m+, m+h+m+,
// u+h+m*, e+r+m+, and "um" (the English sound before a comma).
constexpr unsigned char soundShapes[][3] = {
    {soundAe, soundH, boundary}, {soundAe, soundH, soundM}, {soundOe, soundH, boundary}, {soundOe, soundH, soundM},
    {soundE, soundH, soundM},    {soundH, soundM, boundary}, {soundM, soundH, soundM},   {soundU, soundH, boundary},
    {soundU, soundH, soundM},    {soundE, soundR, soundM},   {soundU, soundM, boundary},
};
constexpr int latinClassCount = soundOe + 1;

// A word read unit by unit: at a word's start, inside a word that is no sound, a sound found, or
// the runs read so far, a beginning of some sound's runs.
struct SoundAutomaton {
    enum : unsigned char { start, plain, found, firstRuns };
    static constexpr int stateLimit = 32;
    unsigned char next[stateLimit][latinClassCount]{};

    constexpr SoundAutomaton() {
        unsigned char runs[stateLimit][3]{};
        int lengths[stateLimit]{};
        bool accepting[stateLimit]{};
        int states = firstRuns;
        const auto stateOf = [&](const unsigned char* prefix, int length) {
            for (int state = firstRuns; state < states; ++state)
                if (lengths[state] == length && std::equal(prefix, prefix + length, runs[state])) return state;
            for (int i = 0; i < length; ++i) runs[states][i] = prefix[i];
            lengths[states] = length;
            return states++;
        };
        for (const auto& shape : soundShapes) {
            const int length = shape[2] == boundary ? 2 : 3;
            for (int prefix = 1; prefix <= length; ++prefix) stateOf(shape, prefix);
            accepting[stateOf(shape, length)] = true;
        }
        // By default a letter makes the word plain and a boundary ends it; a found sound stays found.
        for (int state = 0; state < states; ++state)
            for (int kind = 0; kind < latinClassCount; ++kind)
                next[state][kind] = state == found      ? found
                                    : kind != boundary ? plain
                                    : accepting[state] ? found
                                                       : start;
        // Letters that begin or continue the runs of a sound.
        for (int state = firstRuns; state < states; ++state) {
            const int length = lengths[state];
            // The same letter again stays in its run.
            next[state][runs[state][length - 1]] = (unsigned char)state;
            for (int other = firstRuns; other < states; ++other)
                if (lengths[other] == length + 1 && std::equal(runs[state], runs[state] + length, runs[other]))
                    next[state][runs[other][length]] = (unsigned char)other;
            if (length == 1) next[start][runs[state][0]] = (unsigned char)state;
        }
    }
};

constexpr SoundAutomaton soundAutomaton;

// Whether a filler sound may match in `text`. A sound is always a whole word, a run of letters and
// numbers between boundaries; the words of a text of Latin-1 and common punctuation are read by
// the automaton, any other text may match. Most transcript lines hold no sound, and this spares
// them the patterns.
bool soundMayMatch(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    unsigned char state = SoundAutomaton::start;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        unsigned char kind = boundary;
        if (unit <= 0xFF) kind = latinClasses[unit];
        else if (!isKnownBoundary(unit)) return true;
        state = soundAutomaton.next[state][kind];
    }
    state = soundAutomaton.next[state][boundary];
    return state == SoundAutomaton::found;
}

// Whether one of the user's words (case-folded) may match in `text`: each match holds the word.
bool customMayMatch(const QString& text, const QStringList& foldedWords) {
    return std::any_of(foldedWords.cbegin(), foldedWords.cend(),
                       [&](const QString& word) { return support::caseFoldedContains(text, word); });
}

// The user's words and their pattern change together; the lock is held only to copy or swap them.
// Each change counts up `generation`, so that a thread filtering many texts copies them once per
// change instead of taking the lock for every text (on many threads at once that lock was the
// bottleneck).
struct CustomState {
    std::mutex lock;
    QStringList customList;
    QStringList foldedList;
    std::optional<Regex> custom;
    std::atomic<quint64> generation{1};
};

// This thread's copy of the user's words.
struct CustomCopy {
    quint64 generation = 0;
    std::optional<Regex> custom;
    QStringList foldedList;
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
    CustomState& state = customState();
    thread_local CustomCopy copy;
    if (copy.generation != state.generation.load(std::memory_order_acquire)) {
        std::lock_guard guard(state.lock);
        copy.custom = state.custom;
        copy.foldedList = state.foldedList;
        copy.generation = state.generation.load(std::memory_order_relaxed);
    }
    const std::optional<Regex>& custom = copy.custom;
    const QStringList& foldedWords = copy.foldedList;
    const bool sounds = soundMayMatch(text);
    if (!sounds && (!custom || !customMayMatch(text, foldedWords))) return text;

    QString result = sounds ? soundsFor(language).replaceAll(text, QString()) : text;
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
    QStringList folded;
    QStringList escaped;
    for (const QString& word : words) {
        const QString trimmed = support::trimmedSpacesAndTabs(word);
        if (trimmed.isEmpty()) continue;
        normalised.append(trimmed);
        folded.append(support::caseFolded(trimmed));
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
    state.foldedList = std::move(folded);
    state.custom = std::move(pattern);
    state.generation.fetch_add(1, std::memory_order_release);
}

const QHash<QString, QStringList>& FillerFilter::sounds() {
    static const QHash<QString, QStringList> table{
        {QStringLiteral("de"), {"äh", "ähm", "öh", "öhm", "hm", "mhm"}},
        {QStringLiteral("en"), {"uh", "um", "er", "erm", "hm", "mhm"}},
    };
    return table;
}

QStringList FillerFilter::standaloneWords(const QString& text) {
    // ICU's \p{L} and \s (the White_Space property), on code points; a lone surrogate is neither.
    const auto letter = [](char32_t c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; };
    const auto space = [](char32_t c) { return u_isUWhiteSpace(UChar32(c)) != 0; };
    const auto mark = [](char32_t c) { return c == u',' || c == u'.' || c == u'?' || c == u'!' || c == u'…'; };
    QStringList words;
    if (!text.contains(u',')) return words;
    // Code points with the UTF-16 offset each starts at.
    QList<char32_t> points;
    QList<qsizetype> offsets;
    points.reserve(text.size());
    offsets.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.append(i);
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            points.append(c.unicode());
        }
    }
    offsets.append(text.size());
    const qsizetype n = points.size();
    for (qsizetype p = 0; p < n; ++p) {
        if (p != 0 && !(p >= 2 && space(points[p - 1]) && mark(points[p - 2]))) continue;
        qsizetype end = p;
        while (end < n && end - p < 10 && letter(points[end])) ++end;
        const qsizetype length = end - p;
        // A longer run has a letter after any 2 to 9 of its letters, so none of them is followed
        // by the comma.
        if (length < 2 || length > 9) continue;
        qsizetype after = end;
        while (after < n && space(points[after])) ++after;
        if (after < n && points[after] == u',') words.append(text.mid(offsets[p], offsets[end] - offsets[p]));
    }
    return words;
}

QList<FillerFilter::Candidate> FillerFilter::candidates(const QStringList& texts, int minimum, int limit) {
    static const QSet<QString> meaningful{
        "quasi", "halt", "also", "ja",    "nein",  "so",    "genau", "okay", "ok",       "gut",
        "na",    "naja", "eben", "mal",   "doch",  "yeah",  "yes",   "yep",  "no",       "like",
        "well",  "right", "sure", "fine", "and",   "but",   "now",   "oh",   "actually", "basically"};
    QHash<QString, int> counts;
    QStringList order;
    for (const QString& text : texts) {
        for (const QString& found : standaloneWords(text)) {
            const QString word = found.toLower();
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
