#include "Storage/Library/TermSelection.h"

#include "Support/Regex.h"
#include "Support/TextTrimming.h"

#include <QCryptographicHash>
#include <QMap>
#include <algorithm>

namespace storage {

namespace {

const QHash<QString, QString>& sameApp() {
    static const QHash<QString, QString> map{
        {QStringLiteral("com.apple.mobilemail"), QStringLiteral("com.apple.mail")},
        {QStringLiteral("com.apple.mobilenotes"), QStringLiteral("com.apple.notes")},
        {QStringLiteral("com.apple.mobilesafari"), QStringLiteral("com.apple.safari")},
        {QStringLiteral("com.apple.mobilecal"), QStringLiteral("com.apple.ical")},
        {QStringLiteral("com.microsoft.office.outlook"), QStringLiteral("com.microsoft.outlook")},
        {QStringLiteral("com.microsoft.skype.teams"), QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("com.microsoft.teams"), QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("com.tinyspeck.chatlyio"), QStringLiteral("com.tinyspeck.slackmacgap")},
        {QStringLiteral("ph.telegra.telegraph"), QStringLiteral("ru.keepcoder.telegram")},
    };
    return map;
}

bool containsWord(const QString& text, const QString& word, bool ignoringCase) {
    const auto pattern = support::Regex::make(QStringLiteral(R"((?<![\p{L}\p{N}]))") +
                                                  support::Regex::escapedPattern(word) +
                                                  QStringLiteral(R"((?![\p{L}\p{N}]))"),
                                              ignoringCase ? support::Regex::Options(support::Regex::Option::caseInsensitive)
                                                           : support::Regex::Options());
    return pattern && pattern->matches(text);
}

} // namespace

QString TermScopes::canonical(const QString& bundleIdentifier) {
    const QString lower = bundleIdentifier.toLower();
    return sameApp().value(lower, lower);
}

QUuid TermScopes::app(const QString& bundleIdentifier) {
    QByteArray bytes = QCryptographicHash::hash(
                           (QStringLiteral("tarnello.app:") + canonical(bundleIdentifier)).toUtf8(),
                           QCryptographicHash::Sha256)
                           .left(16);
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x50);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

QList<QUuid> TermScopes::chain(const std::optional<QUuid>& mode, const std::optional<QString>& app,
                               const QList<QUuid>& shared) {
    QList<QUuid> result;
    if (mode) result.append(*mode);
    if (app) result.append(TermScopes::app(*app));
    result.append(shared);
    return result;
}

QList<TermUsage::Observation> TermUsage::observed(const QString& raw, const QString& final,
                                                  const QList<DictionaryTerm>& terms) {
    QList<Observation> entries;
    for (const DictionaryTerm& term : terms) {
        const QString text = support::trimmedSpacesAndTabs(term.term);
        const bool inFinal = !text.isEmpty() && containsWord(final, text, true);
        const bool exactInRaw = !text.isEmpty() && containsWord(raw, text, false);
        bool corrected = false;
        if (!exactInRaw) {
            for (const QString& alias : term.aliases) {
                const QString spelling = support::trimmedSpacesAndTabs(alias);
                if (spelling.isEmpty()) continue;
                if (containsWord(raw, spelling, true)) {
                    corrected = true;
                    break;
                }
            }
        }
        if (corrected)
            entries.append({term.id, true, true});
        else if (inFinal)
            entries.append({term.id, true, false});
    }
    return entries;
}

size_t qHash(const TermUsage& usage, size_t seed) {
    return qHashMulti(seed, usage.termId, usage.lastUsedAt ? usage.lastUsedAt->toMSecsSinceEpoch() : -1,
                      usage.uses, usage.corrections);
}

QList<DictionaryTerm> TermSelection::pick(const QList<DictionaryTerm>& terms,
                                          const QHash<QUuid, TermUsage>& usage, int limit) {
    struct Ranked {
        qsizetype position;
        const TermUsage* usage;
    };
    QList<Ranked> ranked;
    ranked.reserve(terms.size());
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const auto found = usage.constFind(terms[i].id);
        ranked.append({i, found == usage.constEnd() ? nullptr : &found.value()});
    }
    const auto lastUsed = [](const Ranked& r) -> qint64 {
        return r.usage && r.usage->lastUsedAt ? r.usage->lastUsedAt->toMSecsSinceEpoch()
                                              : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        const bool scopedA = terms[a.position].scopeId.has_value();
        const bool scopedB = terms[b.position].scopeId.has_value();
        if (scopedA != scopedB) return scopedA;
        if (lastUsed(a) != lastUsed(b)) return lastUsed(a) > lastUsed(b);
        const qint64 correctionsA = a.usage ? a.usage->corrections : 0;
        const qint64 correctionsB = b.usage ? b.usage->corrections : 0;
        if (correctionsA != correctionsB) return correctionsA > correctionsB;
        return a.position < b.position;
    });
    QList<DictionaryTerm> picked;
    const qsizetype count = std::min<qsizetype>(std::max(limit, 0), ranked.size());
    for (qsizetype i = 0; i < count; ++i) picked.append(terms[ranked[i].position]);
    return picked;
}

} // namespace storage
