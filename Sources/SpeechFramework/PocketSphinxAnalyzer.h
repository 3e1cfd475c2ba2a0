#pragma once

#include "SpeechFramework/PocketSphinxPlatform.h"

#include <QStringList>

struct ps_decoder_s;
struct cmd_ln_s;
struct ngram_model_s;

namespace speechframework {

// One PocketSphinx decoder on one audio stream. Utterances are cut by the library's voice
// activity detection: a final per utterance when speech stops, a volatile preview of the partial
// hypothesis after each buffer while it lasts. Word times are frame positions (100 per second)
// counted from the first buffer; a result spans its first to its last word.
//
// Contextual terms: a term's words that the dictionary can pronounce are added to the language
// model when it lacks them, so they can be recognised; words it cannot pronounce are ignored
// (PocketSphinx cannot spell unknown words).
class PocketSphinxAnalyzer : public SpeechAnalyzer {
public:
    PocketSphinxAnalyzer(PocketSphinxModel model, TranscriptionModule module);
    ~PocketSphinxAnalyzer() override;

    std::optional<AudioFormat> bestAvailableAudioFormat() override;
    void setContext(const QStringList& contextualStrings) override;
    void prepareToAnalyze(const AudioFormat& format) override;
    void start(SpeechResultSink& results) override;
    void analyze(const AudioPCMBuffer& buffer) override;
    void endInput() override {}
    void finalizeAndFinishThroughEndOfInput() override;

    // Whether the prepared decoder's language model can produce `word`.
    bool languageModelKnows(const QString& word) const;

private:
    void feed(const std::int16_t* samples, std::size_t count);
    void endUtterance();
    std::optional<SpeechResult> hypothesis(bool isFinal) const;

    const PocketSphinxModel model_;
    const TranscriptionModule module_;
    QStringList terms_;
    double sampleRate_ = 16000;
    cmd_ln_s* config_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
    ngram_model_s* languageModel_ = nullptr;
    SpeechResultSink* results_ = nullptr;
    bool inUtterance_ = false;  // the detector heard speech since the utterance began
    SpeechResult shownPreview_; // the last preview of this utterance
    bool failed_ = false;       // decoding broke; the results have ended
};

} // namespace speechframework
