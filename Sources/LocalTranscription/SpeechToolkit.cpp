#include "LocalTranscription/SpeechToolkit.h"

namespace localtranscription {

std::vector<WordTiming> groupWords(std::span<const TokenTiming> tokens) {
    static const QChar marker(0x2581);
    std::vector<WordTiming> words;
    bool open = false;
    for (const TokenTiming& token : tokens) {
        const bool starts = token.text.startsWith(marker) || token.text.startsWith(QLatin1Char(' '));
        QString text = token.text;
        text.remove(marker);
        const QString trimmed = text.trimmed();
        if (starts || !open) {
            words.push_back({trimmed, token.start, token.end});
            open = true;
        } else {
            words.back().text += trimmed;
            words.back().end = token.end;
        }
    }
    std::erase_if(words, [](const WordTiming& w) { return w.text.isEmpty(); });
    return words;
}

} // namespace localtranscription
