#include "PocketSphinxAnalyzer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <mutex>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace speechframework {

namespace {

constexpr double framesPerSecond = 100; // the decoder's default frame rate

QString text(const char* key, const QString& argument = {}) {
    const QString translated = QCoreApplication::translate("PocketSphinxAnalyzer", key);
    return argument.isEmpty() ? translated : translated.arg(argument);
}

// The library logs every step to standard error unless told not to; we keep it quiet.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The sample rate the acoustic model was trained on ("-samprate" in feat.params, else 16 kHz).
double modelSampleRate(const QString& acousticModel) {
    QFile params(acousticModel + QStringLiteral("/feat.params"));
    if (!params.open(QIODevice::ReadOnly)) return 16000;
    const QStringList words =
        QString::fromUtf8(params.readAll()).split(QRegularExpression(QStringLiteral("\\s+")));
    const qsizetype at = words.indexOf(QStringLiteral("-samprate"));
    if (at >= 0 && at + 1 < words.size()) {
        bool ok = false;
        const double rate = words[at + 1].toDouble(&ok);
        if (ok && rate >= 8000 && rate <= 48000) return rate;
    }
    return 16000;
}

bool isFiller(const char* word) {
    return word[0] == '<' || word[0] == '[' || word[0] == '+';
}

} // namespace

PocketSphinxAnalyzer::PocketSphinxAnalyzer(PocketSphinxModel model, TranscriptionModule module)
    : model_(std::move(model)), module_(std::move(module)),
      sampleRate_(modelSampleRate(model_.acousticModel)) {}

PocketSphinxAnalyzer::~PocketSphinxAnalyzer() {
    if (languageModel_) ngram_model_free(languageModel_);
    if (decoder_) ps_free(decoder_);
    if (config_) cmd_ln_free_r(config_);
}

std::optional<AudioFormat> PocketSphinxAnalyzer::bestAvailableAudioFormat() {
    return AudioFormat{CommonFormat::int16, sampleRate_, 1, true};
}

void PocketSphinxAnalyzer::setContext(const QStringList& contextualStrings) {
    terms_ = contextualStrings;
}

void PocketSphinxAnalyzer::prepareToAnalyze(const AudioFormat& format) {
    if (format != bestAvailableAudioFormat())
        throw SpeechPlatformError(text("Audioformat %1 passt nicht zum Modell", format.describe()));
    silenceLibraryLog();
    const QByteArray hmm = QFile::encodeName(model_.acousticModel);
    const QByteArray dict = QFile::encodeName(model_.dictionary);
    const QByteArray lm = QFile::encodeName(model_.languageModel);
    const QByteArray rate = QByteArray::number(static_cast<int>(sampleRate_));
    const char* arguments[] = {"veskara",        "-hmm",      hmm.constData(), "-dict",
                               dict.constData(), "-samprate", rate.constData()};
    config_ = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(std::size(arguments)),
                             const_cast<char**>(arguments), FALSE);
    if (config_) decoder_ = ps_init(config_);
    if (!decoder_)
        throw SpeechPlatformError(text("Sprachmodell %1 konnte nicht geladen werden", model_.locale));
    languageModel_ = ngram_model_read(config_, lm.constData(), NGRAM_AUTO, ps_get_logmath(decoder_));
    if (!languageModel_)
        throw SpeechPlatformError(text("Sprachmodell %1 konnte nicht geladen werden", model_.locale));

    // Words of the terms the dictionary can pronounce but the language model lacks.
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}']+"));
    for (const QString& term : terms_) {
        for (const QString& word : term.toLower().split(separators, Qt::SkipEmptyParts)) {
            const QByteArray bytes = word.toUtf8();
            char* phones = ps_lookup_word(decoder_, bytes.constData());
            if (!phones) continue;
            ckd_free(phones);
            if (ngram_wid(languageModel_, bytes.constData()) == ngram_unknown_wid(languageModel_))
                ngram_model_add_word(languageModel_, bytes.constData(), 1.0);
        }
    }
    if (ps_set_lm(decoder_, "veskara", languageModel_) < 0 || ps_set_search(decoder_, "veskara") < 0)
        throw SpeechPlatformError(text("Sprachmodell %1 konnte nicht geladen werden", model_.locale));
}

void PocketSphinxAnalyzer::start(SpeechResultSink& results) {
    if (!decoder_ || ps_start_stream(decoder_) < 0 || ps_start_utt(decoder_) < 0)
        throw SpeechPlatformError(text("Erkennung konnte nicht starten"));
    results_ = &results;
}

void PocketSphinxAnalyzer::analyze(const AudioPCMBuffer& buffer) {
    if (!results_ || failed_ || buffer.format() != bestAvailableAudioFormat()) return;
    // Small steps, so the start and end of speech are seen where they happen rather than only at
    // the end of a long buffer.
    const auto step = static_cast<std::size_t>(sampleRate_ / 20);
    const auto count = static_cast<std::size_t>(buffer.frameLength());
    for (std::size_t at = 0; at < count && !failed_; at += step)
        feed(buffer.int16Data() + at, std::min(step, count - at));
    if (failed_ || !inUtterance_ || !module_.volatileResults) return;
    std::optional<SpeechResult> preview = hypothesis(false);
    if (preview && !preview->text.isEmpty() && preview->text != shownPreview_.text) {
        shownPreview_ = *preview;
        results_->result(*preview);
    }
}

void PocketSphinxAnalyzer::feed(const std::int16_t* samples, std::size_t count) {
    if (ps_process_raw(decoder_, samples, count, FALSE, FALSE) < 0) {
        failed_ = true;
        results_->ended(text("Dekodierung fehlgeschlagen"));
        return;
    }
    const bool speech = ps_get_in_speech(decoder_) != 0;
    if (speech && !inUtterance_) inUtterance_ = true;
    if (!speech && inUtterance_) {
        endUtterance();
        if (ps_start_utt(decoder_) < 0) {
            failed_ = true;
            results_->ended(text("Dekodierung fehlgeschlagen"));
        }
    }
}

void PocketSphinxAnalyzer::endUtterance() {
    ps_end_utt(decoder_);
    if (!inUtterance_) return;
    inUtterance_ = false;
    std::optional<SpeechResult> final = hypothesis(true);
    if (final && !final->text.isEmpty()) {
        results_->result(*final);
    } else if (!shownPreview_.text.isEmpty()) {
        // The preview heard words the final rejects: replace it with an empty one.
        SpeechResult cleared = shownPreview_;
        cleared.text.clear();
        results_->result(cleared);
    }
    shownPreview_ = {};
}

std::optional<SpeechResult> PocketSphinxAnalyzer::hypothesis(bool isFinal) const {
    int32 score = 0;
    const char* hyp = ps_get_hyp(decoder_, &score);
    if (!hyp) return std::nullopt;
    int first = std::numeric_limits<int>::max();
    int last = -1;
    for (ps_seg_t* segment = ps_seg_iter(decoder_); segment; segment = ps_seg_next(segment)) {
        if (isFiller(ps_seg_word(segment))) continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        first = std::min(first, startFrame);
        last = std::max(last, endFrame);
    }
    SpeechResult result;
    result.text = QString::fromUtf8(hyp).simplified();
    result.isFinal = isFinal;
    if (last < 0) {
        result.startSeconds = result.endSeconds = std::numeric_limits<double>::quiet_NaN();
    } else {
        result.startSeconds = first / framesPerSecond;
        result.endSeconds = (last + 1) / framesPerSecond;
    }
    return result;
}

void PocketSphinxAnalyzer::finalizeAndFinishThroughEndOfInput() {
    if (!results_ || failed_) return;
    endUtterance();
    results_->ended(std::nullopt);
}

bool PocketSphinxAnalyzer::languageModelKnows(const QString& word) const {
    if (!languageModel_) return false;
    const QByteArray bytes = word.toUtf8();
    return ngram_wid(languageModel_, bytes.constData()) != ngram_unknown_wid(languageModel_);
}

} // namespace speechframework
