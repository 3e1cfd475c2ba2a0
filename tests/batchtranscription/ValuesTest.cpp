/*
 * Pins down the plain values of batch transcription: provider names and prices, speaker hints, the
 * stored form of a result, and error texts. Most tests walk a table of inputs and expected values,
 * and the result tests share one sample that they copy and then alter. Stored names and JSON keys
 * are compared literally, so renaming one fails here before it makes saved results unreadable. The
 * error texts are compared word for word as well, since they are what description() and readable()
 * hand out.
 */
#include "BatchTranscription/BatchError.h"
#include "BatchTranscription/BatchOptions.h"
#include "BatchTranscription/BatchProvider.h"
#include "BatchTranscription/BatchResult.h"
#include "BatchTranscription/Pricing.h"
#include "Support/EnumText.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace batchtranscription;
using Hint = BatchOptions::SpeakerHint;

// The table must list the providers in the order of allBatchProviders, because the loop pairs the
// two by index. A new provider therefore needs a row at the same position.
TEST(BatchProviderTest, RawValuesNamesAndPricesInDeclarationOrder) {
    const struct {
        BatchProvider provider;
        const char* raw;
        const char* name;
        bool viaOpenRouter;
        bool requiresKey;
        double perHour;
    } table[] = {
        {BatchProvider::soniox, "soniox", "Soniox", false, true, 0.1},
        {BatchProvider::deepgram, "deepgram", "Deepgram Nova-3", false, true, 0.312},
        {BatchProvider::assemblyAI, "assemblyai", "AssemblyAI Universal-3.5 Pro", false, true,
         0.22999999999999998},
        {BatchProvider::openRouterDeepgram, "openrouter-deepgram", "Deepgram Nova-3 (über OpenRouter)", true,
         true, 0.2592},
        {BatchProvider::openRouterAssemblyAI, "openrouter-assemblyai",
         "AssemblyAI Universal-3.6 Pro (über OpenRouter)", true, true, 0.2988},
        {BatchProvider::local, "local", "Parakeet mit Sprechertrennung (lokal)", false, false, 0.0},
    };
    // Stops the test on a length mismatch, before the loop could index past the shorter of the
    // two.
    ASSERT_EQ(std::size(table), allBatchProviders.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allBatchProviders[i], row.provider);
        EXPECT_EQ(toString(row.provider), QString::fromUtf8(row.raw));
        // Together with the line above this proves the round trip: toString gives the raw name and
        // parseEnum leads back from it to the same provider.
        EXPECT_EQ(support::parseEnum<BatchProvider>(QString::fromUtf8(row.raw)), row.provider);
        EXPECT_EQ(displayName(row.provider), QString::fromUtf8(row.name));
        EXPECT_EQ(viaOpenRouter(row.provider), row.viaOpenRouter);
        EXPECT_EQ(requiresAPIKey(row.provider), row.requiresKey);
        // Prices are compared exactly, not within a tolerance. That is why the AssemblyAI row
        // spells out 0.22999999999999998, a double just below 0.23, as the check after the loop
        // confirms.
        EXPECT_EQ(Pricing::batchPerHour(row.provider), row.perHour);
    }
    EXPECT_LT(Pricing::batchPerHour(BatchProvider::assemblyAI), 0.23);
    // Parsing takes the exact raw name only. A display name, the enumerator's spelling, a mere
    // prefix and a leading space are all turned down.
    for (const char* other : {"Soniox", "assemblyAI", "openrouter", "", " local"})
        EXPECT_FALSE(support::parseEnum<BatchProvider>(QString::fromUtf8(other))) << other;
    // Offered are just two of the six; the others must still parse, as the loop above shows.
    EXPECT_EQ(offeredBatchProviders, (std::array{BatchProvider::soniox, BatchProvider::local}));
}

// The expected values fit a third of the invitees, rounded up and held to 3: 3 gives 1, 4 and 6
// give 2, 7 and 50 give 3. With 0 or 2 invitees there is no hint at all. The largest int is in the
// table because arithmetic that adds to the count before dividing would overflow there.
TEST(SpeakerHintTest, FromCalendarInvitees) {
    const struct {
        int invitees;
        std::optional<Hint> hint;
    } table[] = {
        {0, std::nullopt},     {2, std::nullopt},     {3, Hint::atLeast(1)},  {4, Hint::atLeast(2)},
        {6, Hint::atLeast(2)}, {7, Hint::atLeast(3)}, {50, Hint::atLeast(3)}, {2147483647, Hint::atLeast(3)}};
    for (const auto& row : table)
        EXPECT_EQ(Hint::fromCalendar(row.invitees), row.hint) << row.invitees;
    // Both hints carry the number 2, so equality has to look at the kind of hint too.
    EXPECT_NE(Hint::exactly(2), Hint::atLeast(2));
}

// The sample mixes utterances with and without a language, and speaker "1" returns after "2". Its
// 1'800'000 ms are half an hour, which the cost test relies on.
BatchResult sampleResult() {
    BatchResult result;
    result.provider = BatchProvider::soniox;
    result.model = "stt-async-v6";
    result.utterances = {{"1", 0, 1200, "Hallo zusammen.", QString("de")},
                         {"2", 1500, 2100, "Hi.", std::nullopt},
                         {"1", 2500, 4000, "Weiter geht's.", QString("de")},
                         {"1", 5000, 5100, "Ja.", std::nullopt}};
    result.audioDurationMs = 1'800'000;
    result.processingSeconds = 12.5;
    result.createdAt = QDateTime::fromString("2024-05-01T10:11:12Z", Qt::ISODate);
    return result;
}

TEST(BatchResultTest, CountsSpeakersAndEstimatesCost) {
    BatchResult result = sampleResult();
    EXPECT_EQ(result.speakerCount(), 2); // three turns of "1", one of "2"
    result.utterances.clear();
    // A result without utterances has no speakers; the count comes from the utterances alone.
    EXPECT_EQ(result.speakerCount(), 0);

    result.provider = BatchProvider::deepgram;
    // Half an hour at 0.312 an hour is 0.156. The soniox case below uses a full hour and so gives
    // the hourly price itself.
    EXPECT_DOUBLE_EQ(result.estimatedCostUSD(), 0.156);
    result.provider = BatchProvider::soniox;
    result.audioDurationMs = 3'600'000;
    EXPECT_DOUBLE_EQ(result.estimatedCostUSD(), 0.1);
    result.provider = BatchProvider::local;
    result.audioDurationMs = 360'000'000;
    // Even 100 hours cost nothing locally, and the zero is exact.
    EXPECT_EQ(result.estimatedCostUSD(), 0.0);
}

TEST(BatchResultTest, FileIsPrettyPrintedWithSortedKeysAndReadsBack) {
    const BatchResult result = sampleResult();
    const QByteArray data = result.fileData();
    // An independent reader: Python's json module, keys in the order the file has them.
    const auto keys = testsupport::run(
        testsupport::python(),
        {"-c", "import json,sys; d=json.load(sys.stdin); print(list(d)); print(list(d['utterances'][0])); "
               "print(list(d['utterances'][1])); print(d['createdAt'], d['provider'], d['audioDurationMs'])"},
        data);
    // The first utterance has a language and the second has none: its key is left out of the file,
    // not written as null.
    EXPECT_EQ(keys.out.toStdString(),
              "['audioDurationMs', 'createdAt', 'model', 'processingSeconds', 'provider', 'utterances']\n"
              "['endMs', 'language', 'speaker', 'startMs', 'text']\n"
              "['endMs', 'speaker', 'startMs', 'text']\n"
              "2024-05-01T10:11:12Z soniox 1800000\n");
    EXPECT_TRUE(data.contains("\n    \"")) << "pretty-printed";
    // Equality covers the whole result, so a field that was written but not read back, or read
    // back less precisely, would show here.
    EXPECT_EQ(BatchResult::fromFileData(data), result);
}

TEST(BatchResultTest, StoredResultsWithAMissingKeyOrUnknownProviderDoNotDecode) {
    const QJsonObject good = sampleResult().toJson();
    // The untouched object has to decode first; otherwise the refusals below would prove nothing
    // about the key that was changed.
    ASSERT_TRUE(BatchResult::fromJson(good));

    for (const char* key :
         {"provider", "model", "utterances", "audioDurationMs", "processingSeconds", "createdAt"}) {
        // Each round starts from a fresh copy, so exactly one key is missing at a time.
        QJsonObject broken = good;
        broken.remove(QLatin1String(key));
        EXPECT_FALSE(BatchResult::fromJson(broken)) << key;
    }
    for (const char* key : {"speaker", "startMs", "endMs", "text"}) {
        QJsonObject broken = good;
        // toArray and toObject return copies. The changed utterance must be put back into the
        // list, and the list into the object, or the removal would never reach broken.
        QJsonArray list = broken.value("utterances").toArray();
        QJsonObject first = list.at(0).toObject();
        first.remove(QLatin1String(key));
        list[0] = first;
        broken["utterances"] = list;
        QString problem;
        EXPECT_FALSE(BatchResult::fromJson(broken, &problem)) << key;
        // A refusal must also name the missing key in the problem text, so a broken file can be
        // diagnosed.
        EXPECT_TRUE(problem.contains(QLatin1String(key))) << problem.toStdString();
    }
    // Here the keys are present but hold wrong values: unknown or wrongly capitalised providers, a
    // fractional or quoted duration, text for a number, a number or free text for the date, and
    // null for the model. None of them may be converted quietly.
    const struct {
        const char* key;
        QJsonValue value;
    } wrong[] = {{"provider", "whisper"},     {"provider", "Soniox"},        {"audioDurationMs", 1.5},
                 {"audioDurationMs", "1000"}, {"processingSeconds", "fast"}, {"createdAt", 1714558272},
                 {"createdAt", "gestern"},    {"model", QJsonValue::Null}};
    for (const auto& row : wrong) {
        QJsonObject broken = good;
        broken[QLatin1String(row.key)] = row.value;
        EXPECT_FALSE(BatchResult::fromJson(broken)) << row.key;
    }
    // Only "language" may be missing (or null) in an utterance.
    QJsonObject lenient = good;
    QJsonArray list = lenient.value("utterances").toArray();
    QJsonObject first = list.at(0).toObject();
    first["language"] = QJsonValue::Null;
    list[0] = first;
    lenient["utterances"] = list;
    const auto read = BatchResult::fromJson(lenient);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->utterances.at(0).language, std::nullopt);
}

// Several rows match more than one rule, and they fix the precedence. A 401 that speaks of credit
// is a credit problem, not a key problem, and a 429 that mentions a quota is credit, not rate. The
// status alone is enough for 401, 402 and 429, the wording alone is enough without a status, and
// case does not matter. With neither match there is no text.
TEST(BatchErrorTest, ReadableRecognisesCreditKeyAndRateInThatOrder) {
    const QString credit =
        "Soniox: Das Guthaben ist aufgebraucht. Lade beim Anbieter Guthaben auf oder schalte "
        "die automatische Aufladung ein, dann „Erneut versuchen“.";
    const QString key =
        "Soniox: Der API-Key wird nicht angenommen. Prüfe ihn unter Einstellungen › Transkription.";
    const QString rate = "Soniox: Zu viele Anfragen. Versuche es in einer Minute erneut.";
    const struct {
        std::optional<int> status;
        const char* message;
        std::optional<QString> text;
    } table[] = {
        {401, "Insufficient CREDIT on this account", credit},
        {429, "monthly quota used", credit},
        {402, "", credit},
        {std::nullopt, "Payment required", credit},
        {std::nullopt, "UNAUTHORIZED", key},
        {401, "", key},
        {403, "forbidden", key},
        {std::nullopt, "Invalid API key.", key},
        {500, "Rate limit exceeded", rate},
        {std::nullopt, "Too Many Requests", rate},
        {429, "", rate},
        {404, "not found", std::nullopt},
        {std::nullopt, "boom", std::nullopt},
    };
    for (const auto& row : table)
        EXPECT_EQ(BatchError::readable(BatchProvider::soniox, row.status, QString::fromUtf8(row.message)),
                  row.text)
            << row.message;
    // The text opens with the provider's display name, so the same 402 reads differently for
    // another provider.
    EXPECT_EQ(
        BatchError::readable(BatchProvider::deepgram, 402, ""),
        "Deepgram Nova-3: Das Guthaben ist aufgebraucht. Lade beim Anbieter Guthaben auf oder schalte die "
        "automatische Aufladung ein, dann „Erneut versuchen“.");
}

// Both http and providerFailed use the readable text when there is one: a 401 with "whatever"
// shows the key message and loses its own. Otherwise they fall back to the status and message, or
// to the message alone; a 500 with no message keeps its dash.
TEST(BatchErrorTest, Descriptions) {
    const struct {
        BatchError error;
        const char* text;
    } table[] = {
        {BatchError::missingAPIKey(BatchProvider::soniox), "Kein API-Key für Soniox."},
        {BatchError::http(BatchProvider::soniox, 404, "no such file"), "Soniox: HTTP 404 – no such file"},
        {BatchError::http(BatchProvider::soniox, 500, ""), "Soniox: HTTP 500 – "},
        {BatchError::http(BatchProvider::soniox, 401, "whatever"),
         "Soniox: Der API-Key wird nicht angenommen. Prüfe ihn unter Einstellungen › Transkription."},
        {BatchError::providerFailed(BatchProvider::soniox, "Audio zu kurz"), "Soniox: Audio zu kurz"},
        {BatchError::providerFailed(BatchProvider::soniox, "rate limit reached"),
         "Soniox: Zu viele Anfragen. Versuche es in einer Minute erneut."},
        {BatchError::timedOut(BatchProvider::soniox), "Soniox hat nicht rechtzeitig geantwortet."},
        {BatchError::unreadableResponse(BatchProvider::local, "keyNotFound"),
         "Parakeet mit Sprechertrennung (lokal): unerwartete Antwort (keyNotFound)"},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.error.description(), QString::fromUtf8(row.text));
    EXPECT_EQ(BatchError::http(BatchProvider::soniox, 404, "a"),
              BatchError::http(BatchProvider::soniox, 404, "a"));
    // Errors that differ only in the status, or below only in the provider, must not compare
    // equal.
    EXPECT_FALSE(BatchError::http(BatchProvider::soniox, 404, "a") ==
                 BatchError::http(BatchProvider::soniox, 405, "a"));
    EXPECT_FALSE(BatchError::timedOut(BatchProvider::soniox) == BatchError::timedOut(BatchProvider::local));
}

} // namespace
