/*
 * Checks both directions of the Soniox protocol: the messages and requests that SonioxWire builds,
 * and the events that SonioxParser derives from the service's answers. The helpers build token
 * messages as JSON and the segments expected from them, so a parser test feeds in strings and
 * compares the returned WireEvent lists, where order counts. A parser keeps its open segment from
 * one parse() to the next, and drain() hands out what is still open. Tests that try several
 * unrelated messages therefore make a fresh parser for each, except where surviving state is the
 * point.
 */
#include "LiveTranscription/SonioxWire.h"

#include "LiveTranscription/SonioxParser.h"
#include "TestSupport.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace livetranscription;

namespace {

// Both callers compare the whole configuration as one string, so there must be a single message
// and it must be text.
QString opening(const SonioxWire& wire) {
    const auto messages = wire.openingMessages();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.at(0).kind, SocketMessage::Kind::text);
    return messages.at(0).text;
}

// Speaker and language left out stay nullopt, which is not equal to an empty string; a segment
// from tokens without a speaker has to compare equal to this.
WireSegment ws(qint64 start, qint64 end, const QString& text, std::optional<QString> speaker = std::nullopt,
               std::optional<QString> language = std::nullopt) {
    return {start, end, text, speaker, language};
}

// "tokens" is inserted last, so it would replace a key of that name in extra. extra carries the
// fields beside the list, such as final_audio_proc_ms.
QString tokens(const QJsonArray& list, const QJsonObject& extra = {}) {
    QJsonObject object = extra;
    object.insert("tokens", list);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A value that is not given leaves its key out of the JSON instead of writing null or 0, so a test
// can tell a token without a start from one that starts at 0.
QJsonObject token(const QString& text, bool final, std::optional<int> start = std::nullopt,
                  std::optional<int> end = std::nullopt, const QString& speaker = {},
                  const QString& language = {}) {
    QJsonObject object{{"text", text}, {"is_final", final}};
    if (start) object.insert("start_ms", *start);
    if (end) object.insert("end_ms", *end);
    if (!speaker.isEmpty()) object.insert("speaker", speaker);
    if (!language.isEmpty()) object.insert("language", language);
    return object;
}

} // namespace

// QJsonObject keeps its keys sorted, which makes the text stable enough to compare as a string.
// Without hints the languages are de and en, and without terms there is no context key at all.
TEST(SonioxWireTest, OpeningMessageIsTheSortedConfiguration) {
    const SonioxWire plain(false, false, {}, std::nullopt, {}, nullptr);
    EXPECT_EQ(
        opening(plain),
        R"({"audio_format":"pcm_s16le","enable_endpoint_detection":true,"enable_language_identification":true,)"
        R"("enable_speaker_diarization":false,"language_hints":["de","en"],"model":"stt-rt-v6","num_channels":1,)"
        R"("sample_rate":16000})");
    // Twelve hints against a limit of ten: l0 to l9 are expected in the message, l10 and l11 are
    // cut off.
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(QStringLiteral("l%1").arg(i));
    // The slash in "TCP/IP" is expected as \/. JSON reads both forms as the same character, but
    // this comparison is of the text, so the escaping is pinned too.
    const SonioxWire rich(true, true, {"Kelto", "TCP/IP"}, std::nullopt, twelve, nullptr);
    EXPECT_EQ(
        opening(rich),
        R"({"audio_format":"pcm_s16le","context":{"terms":["Kelto","TCP\/IP"]},"enable_endpoint_detection":true,)"
        R"("enable_language_identification":true,"enable_speaker_diarization":true,)"
        R"("language_hints":["l0","l1","l2","l3","l4","l5","l6","l7","l8","l9"],"model":"stt-rt-v6",)"
        R"("num_channels":1,"sample_rate":16000})");
}

TEST(SonioxWireTest, ContractValues) {
    const SonioxWire wire(false, false, {}, std::nullopt, {}, nullptr);
    EXPECT_EQ(wire.providerName(), "Soniox");
    EXPECT_EQ(wire.keepAliveMessage(), SocketMessage::fromText(R"({"type":"keepalive"})"));
    // The 20 characters leave no room for a blank: 6 for "type" with its quotes, 11 for
    // "keepalive" with its quotes, the colon and two braces.
    EXPECT_EQ(wire.keepAliveMessage().text.size(), 20);
    EXPECT_EQ(wire.keepAliveInterval(), std::chrono::seconds(8));
    EXPECT_EQ(wire.endOfAudioMessage(), SocketMessage::fromText(QString()));
    auto parser = wire.makeParser();
    // A parser that has read nothing has no open segment to close, and draining it twice changes
    // nothing.
    EXPECT_TRUE(parser->drain().empty());
    EXPECT_TRUE(parser->drain().empty());
}

// The first constructor flag picks the region host. The key given to request() ends up in the
// Authorization header as a Bearer credential.
TEST(SonioxWireTest, RequestGoesToTheRegionHostOrTheRelay) {
    const SonioxWire global(false, false, {}, std::nullopt, {}, nullptr);
    const auto direct = global.request(QStringLiteral("k1"));
    EXPECT_EQ(direct.url, QUrl("wss://stt-rt.soniox.com/transcribe-websocket"));
    EXPECT_EQ(direct.header("Authorization"), QByteArray("Bearer k1"));
    EXPECT_EQ(direct.timeout, std::chrono::seconds(60));
    const SonioxWire eu(true, false, {}, std::nullopt, {}, nullptr);
    EXPECT_EQ(eu.request(QStringLiteral("k1")).url.host(), SonioxWire::host(true));
    EXPECT_NE(SonioxWire::host(true), SonioxWire::host(false));

    // With a relay its URL and credential go in as given: neither the region flag nor the key
    // passed to request() shows in the result.
    const SonioxWire relay(true, false, {}, SonioxProxy{QUrl("wss://relay.example/v1/stt/live"), "Token abc"},
                           {}, nullptr);
    const auto proxied = relay.request(QStringLiteral("unused"));
    EXPECT_EQ(proxied.url, QUrl("wss://relay.example/v1/stt/live"));
    EXPECT_EQ(proxied.header("Authorization"), QByteArray("Token abc"));
}

TEST(SonioxWireTest, RelayRequestThatCannotBeSignedIsNotMadeAtAll) {
    // A device whose key cannot be kept cannot sign.
    class RefusingStore : public zenthaccess::ZenthDeviceStore {
    public:
        std::optional<QString> value(const QString&) const override { return std::nullopt; }
        bool set(const std::optional<QString>&, const QString&) override { return false; }
    };
    support::ManualClock clock;
    // The transport fails the test when it is called, so an attempt to reach a server on the way
    // to the signature would be noticed.
    auto device = std::make_shared<zenthaccess::ZenthDevice>(
        std::make_shared<RefusingStore>(),
        [](const zenthaccess::HttpRequest&, zenthaccess::TransportCallback) {
            ADD_FAILURE() << "nothing is sent";
        },
        clock);
    // A credential starting with "Token " together with a device is the combination that asks for
    // a signature.
    const SonioxWire relay(true, false, {}, SonioxProxy{QUrl("wss://relay.example/v1/stt/live"), "Token abc"},
                           {}, device);
    QObject context;
    // Stays empty until the callback has run, which lets the test tell "not answered yet" from
    // "answered without a request".
    std::optional<PreparedRequest> prepared;
    relay.preparedRequest(QString(), &context, [&](PreparedRequest p) { prepared = p; });
    EXPECT_FALSE(prepared) << "answers from the event loop, not inside the call";
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return prepared.has_value(); }));
    // A failed preparation still answers: no request, a text for the user, and permanent set.
    EXPECT_FALSE(prepared->request);
    EXPECT_EQ(prepared->problem, "Dieses Gerät kann seine Anfragen nicht signieren.");
    EXPECT_TRUE(prepared->permanent);

    // A direct wire and a relay without a "Token " credential go out as built.
    const SonioxWire other(true, false, {}, SonioxProxy{QUrl("wss://relay.example/x"), "Bearer x"}, {},
                           device);
    // Without the reset the answer of the first call would still be there, and the wait below
    // would end at once on the old value.
    prepared.reset();
    other.preparedRequest(QString(), &context, [&](PreparedRequest p) { prepared = p; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return prepared.has_value(); }));
    ASSERT_TRUE(prepared->request);
    EXPECT_EQ(prepared->request->header("Authorization"), QByteArray("Bearer x"));
    EXPECT_FALSE(prepared->request->header("x-sig"));
}

// The pause runs from the end of one token to the start of the next: 1500 - 100 = 1400 ms keeps
// them together, 1700 - 100 = 1600 ms splits, so the limit lies between. A token without a start
// gives no pause to measure, even when its end is far off at 9000.
TEST(SonioxParserTest, PauseAndSpeakerCloseSegments) {
    struct Case {
        const char* name;
        QJsonArray tokens;
        // Segments closed while parsing. The second token's segment is still open then and is not
        // counted, as drain() is not called: 0 means together, 1 means split.
        int finals;
    };
    const Case cases[] = {
        {"1400 ms apart stay together",
         {token(" a", true, 0, 100, "1"), token(" b", true, 1500, 1600, "1")},
         0},
        {"1600 ms apart split", {token(" a", true, 0, 100, "1"), token(" b", true, 1700, 1800, "1")}, 1},
        {"no start never splits by pause",
         {token(" a", true, 0, 100, "1"), token(" b", true, std::nullopt, 9000, "1")},
         0},
        {"other speaker splits", {token(" a", true, 0, 100, "1"), token(" b", true, 100, 200, "2")}, 1},
        {"speaker and none split", {token(" a", true, 0, 100, "1"), token(" b", true, 100, 200)}, 1},
        {"language change does not split",
         {token(" a", true, 0, 100, "", "de"), token(" b", true, 100, 200, "", "en")},
         0},
    };
    for (const Case& c : cases) {
        SonioxParser parser;
        int finals = 0;
        for (const auto& event : parser.parse(tokens(c.tokens)))
            finals += std::holds_alternative<WireFinal>(event);
        EXPECT_EQ(finals, c.finals) << c.name;
    }
}

// The marker closes the segment without adding its own text. The final runs from the first token's
// start to the last one's end, 100 to 600, progress follows up to that end, and the word after the
// marker begins a new preview. The blank before "und" is trimmed.
TEST(SonioxParserTest, EndMarkerClosesTheSegment) {
    SonioxParser parser;
    const auto events = parser.parse(
        tokens({token("Guten", true, 100, 300, "1", "de"), token(" Tag", true, 350, 600, "1", "de"),
                token("<end>", true), token(" und", false, 700, 800, "1", "de")}));
    const std::vector<WireEvent> expected{WireFinal{ws(100, 600, "Guten Tag", "1", "de")}, WireProgress{600},
                                          WireVolatile{ws(700, 800, "und", "1", "de")}};
    EXPECT_EQ(events, expected);
}

// The preview shows the whole open segment: final " Hallo" from the first message plus the two
// words still in the works, from 0 to 600. It keeps speaker A although the new words are B's;
// another speaker among words that are not final closes nothing.
TEST(SonioxParserTest, PreviewBeginsWithTheOpenFinalTokens) {
    SonioxParser parser;
    parser.parse(tokens({token(" Hallo", true, 0, 200, "A")}, {{"final_audio_proc_ms", 200}}));
    const auto events =
        parser.parse(tokens({token(" wie", false, 300, 400, "B"), token(" geht's", false, 400, 600, "B")}));
    const std::vector<WireEvent> expected{WireVolatile{ws(0, 600, "Hallo wie geht's", "A")}};
    EXPECT_EQ(events, expected);
}

// Progress lets the transcriber drop audio it would otherwise send again after a lost connection.
// With a segment still open, the reported 600 is therefore held back, as confirming it would give
// up audio whose text has not been delivered as a final.
TEST(SonioxParserTest, ProgressOnlyWithoutAnOpenSegment) {
    SonioxParser parser;
    // A message without tokens still yields an empty preview, which clears the one shown before.
    EXPECT_EQ(parser.parse(tokens({}, {{"final_audio_proc_ms", 500}})),
              (std::vector<WireEvent>{WireProgress{500}, WireVolatile{std::nullopt}}));
    EXPECT_EQ(parser.parse(tokens({token(" x", true, 0, 100)}, {{"final_audio_proc_ms", 600}})),
              (std::vector<WireEvent>{WireVolatile{ws(0, 100, "x")}}));
}

// The order matters to the receiver: the last text first, then the progress that confirms it, then
// the cleared preview, and the end of the stream last. Nothing is left for drain().
TEST(SonioxParserTest, FinishedClosesTheOpenSegment) {
    SonioxParser parser;
    parser.parse(tokens({token(" offen", true, 10, 90)}));
    EXPECT_EQ(parser.parse(R"({"tokens":[],"finished":true})"),
              (std::vector<WireEvent>{WireFinal{ws(10, 90, "offen")}, WireProgress{90},
                                      WireVolatile{std::nullopt}, WireFinished{}}));
    EXPECT_TRUE(parser.drain().empty());
}

// drain() closes the segment as an end marker would, with a final and then progress up to its end.
// The language is en although the first token was de. A second drain() finds nothing, so the text
// cannot come out twice.
TEST(SonioxParserTest, DrainClosesWhatIsOpen) {
    SonioxParser parser;
    parser.parse(tokens({token(" a", true, 10, 90, "", "de"), token(" b", true, 90, 100, "", "en"),
                         token(" c", true, 100, 120, "", "en")}));
    EXPECT_EQ(parser.drain(), (std::vector<WireEvent>{WireFinal{ws(10, 120, "a b c", std::nullopt, "en")},
                                                      WireProgress{120}}));
    EXPECT_TRUE(parser.drain().empty());
}

// With an error_code the text comes from error_message, else error_type, else "Fehler" and the
// code. The first flag of WireError says whether trying again makes sense: yes for 408 and 503, no
// for 401 and 403. Tokens beside a reported error are not read.
TEST(SonioxParserTest, Errors) {
    struct Case {
        QString message;
        std::vector<WireEvent> events;
    };
    // The last case is an error text without a code or a fallback that the parser does not take
    // for an error: its tokens are read as usual, and the missing times become 0.
    const Case cases[] = {
        {R"({"error_code":401,"error_message":"Invalid API key"})",
         {WireError{"Invalid API key (401)", false}}},
        {R"({"error_code":403,"error_type":"forbidden"})", {WireError{"forbidden (403)", false}}},
        {R"({"error_code":503})", {WireError{"Fehler 503 (503)", true}}},
        {R"({"error_code":408,"error_message":"timeout","tokens":[{"text":"x","is_final":true}]})",
         {WireError{"timeout (408)", true}}},
        {R"({"error":"stt_unavailable","tokens":[{"text":"x","is_final":true}]})",
         {WireError{"stt_unavailable", false, true}}},
        {R"({"error":"quota","fallback":"local"})", {WireError{"quota", false, true}}},
        {R"({"error":"something","tokens":[{"text":" x","is_final":false}]})", {WireVolatile{ws(0, 0, "x")}}},
    };
    for (const Case& c : cases) {
        SonioxParser parser;
        EXPECT_EQ(parser.parse(c.message), c.events) << c.message.toStdString();
    }
}

// One bad token spoils its whole message. The result is entirely empty, without even the empty
// preview that a readable message without tokens gives.
TEST(SonioxParserTest, UnreadableMessagesAreIgnoredWhole) {
    SonioxParser parser;
    parser.parse(tokens({token(" offen", true, 10, 90)}));
    for (const char* message :
         {"kein json", "[]", R"({"tokens":[{"text":"x"}]})", R"({"tokens":[{"is_final":true}]})",
          R"({"tokens":[{"text":"x","is_final":true,"start_ms":"1"}]})", R"({"final_audio_proc_ms":1.5})"})
        EXPECT_TRUE(parser.parse(QString::fromUtf8(message)).empty()) << message;
    // Two events, the final and its progress: the messages refused in between neither closed nor
    // changed the segment opened before them.
    EXPECT_EQ(parser.drain().size(), 2u) << "the open segment survives";
}

TEST(SonioxParserTest, AnEndlessSegmentIsClosedAtAWordOnceLongAndNothingIsLost) {
    // 20 000 answers of one speaker without a pause or an end marker, each one final word and a
    // word still in the works: no preview and no final may grow with the number of answers.
    SonioxParser parser;
    // Finals come without their leading blank, so one is put back before each when they are
    // joined; otherwise the text could not equal the words as sent.
    QString finals;
    qsizetype longestPreview = 0;
    int closed = 0;
    for (int i = 0; i < 20000; ++i) {
        // i % 10 keeps each word at three characters with its blank, which the bounds below count
        // on. Tokens follow each other after 10 ms, far too little to split by pause.
        const QString word = QStringLiteral(" w%1").arg(i % 10);
        for (const auto& event :
             parser.parse(tokens({token(word, true, i * 100, i * 100 + 90, "1"),
                                  token(QStringLiteral(" vorschau"), false, i * 100 + 90, i * 100 + 99, "1")}))) {
            if (const auto* preview = std::get_if<WireVolatile>(&event); preview && preview->segment)
                longestPreview = std::max(longestPreview, preview->segment->text.size());
            if (const auto* final = std::get_if<WireFinal>(&event)) {
                ++closed;
                // A segment is closed at a word boundary once it is long, so it may exceed the
                // length by one word of three characters.
                EXPECT_LE(final->segment.text.size(), SonioxParser::longestSegment + 3);
                // Closed between words: every final is whole words.
                EXPECT_TRUE(final->segment.text.startsWith(QLatin1Char('w'))) << final->segment.text.left(20).toStdString();
                finals += QLatin1Char(' ') + final->segment.text;
            }
        }
    }
    // The 3 is again the one word too many, the 9 is the length of " vorschau", which the preview
    // adds to the open text.
    EXPECT_LE(longestPreview, SonioxParser::longestSegment + 3 + 9);
    // About 60 000 characters arrive in all, so about 60 000 / longestSegment finals are due. One
    // less is allowed for the rest that drain() closes.
    EXPECT_GE(closed, 20000 * 3 / SonioxParser::longestSegment - 1);
    for (const auto& event : parser.drain())
        if (const auto* final = std::get_if<WireFinal>(&event)) finals += QLatin1Char(' ') + final->segment.text;
    QString all;
    for (int i = 0; i < 20000; ++i)
        all += QStringLiteral(" w%1").arg(i % 10);
    EXPECT_EQ(finals, all) << "every word reaches a final, once, in order";

    // Writing without blanks is closed too, at twice the length.
    SonioxParser unspaced;
    qsizetype longestFinal = 0;
    // Three times the length arrives one character at a time: the first two thirds come out as one
    // final of exactly 2 * longestSegment, the rest stays open and is not counted.
    for (int i = 0; i < 3 * SonioxParser::longestSegment; ++i)
        for (const auto& event : unspaced.parse(tokens({token(QStringLiteral("字"), true, i * 10, i * 10 + 9, "1")})))
            if (const auto* final = std::get_if<WireFinal>(&event))
                longestFinal = std::max(longestFinal, final->segment.text.size());
    EXPECT_EQ(longestFinal, 2 * SonioxParser::longestSegment);
}

// One token of 10 MiB, final or not, open segment or none: no final and no preview is longer than
// a segment may be, and the final text is all there, in order.
TEST(SonioxParserTest, AHugeTokenIsSplitIntoSegmentsAndThePreviewCut) {
    // Twice the segment length is the hard limit, since the token has no blank at which it could
    // be closed earlier.
    const qsizetype bound = 2 * SonioxParser::longestSegment;
    QString huge;
    huge.reserve(10 << 20);
    while (huge.size() < (10 << 20))
        huge += QStringLiteral("ab😀"); // surrogate pairs at every third position
    struct Case {
        const char* name;
        bool final;
        bool opened; // an open segment before the token
    };
    for (const Case& c : {Case{"final", true, false}, Case{"final after open words", true, true},
                          Case{"preview", false, false}, Case{"preview after open words", false, true}}) {
        SonioxParser parser;
        QString expected;
        // The open words belong in front of the huge text and lose only their leading blank.
        if (c.opened) {
            parser.parse(tokens({token(QStringLiteral(" schon offen"), true, 0, 100, "1")}));
            expected = QStringLiteral("schon offen");
        }
        std::vector<WireEvent> events = parser.parse(tokens({token(huge, c.final, 200, 300, "1")}));
        // The rest after the last split comes out here. Without it the comparison of the whole
        // text would miss its end.
        for (auto& event : parser.drain())
            events.push_back(std::move(event));
        QString finals;
        qsizetype longestPreview = 0;
        for (const WireEvent& event : events) {
            if (const auto* final = std::get_if<WireFinal>(&event)) {
                EXPECT_LE(final->segment.text.size(), bound) << c.name;
                // A high surrogate is the first half of a pair; at the end of a text it would mean
                // that the emoji was torn apart between two segments.
                EXPECT_FALSE(final->segment.text.back().isHighSurrogate())
                    << c.name << ": a pair cut in half";
                // Joined without a blank, unlike the word test above: the pieces of this token are
                // cut where there is no blank to trim.
                finals += final->segment.text;
            }
            if (const auto* preview = std::get_if<WireVolatile>(&event); preview && preview->segment) {
                longestPreview = std::max(longestPreview, preview->segment->text.size());
                EXPECT_FALSE(preview->segment->text.back().isHighSurrogate()) << c.name;
            }
        }
        EXPECT_LE(longestPreview, bound) << c.name;
        // Text that is not final must not turn into a final by draining, so in the preview cases
        // just the words opened before are expected.
        if (c.final)
            EXPECT_EQ(finals, expected + huge) << c.name << ": nothing lost";
        else
            EXPECT_EQ(finals, expected) << c.name;
    }
}

// Times that cannot be of the stream: a negative one makes the message unreadable; an end before
// the start is cut to the start, in a token and in a segment.
TEST(SonioxParserTest, ImpossibleTimesAreRefusedOrCut) {
    for (const char* message : {
             R"({"tokens":[{"text":" x","is_final":true,"start_ms":-9000000000000000,"end_ms":100}]})",
             R"({"tokens":[{"text":" x","is_final":true,"start_ms":0,"end_ms":-1}]})",
             R"({"tokens":[{"text":" x","is_final":false,"start_ms":-5,"end_ms":10}]})",
             R"({"tokens":[],"final_audio_proc_ms":-1})",
         }) {
        SonioxParser parser;
        EXPECT_TRUE(parser.parse(QString::fromUtf8(message)).empty()) << message;
        // The refused token must not have opened a segment either.
        EXPECT_TRUE(parser.drain().empty()) << message;
    }
    struct Case {
        QJsonArray tokens;
        WireSegment segment;
    };
    // Expected ends: 1000 before the start 5000 becomes 5000; the second token's 2000 is raised to
    // its own start 3200, which then ends the segment; a missing end counts as the start, 700.
    const Case cases[] = {
        {{token(" rückwärts", true, 5000, 1000)}, ws(5000, 5000, "rückwärts")},
        {{token(" a", true, 3000, 3100), token(" b", true, 3200, 2000)}, ws(3000, 3200, "a b")},
        {{token(" ohne Ende", true, 700)}, ws(700, 700, "ohne Ende")},
    };
    for (const Case& c : cases) {
        SonioxParser parser;
        parser.parse(tokens(c.tokens));
        const std::vector<WireEvent> drained = parser.drain();
        // Stops here when nothing came out, because front() of an empty vector is undefined.
        ASSERT_FALSE(drained.empty());
        EXPECT_EQ(drained.front(), WireEvent(WireFinal{c.segment})) << c.segment.text.toStdString();
    }
}

// The parser tests compare whole event lists and rely on this: no preview differs from a preview
// with empty text, and errors differ by their flag alone.
TEST(WireEventTest, Equality) {
    EXPECT_EQ(WireEvent(WireVolatile{std::nullopt}), WireEvent(WireVolatile{std::nullopt}));
    EXPECT_NE(WireEvent(WireVolatile{std::nullopt}), WireEvent(WireVolatile{ws(0, 0, "")}));
    EXPECT_NE(WireEvent(WireError{"x", true}), WireEvent(WireError{"x", false}));
}
