/*
 * Wraps ICU regular expressions so that one compiled pattern can serve many threads. Making a
 * Regex looks in a process-wide cache first and compiles on a miss; the result shares a Compiled,
 * which holds a prototype for cloning and a pool of idle matchers. A search or replacement borrows
 * a matcher through a Lease, which points it at the caller's text and returns it at the end of the
 * scope, so that text must outlive the lease. ICU errors show only as an empty result or as
 * unchanged text.
 */
#include "Regex.h"

#include <QHash>
#include <mutex>
#include <unicode/uregex.h>
#include <vector>

namespace support {

namespace {

const UChar* unitsOf(const QString& text) {
    // ICU refuses a null pointer even for an empty text.
    static const UChar empty = 0;
    // QChar and UChar are both 16-bit units, so ICU reads the string in place. The pointer holds
    // only while the string lives unchanged.
    return text.isEmpty() ? &empty : reinterpret_cast<const UChar*>(text.constData());
}

uint32_t icuFlags(Regex::Options options) {
    // Option has bit values of its own (caseInsensitive is 1, ICU's flag 2), so each is mapped
    // instead of cast.
    uint32_t flags = 0;
    if (options & Regex::Option::caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & Regex::Option::allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    if (options & Regex::Option::ignoreMetacharacters) flags |= UREGEX_LITERAL;
    if (options & Regex::Option::dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & Regex::Option::anchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options & Regex::Option::useUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
    if (options & Regex::Option::useUnicodeWordBoundaries) flags |= UREGEX_UWORD;
    return flags;
}

// Matchers kept for reuse; more than this many idle ones are closed.
constexpr size_t maxIdleMatchers = 8;

} // namespace

// The prototype is only ever cloned, never matched with, so it stays unchanged and shareable.
struct Regex::Compiled {
    QString pattern;
    Options options;
    URegularExpression* prototype = nullptr;
    qsizetype groups = 0;
    std::mutex mutex;
    // Matchers not lent out, guarded by the mutex. The fields above it are filled before the
    // object is shared and not written afterwards.
    std::vector<URegularExpression*> idle;

    Compiled() = default;
    // The raw ICU pointers are owned here; a copy would close them twice.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        // Runs when the last Regex or cache entry lets go. A Lease lives only inside a call on a
        // Regex that holds this object, so no matcher is still out.
        for (URegularExpression* matcher : idle)
            uregex_close(matcher);
        uregex_close(prototype);
    }
};

// A matcher borrowed from the pool for one call, set to the text; given back when the call ends.
class Regex::Lease {
public:
    Lease(Compiled& compiled, const QString& text) : compiled_(compiled) {
        UErrorCode status = U_ZERO_ERROR;
        {
            std::lock_guard lock(compiled_.mutex);
            // A clone is made only when the pool is empty, which spares compiling the pattern
            // again. The number of matchers thus follows the number of calls running at once.
            if (!compiled_.idle.empty()) {
                matcher_ = compiled_.idle.back();
                compiled_.idle.pop_back();
            } else {
                matcher_ = uregex_clone(compiled_.prototype, &status);
            }
        }
        if (U_FAILURE(status) || !matcher_) {
            matcher_ = nullptr;
            return;
        }
        // ICU keeps the pointer and does not copy the text. Setting it also resets the matcher, so
        // no position from an earlier call remains.
        uregex_setText(matcher_, unitsOf(text), int32_t(text.size()), &status);
        if (U_FAILURE(status)) {
            uregex_close(matcher_);
            matcher_ = nullptr;
        }
    }
    ~Lease() {
        if (!matcher_) return;
        std::unique_lock lock(compiled_.mutex);
        if (compiled_.idle.size() < maxIdleMatchers) {
            // An idle matcher still points at the last caller's text, which may be gone by then;
            // the next Lease sets a new text before any use.
            compiled_.idle.push_back(matcher_);
        } else {
            // Closing needs no lock, so other threads need not wait for it.
            lock.unlock();
            uregex_close(matcher_);
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    URegularExpression* get() const { return matcher_; }
    explicit operator bool() const { return matcher_ != nullptr; }

private:
    Compiled& compiled_;
    URegularExpression* matcher_ = nullptr;
};

namespace {

QList<TextRange> rangesOf(URegularExpression* matcher, qsizetype groups) {
    QList<TextRange> ranges(groups + 1);
    for (qsizetype group = 0; group <= groups; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = uregex_start(matcher, int32_t(group), &status);
        const int32_t end = uregex_end(matcher, int32_t(group), &status);
        // ICU gives -1 for a group that took no part. "(a)|(b)" over "b" gives {0, 1}, {-1, 0},
        // {0, 1}.
        ranges[group] = U_FAILURE(status) || start < 0 ? TextRange{-1, 0} : TextRange{start, end - start};
    }
    return ranges;
}

} // namespace

TextRange Regex::Match::range(qsizetype group) const {
    if (group < 0 || group >= ranges_.size()) return {-1, 0};
    return ranges_[group];
}

QString Regex::Match::captured(qsizetype group) const {
    const TextRange r = range(group);
    if (!r.isValid()) return {};
    return text_.sliced(r.start, r.length);
}

namespace {

// Patterns built from the library's words (filler words, dictionary aliases) come back for every
// stored segment; compiling them again each time costs far more than matching. Compiled patterns
// are immutable and shared, so a bounded cache of them changes no result.
constexpr qsizetype maxCachedPatterns = 256;

} // namespace

std::optional<Regex> Regex::make(const QString& pattern, Options options) {
    using Key = std::pair<QString, unsigned>;
    static std::mutex cacheMutex;
    static QHash<Key, std::shared_ptr<Compiled>> cache;
    // The options belong to the key because the same pattern compiles differently under other
    // flags.
    const Key key{pattern, unsigned(options.toInt())};
    {
        std::lock_guard lock(cacheMutex);
        if (const auto found = cache.constFind(key); found != cache.cend()) return Regex(*found);
    }
    // Compiled without the lock, so a long pattern does not hold up other threads. Two threads may
    // compile the same pattern; the later insert replaces the earlier entry, which lives on in the
    // Regex that holds it.
    std::optional<Regex> made = compile(pattern, options);
    if (made) {
        std::lock_guard lock(cacheMutex);
        // At the limit the whole cache goes, not just the oldest entry. Regex objects in use keep
        // their Compiled through the shared pointer.
        if (cache.size() >= maxCachedPatterns) cache.clear();
        cache.insert(key, made->compiled_);
    }
    return made;
}

std::optional<Regex> Regex::compile(const QString& pattern, Options options) {
    // ICU's C API refuses an empty pattern; an empty group means the same: the empty match everywhere.
    static const QString emptyPattern = QStringLiteral("(?:)");
    const QString& source = pattern.isEmpty() ? emptyPattern : pattern;
    // With ignoreMetacharacters left on, "(?:)" would be searched for as four literal characters.
    const uint32_t flags =
        icuFlags(pattern.isEmpty() ? Options(options).setFlag(Option::ignoreMetacharacters, false) : options);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    URegularExpression* prototype =
        uregex_open(unitsOf(source), int32_t(source.size()), flags, &parseError, &status);
    if (U_FAILURE(status)) {
        uregex_close(prototype);
        return std::nullopt;
    }
    auto compiled = std::make_shared<Compiled>();
    // The caller's own pattern and options are kept, so an empty pattern is reported as empty, not
    // as "(?:)".
    compiled->pattern = pattern;
    compiled->options = options;
    compiled->prototype = prototype;
    compiled->groups = uregex_groupCount(prototype, &status);
    // compiled already owns the prototype, so leaving here closes it.
    if (U_FAILURE(status)) return std::nullopt;
    return Regex(std::move(compiled));
}

QString Regex::pattern() const {
    return compiled_->pattern;
}

Regex::Options Regex::options() const {
    return compiled_->options;
}

qsizetype Regex::captureGroupCount() const {
    return compiled_->groups;
}

std::optional<qsizetype> Regex::groupNumber(const QString& name) const {
    // The temporary string may go at once: for an empty text the matcher points at a static unit.
    Lease lease(*compiled_, QString());
    if (!lease) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t number =
        uregex_groupNumberFromName(lease.get(), unitsOf(name), int32_t(name.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return number;
}

bool Regex::matches(const QString& text) const {
    Lease lease(*compiled_, text);
    if (!lease) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = uregex_find(lease.get(), 0, &status);
    return U_SUCCESS(status) && found;
}

std::optional<Regex::Match> Regex::firstMatch(const QString& text, qsizetype from) const {
    // `from` may equal the size, since an empty match can lie at the very end.
    if (from < 0 || from > text.size()) return std::nullopt;
    Lease lease(*compiled_, text);
    if (!lease) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!uregex_find(lease.get(), int32_t(from), &status) || U_FAILURE(status)) return std::nullopt;
    Match match;
    // The match holds its own QString, which shares the data, so its ranges still fit when the
    // caller changes the text.
    match.text_ = text;
    match.ranges_ = rangesOf(lease.get(), compiled_->groups);
    return match;
}

QList<Regex::Match> Regex::allMatches(const QString& text) const {
    QList<Match> result;
    Lease lease(*compiled_, text);
    if (!lease) return result;
    UErrorCode status = U_ZERO_ERROR;
    uregex_reset(lease.get(), 0, &status);
    while (U_SUCCESS(status) && uregex_findNext(lease.get(), &status) && U_SUCCESS(status)) {
        Match match;
        match.text_ = text;
        match.ranges_ = rangesOf(lease.get(), compiled_->groups);
        result.append(std::move(match));
    }
    // An error midway drops the matches found so far: the caller gets the full list or none.
    return U_SUCCESS(status) ? result : QList<Match>{};
}

QString Regex::replaceAll(const QString& text, const QString& templ) const {
    Lease lease(*compiled_, text);
    if (!lease) return text;
    UErrorCode status = U_ZERO_ERROR;
    // Most calls find nothing; they get the very same text back without a copy.
    if (!uregex_find(lease.get(), 0, &status) || U_FAILURE(status)) return text;

    // A first guess that often suffices. For 100 times "a" and a plain template of 10 characters
    // it is 126 units; ICU then reports the 1000 it needs, and the second attempt has that room.
    QString out(text.size() + templ.size() + 16, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // ICU functions do nothing when handed a failed status, so the overflow must be cleared
        // before trying again.
        status = U_ZERO_ERROR;
        const int32_t length =
            uregex_replaceAll(lease.get(), unitsOf(templ), int32_t(templ.size()),
                              reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(length);
            continue;
        }
        // A result that fills the buffer exactly brings only a warning about the missing
        // terminator, which U_FAILURE does not count.
        if (U_FAILURE(status)) return text;
        out.resize(length);
        return out;
    }
    return text;
}

QString Regex::escapedPattern(const QString& text) {
    // "]" and "-" are not in the list, as they are special only inside a set; the result therefore
    // does not belong between "[" and "]".
    static const QString metacharacters = QStringLiteral("*?+[(){}^$|\\./");
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (QChar ch : text) {
        if (metacharacters.contains(ch)) escaped.append(u'\\');
        escaped.append(ch);
    }
    return escaped;
}

QString Regex::escapedTemplate(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (QChar ch : text) {
        // "$5" becomes "\$5"; left as it is, it would name group 5.
        if (ch == u'\\' || ch == u'$') escaped.append(u'\\');
        escaped.append(ch);
    }
    return escaped;
}

} // namespace support
