/*
 * Checks the steps that turn the service's answers into turns, what a job request carries, and how
 * failures are sorted and reported. SonioxBatch::group works on tokens directly and keeps their
 * text and speaker labels, while SonioxBatch::parse starts from JSON, checks the times, numbers
 * the speakers and trims the turns, so the same tokens read differently after the two. Tests that
 * need an HTTP client use a batchtest::ScriptedHTTP, which answers from a lambda and records what
 * was sent. Its results come through callbacks, so those tests run the event loop until the
 * callback has been called before they look at a result.
 */
#include "BatchTranscription/HTTPClient.h"
#include "BatchTranscription/SonioxAnswers.h"
#include "BatchTranscription/SonioxBatch.h"
#include "BatchTranscription/WAVExport.h"
#include "ScriptedHTTP.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace batchtranscription;
using Token = SonioxBatch::Token;

// The arguments follow the order of Token's fields: text, start, end, speaker, language. A missing
// speaker or language stays nullopt, which is a different case from an empty string. The text is
// read as UTF-8.
Token token(const char* text, qint64 start, qint64 end, std::optional<QString> speaker = std::nullopt,
            std::optional<QString> language = std::nullopt) {
    return {QString::fromUtf8(text), start, end, std::move(speaker), std::move(language)};
}

// The gap runs from the end of the turn so far to the next token's start, not from start to start:
// 1600 − 100 = 1500 still joins, although the starts lie 1600 apart. The joined turn keeps the
// first token's start and takes the last one's end, giving 0 to 1700.
TEST(SonioxGroupTest, TokensJoinWithinTheGapAndTheTurnEndsWhereItsLastTokenEnds) {
    // 1,500 ms after the turn's end still joins, 1,501 starts a new turn.
    EXPECT_EQ(SonioxBatch::group({token("a", 0, 100, "1"), token("b", 1600, 1700, "1")}),
              (QList<BatchUtterance>{{"1", 0, 1700, "ab", std::nullopt}}));
    EXPECT_EQ(
        SonioxBatch::group({token("a", 0, 100, "1"), token("b", 1601, 1700, "1")}),
        (QList<BatchUtterance>{{"1", 0, 100, "a", std::nullopt}, {"1", 1601, 1700, "b", std::nullopt}}));
    // A change of speaker always starts a new turn.
    EXPECT_EQ(SonioxBatch::group({token("a", 0, 100, "1"), token("b", 100, 200, "2")}),
              (QList<BatchUtterance>{{"1", 0, 100, "a", std::nullopt}, {"2", 100, 200, "b", std::nullopt}}));
    // Texts are joined as they come, with their own spaces.
    EXPECT_EQ(SonioxBatch::group(
                  {token("Wei", 0, 120, "1"), token("ter", 120, 300, "1"), token(" geht's", 310, 700, "1")}),
              (QList<BatchUtterance>{{"1", 0, 700, "Weiter geht's", std::nullopt}}));
}

TEST(SonioxGroupTest, EndIsTheLastTokensEndNeverItsStart) {
    // Each turn's end is where its last token ends: 950, not the 800 at which that token starts.
    const auto turns = SonioxBatch::group(
        {token("Guten", 0, 400, "1"), token(" Morgen", 800, 950, "1"), token("Hallo", 2000, 2600, "2")});
    // " Morgen" joins because 800 − 400 = 400 is within the gap. "Hallo" comes 2000 − 950 = 1050
    // later, also within it, and opens a turn only because its speaker differs. The size must hold
    // before the turns are indexed.
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0].endMs, 950);
    EXPECT_EQ(turns[1].endMs, 2600);
    // An overlapping last token that ends sooner sets the end, as the service ordered it.
    EXPECT_EQ(SonioxBatch::group({token("lang", 0, 900, "1"), token("kurz", 500, 600, "1")}).at(0).endMs,
              600);
}

// Two "de" votes beat one "en" in the first turn, and the differing language of "c" does not break
// that turn. "d" starts 3000 − 50 = 2950 ms after it, so it stands alone; with no vote of its own
// it has no language rather than taking over the "de" of the turn before.
TEST(SonioxGroupTest, SpeakerlessTokensAreSpeakerZeroAndLanguagesGoByMajority) {
    const auto turns =
        SonioxBatch::group({token("a", 0, 10, std::nullopt, "de"), token("b", 20, 30, std::nullopt, "de"),
                            token("c", 40, 50, std::nullopt, "en"), token("d", 3000, 3010)});
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[0].speaker, "0");
    EXPECT_EQ(turns[0].language, "de");
    EXPECT_EQ(turns[1].language, std::nullopt);
}

// However the service runs its tokens together, a turn is closed at a word once it holds the
// longest text and never holds more than twice that; a longer token is split (never inside a
// surrogate pair) into turns at its times. Nothing is lost: the turns' texts joined are the tokens'.
TEST(SonioxGroupTest, NoTurnOutgrowsItsBoundAndNothingIsLost) {
    // Lengths are counted in UTF-16 units, as QString::size() does, so an emoji counts as two. The
    // expected lengths in the table work out for a longestUtteranceText of 2000, which makes this
    // bound 4000.
    constexpr qsizetype most = 2 * longestUtteranceText;
    // Gives count equal tokens of one speaker and language, 5 ms apart. That is far below the
    // joining gap, so length alone can end a turn here.
    const auto run = [](const QString& text, int count) {
        QList<Token> tokens;
        for (int i = 0; i < count; ++i)
            tokens.append({text, i * 10, i * 10 + 5, QStringLiteral("1"), QStringLiteral("de")});
        return tokens;
    };
    // One code point outside the basic plane: four bytes in UTF-8, two units (a surrogate pair) in
    // a QString.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 400 tokens of " wort" make 2000 units, and the next token begins with a blank, so the turn
    // closes there: 5000 units become 2000, 2000 and 1000. Without blanks the turn runs on to
    // 4000, leaving 1000. The long word has 10,485,760 units, which is 2621 pieces of 4000 and a
    // rest of 1760. In the emoji text the leading "a" shifts the pairs to odd positions, so a cut
    // at 4000 would fall inside one; it moves back to 3999 and leaves 2002.
    const struct {
        const char* name;
        QList<Token> tokens;
        QList<qsizetype> lengths;
    } table[] = {
        {"spoken words close at the next word", run(" wort", 1000), {2000, 2000, 1000}},
        {"writing without blanks closes at twice the length",
         run(QString::fromUtf8("字"), 5000),
         {most, 1000}},
        {"one word of 10 MiB is split",
         {{QString(10 << 20, u'x'), 70, 90, "1", "de"}},
         QList<qsizetype>(2621, most) << (10 << 20) - 2621 * most},
        {"a split never parts a surrogate pair",
         {{"a" + emoji.repeated(3000), 70, 90, "1", "de"}},
         {most - 1, 6001 - (most - 1)}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const QList<BatchUtterance> turns = SonioxBatch::group(row.tokens);
        QList<qsizetype> lengths;
        QString joined;
        for (const BatchUtterance& turn : turns) {
            lengths.append(turn.text.size());
            joined += turn.text;
            // back() needs a turn with text in it. A high surrogate at the end would mean that its
            // low half had gone to the next turn.
            EXPECT_FALSE(turn.text.back().isHighSurrogate());
            EXPECT_EQ(turn.language, "de");
        }
        EXPECT_EQ(lengths, row.lengths);
        QString sent;
        for (const Token& token : row.tokens)
            sent += token.text;
        // Group keeps the blanks at the edges of turns, so plain joining gives back the input.
        // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of millions of
        // characters.
        EXPECT_TRUE(joined == sent);
    }
    // The pieces of one token keep its times.
    for (const BatchUtterance& turn : SonioxBatch::group({{QString(3 * most, u'x'), 70, 90, "1", "de"}})) {
        // The times are not shared out among the pieces, so turns split from one token cover the
        // same span and their starts do not increase.
        EXPECT_EQ(turn.startMs, 70);
        EXPECT_EQ(turn.endMs, 90);
    }
}

// The second argument is the duration if it is already known. Without it the duration comes from
// the tokens: 0 when there are none, 5600 from the last end here. A given 6000 wins over that
// 5600. The time of creation is passed in, so it can be compared exactly.
TEST(SonioxParseTest, DurationAndTurnsFromTheTranscript) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const QByteArray empty = R"({"id": "t", "tokens": []})";
    auto parsed = SonioxBatch::parse(empty, std::nullopt, now);
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE(parsed.value().utterances.isEmpty());
    EXPECT_EQ(parsed.value().audioDurationMs, 0);
    EXPECT_EQ(parsed.value().model, "stt-async-v6");
    EXPECT_EQ(parsed.value().provider, BatchProvider::soniox);
    EXPECT_EQ(parsed.value().createdAt, now);

    // Unknown fields such as "confidence" are ignored, and a null language counts as none.
    const QByteArray tokens = R"({"tokens": [
        {"text": "Hallo", "start_ms": 0, "end_ms": 300, "speaker": "A", "language": "de", "confidence": 0.9},
        {"text": " zusammen", "start_ms": 300, "end_ms": 900, "speaker": "A", "language": "de"},
        {"text": "Hi", "start_ms": 1200, "end_ms": 1400, "speaker": "B", "language": "en"},
        {"text": " again", "start_ms": 5000, "end_ms": 5600, "speaker": "A", "language": null}]})";
    parsed = SonioxBatch::parse(tokens, std::nullopt, now);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().audioDurationMs, 5600);
    // Speakers are numbered in the order they first appear, so "A" becomes "1" and "B" becomes
    // "2", and "A" is "1" again when it returns. The last turn's text loses its leading blank,
    // which group alone would have kept.
    EXPECT_EQ(parsed.value().utterances,
              (QList<BatchUtterance>{{"1", 0, 900, "Hallo zusammen", QString("de")},
                                     {"2", 1200, 1400, "Hi", QString("en")},
                                     {"1", 5000, 5600, "again", std::nullopt}}));
    EXPECT_EQ(SonioxBatch::parse(tokens, 6000, now).value().audioDurationMs, 6000);
}

TEST(SonioxParseTest, UndecodableTranscriptsSayWhatIsWrong) {
    // The rows go from the outside in: not JSON, the wrong top-level type, a missing key, then
    // missing or mistyped fields of one token. A time must be a whole number, so 1.5 is refused
    // rather than rounded, and a speaker must be a string if it is there.
    const struct {
        const char* body;
        const char* mentions;
    } table[] = {
        {"not json", "dataCorrupted"},
        {"[]", "typeMismatch"},
        {R"({"text": "x"})", "keyNotFound: \"tokens\""},
        {R"({"tokens": [{"text": "a", "start_ms": 0}]})", "keyNotFound: \"end_ms\" in tokens[0]"},
        {R"({"tokens": [{"text": "a", "start_ms": 1.5, "end_ms": 2}]})", "\"start_ms\" in tokens[0]"},
        {R"({"tokens": [{"text": 7, "start_ms": 1, "end_ms": 2}]})", "\"text\" in tokens[0]"},
        {R"({"tokens": [{"text": "a", "start_ms": 1, "end_ms": 2, "speaker": 3}]})", "\"speaker\""}};
    for (const auto& row : table) {
        const auto parsed = SonioxBatch::parse(row.body, std::nullopt, QDateTime::currentDateTimeUtc());
        ASSERT_FALSE(parsed.ok()) << row.body;
        EXPECT_EQ(parsed.problem().kind(), BatchError::Kind::unreadableResponse);
        EXPECT_TRUE(parsed.problem().message().contains(QLatin1String(row.mentions)))
            << parsed.problem().message().toStdString();
        // The message has to stay short as well as name the place.
        EXPECT_LE(parsed.problem().message().size(), 200);
    }
}

TEST(SonioxParseTest, TimesOutsideTheFileAreRefusedAndReversedTokensEndWhereTheyStart) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The first token is valid, so a refusal has to name tokens[1]. The arguments are put in as
    // bare text, which makes them JSON numbers. The two-argument arg() replaces both places in one
    // pass.
    const auto body = [](const QString& start, const QString& end) {
        return QStringLiteral(R"({"tokens": [{"text": "a", "start_ms": 0, "end_ms": 10},
                                             {"text": " b", "start_ms": %1, "end_ms": %2}]})")
            .arg(start, end)
            .toUtf8();
    };
    const QString longest = QString::number(WAVExport::maxDurationMs);
    const QString beyond = QString::number(WAVExport::maxDurationMs + 1);
    // Both ends of the range are tried for both times. The values near the 64-bit limit also show
    // that the check comes before any arithmetic that could overflow: 9.2e18 − (−9.2e18) does not
    // fit in a qint64.
    const struct {
        QString start, end;
    } refused[] = {{"-1", "10"},
                   {"20", "-1"},
                   {"9200000000000000000", "9200000000000000000"},
                   {"-9200000000000000000", "9200000000000000000"},
                   {"20", beyond},
                   {beyond, beyond}};
    for (const auto& row : refused) {
        const auto parsed = SonioxBatch::parse(body(row.start, row.end), std::nullopt, now);
        ASSERT_FALSE(parsed.ok()) << row.start.toStdString() << " " << row.end.toStdString();
        EXPECT_EQ(parsed.problem().kind(), BatchError::Kind::unreadableResponse);
        EXPECT_TRUE(parsed.problem().message().contains(QLatin1String("tokens[1]")))
            << parsed.problem().message().toStdString();
    }
    // The whole file is fine, to its last millisecond.
    auto parsed = SonioxBatch::parse(body(longest, longest), std::nullopt, now);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().audioDurationMs, WAVExport::maxDurationMs);
    // A token that ends before it starts ends where it starts, and so does its turn.
    parsed = SonioxBatch::parse(body("5000", "100"), std::nullopt, now);
    ASSERT_TRUE(parsed.ok());
    // The first token ends at 10 and the second starts at 5000, so they form two turns. The second
    // is raised from 100 to 5000 and has length zero instead of a negative one. Tokens without a
    // speaker end up as "1" here, since parse numbers them like any other speaker, whereas group
    // gives "0".
    EXPECT_EQ(parsed.value().utterances,
              (QList<BatchUtterance>{{"1", 0, 10, "a", std::nullopt}, {"1", 5000, 5000, "b", std::nullopt}}));
    // The status answer's audio duration is a time of the file too.
    for (const char* duration : {"-5", "9200000000000000000"}) {
        const auto status = SonioxAnswers::decodeTranscription(
            QStringLiteral(R"({"id": "t", "status": "completed", "audio_duration_ms": %1})")
                .arg(QLatin1String(duration))
                .toUtf8(),
            BatchProvider::soniox);
        EXPECT_FALSE(status.ok()) << duration;
    }
}

// What the service says besides the tokens' texts stays short however much it sends: a language
// beyond any language code is none, a job's error is cut to what an HTTP error's body gives.
TEST(SonioxParseTest, LanguagesAndJobErrorsAreBounded) {
    // Building the body with QJsonDocument avoids escaping by hand. The lambda returns a value,
    // and ASSERT macros work only in functions returning void, so it uses EXPECT and tests ok()
    // again before reading the token.
    const auto languageOf = [](const QString& code) {
        const QByteArray body =
            QJsonDocument(
                QJsonObject{
                    {"tokens", QJsonArray{QJsonObject{
                                   {"text", "a"}, {"start_ms", 0}, {"end_ms", 10}, {"language", code}}}}})
                .toJson();
        const auto transcript = SonioxAnswers::decodeTranscript(body, BatchProvider::soniox);
        EXPECT_TRUE(transcript.ok());
        return transcript.ok() ? transcript.value().tokens.at(0).language : std::nullopt;
    };
    EXPECT_EQ(languageOf("de"), "de");
    // 35 characters is the longest code kept. One more drops the language entirely instead of
    // cutting it, since a cut code would name something else; the transcript itself still decodes.
    EXPECT_EQ(languageOf(QString(35, u'x')), QString(35, u'x'));
    EXPECT_EQ(languageOf(QString(36, u'x')), std::nullopt);
    EXPECT_EQ(languageOf(QString(10 << 20, u'x')), std::nullopt);

    const QString huge(10 << 20, u'y');
    const auto job = SonioxAnswers::decodeTranscription(
        QJsonDocument(
            QJsonObject{{"id", "t"}, {"status", "error"}, {"error_type", huge}, {"error_message", huge}})
            .toJson(),
        BatchProvider::soniox);
    // A job that failed is still a readable answer: decoding succeeds and carries the error as
    // data. Unlike a language, its texts are cut to 500 characters, not dropped.
    ASSERT_TRUE(job.ok());
    EXPECT_EQ(job.value().errorType, huge.left(500));
    EXPECT_EQ(job.value().errorMessage, huge.left(500));
}

TEST(SonioxStepsTest, CreateBody) {
    BatchOptions options;
    options.speakers = BatchOptions::SpeakerHint::exactly(2);
    options.useEURegion = true;
    // The objects are compared whole, so an extra key would fail. Neither the number of speakers
    // nor the region appears in the body; the region shows in the base address instead. Without
    // languages the hints are an empty array, and without key terms there is no "context" at all.
    EXPECT_EQ(SonioxBatch::createBody("file-1", options),
              (QJsonObject{{"model", "stt-async-v6"},
                           {"file_id", "file-1"},
                           {"language_hints", QJsonArray()},
                           {"enable_speaker_diarization", true},
                           {"enable_language_identification", true}}));
    options.languages = {"de", "en"};
    options.keyterms = {"Veskara", "Halvorex"};
    const QJsonObject body = SonioxBatch::createBody("file-1", options);
    EXPECT_EQ(body.value("language_hints"), QJsonArray({"de", "en"}));
    EXPECT_EQ(body.value("context"), QJsonObject({{"terms", QJsonArray({"Veskara", "Halvorex"})}}));
}

TEST(SonioxStepsTest, BaseOfDirectAndRelayClients) {
    const auto http =
        std::make_shared<batchtest::ScriptedHTTP>([](const auto&) { return batchtest::json(200, ""); });
    const Poller poller(std::chrono::seconds(3), std::chrono::seconds(1800));
    BatchOptions eu;
    eu.useEURegion = true;
    const SonioxBatch direct("key", http, poller);
    EXPECT_EQ(direct.authorization(), "Bearer key");
    EXPECT_EQ(direct.base({}), "https://api.soniox.com/v1");
    EXPECT_EQ(direct.base(eu), "https://api.eu.soniox.com/v1");

    // One trailing slash is removed so that a path can be appended with its own; of two, one
    // stays. The EU option is passed here too and changes nothing, because a relay's address is
    // used as configured. Relay clients also sign with "Token" where direct ones use "Bearer".
    const struct {
        const char* base;
        const char* used;
    } table[] = {{"https://relay.example/v1/soniox", "https://relay.example/v1/soniox"},
                 {"https://relay.example/v1/soniox/", "https://relay.example/v1/soniox"},
                 {"https://relay.example/v1/soniox//", "https://relay.example/v1/soniox/"}};
    for (const auto& row : table) {
        const SonioxBatch relay = SonioxBatch::zenth(QUrl(row.base), "cred", nullptr, http, poller);
        EXPECT_EQ(relay.base(eu), QString::fromUtf8(row.used)) << row.base;
        EXPECT_EQ(relay.authorization(), "Token cred");
        EXPECT_EQ(relay.license(), "cred");
    }
}

TEST(SonioxStepsTest, ServiceIdsThatWouldChangeTheAddressAreRefused) {
    // An id becomes part of a request path, so characters that end or divide a path, a percent
    // sign, blanks and non-ASCII letters are out. Ids made of dots alone are refused, as "." and
    // ".." are path steps, but dots beside other characters are fine, as "...a" shows.
    for (const char* usable : {"f1a2b3c4-0000-4a4a-9b9b-0123456789ab", "file_1", "a.b", "...a"})
        EXPECT_TRUE(SonioxBatch::isUsableID(QString::fromUtf8(usable))) << usable;
    for (const char* refused : {"", ".", "..", "...", "../account", "a/b", "a?b", "a#b", "a%2Fb", "a b", "ä"})
        EXPECT_FALSE(SonioxBatch::isUsableID(QString::fromUtf8(refused))) << refused;
    // The characters are fine here; the length alone rules it out.
    EXPECT_FALSE(SonioxBatch::isUsableID(QString(257, 'a')));
}

TEST(SonioxStepsTest, WhichFailuresMeanTheRelayIsUnavailable) {
    // Of the HTTP statuses, 429 and the 5xx ones count as unavailable, while the other 4xx ones
    // are answers about the request or account. A timeout in transport counts, but
    // BatchError::timedOut does not, and neither does a local file that cannot be read. A new kind
    // of failure needs a decision here.
    const struct {
        BatchFailure failure;
        bool unavailable;
    } table[] = {
        {BatchError::http(BatchProvider::soniox, 429, ""), true},
        {BatchError::http(BatchProvider::soniox, 500, ""), true},
        {BatchError::http(BatchProvider::soniox, 503, ""), true},
        {BatchError::http(BatchProvider::soniox, 400, ""), false},
        {BatchError::http(BatchProvider::soniox, 401, ""), false},
        {BatchError::http(BatchProvider::soniox, 402, ""), false},
        {BatchError::http(BatchProvider::soniox, 404, ""), false},
        {zenthaccess::ZenthDeviceProblem::clock, true},
        {zenthaccess::ZenthDeviceProblem::signing, true},
        {zenthaccess::ZenthDeviceProblem::unavailable, true},
        {zenthaccess::TransportFailure{QNetworkReply::ConnectionRefusedError}, true},
        {zenthaccess::TransportFailure{QNetworkReply::HostNotFoundError}, true},
        {zenthaccess::TransportFailure{QNetworkReply::TimeoutError, true}, true},
        {BatchError::providerFailed(BatchProvider::soniox, "x"), false},
        {BatchError::timedOut(BatchProvider::soniox), false},
        {BatchError::unreadableResponse(BatchProvider::soniox, "x"), false},
        {AudioFileError(AudioFileError::Kind::read, ENOENT), false},
        // Giving a run up is no sign of an unavailable relay: nothing falls back because of it.
        {Cancelled{}, false},
    };
    // The index goes into the message because several rows have similar descriptions.
    for (std::size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(SonioxBatch::isProxyUnavailable(table[i].failure), table[i].unavailable)
            << i << ": " << table[i].failure.description().toStdString();
}

TEST(HTTPClientTest, ErrorMessageIsTheBodysFirst500BytesWhenTheyAreText) {
    // The cut is made in bytes and comes before decoding. A body that is valid as a whole can
    // therefore give an empty message when the cut splits a character.
    EXPECT_EQ(HTTPClient::errorMessage(QByteArray(2000, 'x')), QString(500, 'x'));
    EXPECT_EQ(HTTPClient::errorMessage("kaputt"), "kaputt");
    EXPECT_EQ(HTTPClient::errorMessage(""), "");
    // 499 ASCII bytes, then "ä" (two bytes) cut in half at byte 500.
    EXPECT_EQ(HTTPClient::errorMessage(QByteArray(499, 'x') + "\xc3\xa4 more"), "");
    // 498 + 2 = 500, so the whole "ä" just fits and the text is kept.
    EXPECT_EQ(HTTPClient::errorMessage(QByteArray(498, 'x') + "\xc3\xa4 more"), QString(498, 'x') + "ä");
    // The size is given because the bytes are binary data. 0x89 cannot begin a UTF-8 character, so
    // the result is empty, not partly decoded.
    EXPECT_EQ(HTTPClient::errorMessage(QByteArray("\x89PNG\r\n\x1a\n\xff\xfe", 10)), "");
}

TEST(HTTPClientTest, CheckedPassesOnlyStatuses200To299) {
    // The scripted answer reads these two by reference. One client can thus serve all the cases,
    // as long as they are set before the request goes out.
    int status = 0;
    QByteArray body;
    auto http =
        std::make_shared<batchtest::ScriptedHTTP>([&](const auto&) { return batchtest::json(status, body); });
    const auto checked = [&](int answerStatus, const QByteArray& answerBody) {
        status = answerStatus;
        body = answerBody;
        zenthaccess::HttpRequest request;
        request.url = QUrl("https://example.invalid/x");
        std::optional<zenthaccess::Outcome<QByteArray, BatchFailure>> result;
        http->checked(request, BatchProvider::soniox, std::nullopt, [&](auto outcome) { result = outcome; });
        // The callback writes to a local variable, so the lambda must not return before it has
        // run; waiting here ensures that.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
        return *result;
    };
    for (const int ok : {200, 204, 299}) {
        const auto result = checked(ok, ok == 204 ? QByteArray() : QByteArray("body"));
        ASSERT_TRUE(result.ok()) << ok;
        EXPECT_EQ(result.value(), ok == 204 ? QByteArray() : QByteArray("body"));
    }
    // 199 and 300 are the nearest neighbours of the accepted range, and 0 is no HTTP status at
    // all. The error has to carry provider, status and body text, which the comparison with a
    // freshly built BatchError covers.
    for (const int refused : {199, 300, 404, 0}) {
        const auto result = checked(refused, "nope");
        ASSERT_FALSE(result.ok()) << refused;
        EXPECT_EQ(*result.problem().get<BatchError>(),
                  BatchError::http(BatchProvider::soniox, refused, "nope"));
    }
    // A body that is not text leaves the generic text ending in the dash.
    EXPECT_EQ(checked(503, QByteArray("\xff\xfe\xfd", 3)).problem().description(), "Soniox: HTTP 503 – ");
}

TEST(HTTPClientTest, CheckedSendsTheRequestUnchangedOrTheFileAsItsBody) {
    auto http =
        std::make_shared<batchtest::ScriptedHTTP>([](const auto&) { return batchtest::json(200, "ok"); });
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("audio.bin"), "audio bytes");
    zenthaccess::HttpRequest request;
    request.url = QUrl("https://example.invalid/files");
    request.method = "POST";
    request.body = "own body";
    request.setHeader("X-Test", "1");
    int answered = 0;
    http->checked(request, BatchProvider::soniox, std::nullopt, [&](auto) { ++answered; });
    // The same request is sent again, now with a file. The path is handed on separately, and the
    // file has to exist by then, since its bytes are recorded.
    http->checked(request, BatchProvider::soniox, dir.file("audio.bin"), [&](auto) { ++answered; });
    // Both answers must be in before the recorded requests are indexed. They are read in the order
    // of the two calls above.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return answered == 2; }));
    EXPECT_EQ(http->sent[0].request.body, "own body");
    EXPECT_EQ(http->sent[0].file, std::nullopt);
    EXPECT_EQ(http->sent[0].request.header("X-Test"), "1");
    EXPECT_EQ(http->sent[1].file, dir.file("audio.bin"));
    EXPECT_EQ(http->sent[1].fileBytes, "audio bytes");
}

} // namespace
