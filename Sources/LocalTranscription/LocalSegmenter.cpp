#include "LocalTranscription/LocalSegmenter.h"

#include "LocalTranscription/LocalTurns.h"

#include <QStringList>

namespace localtranscription {

void LocalSegmenter::add(std::span<const TokenTiming> timings) {
    for (const TokenTiming& token : timings) {
        if (token.text.isEmpty() || token.text == QLatin1String("<blank>") ||
            token.text == QLatin1String("<pad>"))
            continue;
        pending.push_back(token);
    }
}

std::optional<LocalSegmenter::Section> LocalSegmenter::section(std::span<const TokenTiming> tokens) {
    const std::vector<WordTiming> words = groupWords(tokens);
    if (words.empty()) return std::nullopt;
    QStringList texts;
    for (const WordTiming& w : words)
        texts << w.text;
    return Section{texts.join(QLatin1Char(' ')), LocalTurns::milliseconds(words.front().start),
                   LocalTurns::milliseconds(words.back().end)};
}

std::optional<LocalSegmenter::Section> LocalSegmenter::flush() {
    std::optional<Section> made = section(pending);
    pending.clear();
    return made;
}

std::vector<LocalSegmenter::Section> LocalSegmenter::closed(double audioSeconds) {
    std::vector<Section> sections;
    const auto close = [&] {
        if (std::optional<Section> made = flush()) sections.push_back(std::move(*made));
    };
    while (!pending.empty()) {
        const double first = pending.front().start;
        const double span = pending.back().end - first;
        if (span > maxSeconds) {
            const std::vector<WordTiming> words = groupWords(pending);
            if (words.empty()) {
                close();
                break;
            }
            std::optional<std::size_t> found;
            for (std::size_t i = words.size(); i-- > 0;) {
                const QString& text = words[i].text;
                const bool sentence = text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('?')) ||
                                      text.endsWith(QLatin1Char('!'));
                if (sentence && words[i].end - first <= maxSeconds) {
                    found = i;
                    break;
                }
            }
            if (!found || *found == words.size() - 1) {
                close();
                break;
            }
            const double cutEnd = words[*found].end;
            std::size_t count = 0;
            while (count < pending.size() && pending[count].start < cutEnd)
                ++count;
            if (count == 0) {
                close();
                break;
            }
            const std::vector<TokenTiming> head(pending.begin(),
                                                pending.begin() + static_cast<std::ptrdiff_t>(count));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
            if (std::optional<Section> made = section(head)) sections.push_back(std::move(*made));
            continue;
        }
        if (audioSeconds - pending.back().end >= pause) close();
        break;
    }
    return sections;
}

} // namespace localtranscription
