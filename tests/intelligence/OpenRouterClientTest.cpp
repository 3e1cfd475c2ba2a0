#include "Intelligence/OpenRouterClient.h"

#include "ChatService.h"
#include "FakeService.h"
#include "TestSupport.h"
#include "ZenthAccess/HalvorexAPI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using intelligence::AIFailure;
using intelligence::OpenRouterClient;
using intelligence::SummaryError;
using zenthaccess::ProxyUsage::Feature;

namespace {

// The chat-completions stand-in for the whole suite, and a transport on a manual clock.
class GatewayTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    void SetUp() override {
        if (!service) {
            auto started = std::make_unique<testsupport::ChatService>();
            QString error;
            ASSERT_TRUE(started->start(&error)) << error.toStdString();
            service = started.release();
        }
        service->reset();
        transport = std::make_unique<zenthaccess::NetworkTransport>(clock);
    }
    OpenRouterClient client(const QString& key = QStringLiteral("sk-or-test")) const {
        return OpenRouterClient(key, transport->sender(), service->endpoint());
    }

    static testsupport::ChatService* service;
    support::ManualClock clock;
    std::unique_ptr<zenthaccess::NetworkTransport> transport;
};
testsupport::ChatService* GatewayTest::service = nullptr;

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST_F(GatewayTest, RequestIsTheOneTheServiceTakes) {
    struct Case {
        QString model;
        bool anthropic;
    };
    const Case cases[] = {{"anthropic/claude-haiku-5.5", true},
                          {"openai/gpt-6-luna", false},
                          {"gemini", false},
                          {"meta/anthropic/x", false}};
    for (const Case& c : cases) {
        service->reset();
        const auto outcome = testsupport::completeNow(client(), c.model, "Anweisung", "Material ä");
        ASSERT_TRUE(outcome && outcome->ok()) << c.model.toStdString();
        EXPECT_EQ(outcome->value().text, QStringLiteral("Echo: Material ä"));

        const QJsonArray log = service->log();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject entry = log.at(0).toObject();
        EXPECT_TRUE(entry.value("accepted").toBool()) << c.model.toStdString();
        EXPECT_EQ(entry.value("method").toString(), "POST");
        const QJsonObject headers = entry.value("headers").toObject();
        EXPECT_EQ(headers.value("authorization").toString(), "Bearer sk-or-test");
        EXPECT_EQ(headers.value("content-type").toString(), "application/json");
        EXPECT_EQ(headers.value("x-title").toString(), "veskara");

        const QJsonObject body = entry.value("body").toObject();
        EXPECT_EQ(body.keys(), (QStringList{"messages", "model", "provider", "temperature", "usage"}));
        EXPECT_EQ(body.value("model").toString(), c.model);
        EXPECT_EQ(body.value("temperature").toDouble(), 0.2);
        EXPECT_EQ(body.value("usage").toObject(), json(R"({"include": true})"));
        const QJsonArray messages = body.value("messages").toArray();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages.at(1).toObject(), json(R"({"role": "user", "content": "Material ä"})"));
        const QJsonObject system = messages.at(0).toObject();
        EXPECT_EQ(system.value("role").toString(), "system");
        if (c.anthropic) {
            EXPECT_EQ(system.value("content").toArray(),
                      QJsonDocument::fromJson(R"([{"type": "text", "text": "Anweisung",
                                                   "cache_control": {"type": "ephemeral"}}])")
                          .array());
            EXPECT_EQ(body.value("provider").toObject(),
                      json(R"({"zdr": true, "data_collection": "deny", "order": ["anthropic"],
                               "allow_fallbacks": true})"));
        } else {
            EXPECT_EQ(system.value("content").toString(), "Anweisung");
            EXPECT_EQ(body.value("provider").toObject(), json(R"({"zdr": true, "data_collection": "deny"})"));
        }
    }
}

TEST(OpenRouterParseTest, AnswersAndRefusals) {
    const QByteArray page(1000, 'x');
    // 299 ASCII bytes and then "ä": byte 300 is the first half of a two-byte character.
    const QByteArray cutPage = QByteArray(299, 'y') + "\xC3\xA4" + QByteArray(100, 'y');
    const QByteArray cutAnswer =
        R"({"choices":[{"message":{"content":")" + QByteArray(264, 'a') + "\xC3\xA4 gut" + R"("}}]})";
    ASSERT_EQ(cutAnswer.at(299), '\xC3');

    struct Case {
        const char* name;
        QByteArray body;
        int status;
        std::optional<SummaryError> error;
        OpenRouterClient::Answer answer;
    };
    const auto answer = [](QString text, QString model, qint64 prompt, qint64 completion, double cost) {
        return OpenRouterClient::Answer{std::move(text), std::move(model), prompt, completion, cost};
    };
    const Case cases[] = {
        {"error object at 200",
         R"({"error": {"message": "Kein Guthaben", "code": 402}})",
         200,
         SummaryError::openRouter(200, "Kein Guthaben"),
         {}},
        {"error object wins over the body at 429",
         R"({"error": {"message": "Rate limit"}})",
         429,
         SummaryError::openRouter(429, "Rate limit"),
         {}},
        {"error object wins over choices",
         R"({"error": {"message": "kaputt"}, "choices": [{"message": {"content": "x"}}]})",
         200,
         SummaryError::openRouter(200, "kaputt"),
         {}},
        {"page at 502 gives its first 300 bytes",
         page,
         502,
         SummaryError::openRouter(502, QString(300, 'x')),
         {}},
        {"page whose byte 300 cuts a character is no message", cutPage, 500, SummaryError::emptyAnswer(), {}},
        {"usable answer at 503 whose byte 300 cuts a character", cutAnswer, 503, std::nullopt,
         answer(QString(264, 'a') + QStringLiteral("ä gut"), "m", 0, 0, 0)},
        {"no choices", R"({"choices": []})", 200, SummaryError::emptyAnswer(), {}},
        {"first choice blank, second with text",
         R"({"choices": [{"message": {"content": " \n\t "}}, {"message": {"content": "Text"}}]})",
         200,
         SummaryError::emptyAnswer(),
         {}},
        {"null content",
         R"({"choices": [{"message": {"content": null}}]})",
         200,
         SummaryError::emptyAnswer(),
         {}},
        {"choice without message is no answer",
         R"({"choices": [{"text": "x"}]})",
         200,
         SummaryError::emptyAnswer(),
         {}},
        {"error without message is no answer",
         R"({"error": {"code": 1}, "choices": [{"message": {"content": "x"}}]})",
         200,
         SummaryError::emptyAnswer(),
         {}},
        {"model of another type is no answer",
         R"({"model": 5, "choices": [{"message": {"content": "x"}}]})",
         200,
         SummaryError::emptyAnswer(),
         {}},
        {"not JSON", "<html>oops</html>", 200, SummaryError::emptyAnswer(), {}},
        {"trimmed word, no usage, no model", R"({"choices": [{"message": {"content": "\n Wort \n"}}]})", 200,
         std::nullopt, answer("Wort", "m", 0, 0, 0)},
        {"estimated cost",
         R"({"model": "x/y", "choices": [{"message": {"content": "a"}}],
             "usage": {"prompt_tokens": 1000000, "completion_tokens": 1000000}})",
         200, std::nullopt, answer("a", "x/y", 1000000, 1000000, 0.60)},
        {"reported cost of 0 stays 0",
         R"({"choices": [{"message": {"content": "a"}}],
             "usage": {"prompt_tokens": 5000, "completion_tokens": 9000, "cost": 0}})",
         200, std::nullopt, answer("a", "m", 5000, 9000, 0)},
        {"reported cost", R"({"choices": [{"message": {"content": "a"}}], "usage": {"cost": 0.0123}})", 200,
         std::nullopt, answer("a", "m", 0, 0, 0.0123)},
    };
    for (const Case& c : cases) {
        const auto outcome = OpenRouterClient::parse(c.body, c.status, "m");
        if (c.error) {
            ASSERT_FALSE(outcome.ok()) << c.name;
            const auto* error = outcome.problem().get<SummaryError>();
            ASSERT_TRUE(error) << c.name;
            EXPECT_EQ(*error, *c.error) << c.name << ": " << error->description().toStdString();
        } else {
            ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.problem().description().toStdString();
            EXPECT_EQ(outcome.value().text, c.answer.text) << c.name;
            EXPECT_EQ(outcome.value().model, c.answer.model) << c.name;
            EXPECT_EQ(outcome.value().promptTokens, c.answer.promptTokens) << c.name;
            EXPECT_EQ(outcome.value().completionTokens, c.answer.completionTokens) << c.name;
            EXPECT_NEAR(outcome.value().costUSD, c.answer.costUSD, 1e-12) << c.name;
        }
    }
}

// Counts and costs that no answer can have: the answer is refused with the German text, so that
// nothing of it reaches the ledger; the largest sane figures still pass.
TEST(OpenRouterParseTest, ImpossibleUsageIsRefused) {
    const auto body = [](const char* usage) {
        return QByteArray(R"({"choices": [{"message": {"content": "a"}}], "usage": )") + usage + "}";
    };
    for (const char* usage :
         {R"({"cost": -1e308})", R"({"cost": 1e308})", R"({"cost": -0.01})", R"({"cost": 100.5})",
          R"({"prompt_tokens": -1})", R"({"completion_tokens": -3600000000000})",
          R"({"prompt_tokens": 10000001, "completion_tokens": 5})",
          R"({"prompt_tokens": -7200000000000, "completion_tokens": -7200000000000})"}) {
        const auto outcome = OpenRouterClient::parse(body(usage), 200, "m");
        ASSERT_FALSE(outcome.ok()) << usage << " taken as cost " << outcome.value().costUSD;
        EXPECT_TRUE(outcome.problem().get<intelligence::UndecodableAnswer>()) << usage;
        EXPECT_EQ(outcome.problem().description(), "Der KI-Dienst hat eine unerwartete Antwort gegeben.");
    }
    const auto largest = OpenRouterClient::parse(
        body(R"({"prompt_tokens": 10000000, "completion_tokens": 10000000})"), 200, "m");
    ASSERT_TRUE(largest.ok());
    EXPECT_NEAR(largest.value().costUSD, 6.0, 1e-9);
    const auto priciest = OpenRouterClient::parse(body(R"({"cost": 100})"), 200, "m");
    ASSERT_TRUE(priciest.ok());
    EXPECT_EQ(priciest.value().costUSD, 100.0);
}

TEST(OpenRouterParseTest, DescriptionsAreTheGermanTexts) {
    EXPECT_EQ(SummaryError::openRouter(200, "Kein Guthaben").description(),
              "OpenRouter (HTTP 200): Kein Guthaben");
    // A message that looks like a placeholder stays as it came.
    EXPECT_EQ(SummaryError::openRouter(429, "%1 %2").description(), "OpenRouter (HTTP 429): %1 %2");
    EXPECT_EQ(SummaryError::missingAPIKey().description(),
              "Kein API-Key für OpenRouter. Trag ihn in den Einstellungen unter „Transkription“ ein.");
    EXPECT_EQ(SummaryError::emptyAnswer().description(), "Das Modell hat keine Zusammenfassung geliefert.");
    EXPECT_EQ(SummaryError::noTranscript().description(), "Das Meeting hat noch kein Transkript.");
}

TEST_F(GatewayTest, AnswerArrivingInPiecesThatCutCharacters) {
    const QString text = QStringLiteral("Größe: 🇩🇪 – ähnlich");
    // The body is sent in pieces of 3 bytes, the next one only after the last is read.
    service->script({QJsonObject{{"content", text}, {"chunkBytes", 3}}});
    std::optional<intelligence::AIOutcome<OpenRouterClient::Answer>> result;
    client().complete("m", "s", "u", std::nullopt, [&](auto outcome) { result.emplace(outcome); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() > 0 || result; }));
    while (!result) {
        service->release();
        testsupport::processEventsUntil([&] { return service->held() > 0 || result.has_value(); }, 60000);
    }
    ASSERT_TRUE(result->ok()) << result->problem().description().toStdString();
    EXPECT_EQ(result->value().text, text);
}

TEST_F(GatewayTest, RefusalsAndSilence) {
    // The key is wrong: the service's own refusal comes back as its message.
    auto outcome = testsupport::completeNow(client("sk-other"), "m", "s", "u");
    ASSERT_TRUE(outcome && !outcome->ok());
    EXPECT_EQ(*outcome->problem().get<SummaryError>(),
              SummaryError::openRouter(401, "No auth credentials found"));

    // No answer within the time-out: the transport's failure, after 300 s without data, not before.
    service->script({QJsonObject{{"content", "spät"}, {"hold", "before"}}});
    std::optional<intelligence::AIOutcome<OpenRouterClient::Answer>> result;
    client().complete("m", "s", "u", Feature::summary, [&](auto outcome) { result.emplace(outcome); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    clock.advance(std::chrono::seconds(299));
    testsupport::processEventsUntil([&] { return result.has_value(); }, 200);
    EXPECT_FALSE(result);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    const auto* failure = result->problem().get<zenthaccess::TransportFailure>();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->timedOut);
    EXPECT_EQ(result->problem().description(), "Der KI-Dienst hat nicht rechtzeitig geantwortet.");
    service->release();
}

// A gateway that keeps sending a few bytes just inside the idle time-out is ended by the total
// one, on the transport's clock, with the German text.
TEST_F(GatewayTest, ATricklingAnswerEndsAtTheTotalDeadline) {
    service->script(
        {QJsonObject{{"content", QString(400, QLatin1Char('z'))}, {"chunkBytes", 10}, {"hold", "each"}}});
    int moved = 0;
    QObject::connect(transport.get(), &zenthaccess::NetworkTransport::dataMoved, [&] { ++moved; });
    std::optional<intelligence::AIOutcome<OpenRouterClient::Answer>> result;
    client().complete("m", "s", "u", Feature::summary, [&](auto outcome) { result.emplace(outcome); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    const auto idle = OpenRouterClient::requestTimeout - std::chrono::seconds(1);
    const int steps = int(OpenRouterClient::totalTimeout / idle);
    for (int i = 0; i < steps; ++i) {
        clock.advance(idle);
        ASSERT_FALSE(result) << "step " << i;
        const int before = moved;
        service->release();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return moved > before && service->held() == 1; }))
            << "step " << i;
    }
    // Short of the total: still running; at it: ended.
    clock.advance(OpenRouterClient::totalTimeout - steps * idle - std::chrono::seconds(1));
    testsupport::processEventsUntil([&] { return result.has_value(); }, 200);
    ASSERT_FALSE(result);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    const auto* failure = result->problem().get<zenthaccess::TransportFailure>();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->timedOut);
    EXPECT_EQ(result->problem().description(), "Der KI-Dienst hat nicht rechtzeitig geantwortet.");
    service->release();
}

namespace {

// The relay is the maker's service: its stand-in checks every device signature.
class RelayTest : public testsupport::FakeServiceTest {
protected:
    OpenRouterClient relay() const {
        return OpenRouterClient::zenth(zenthaccess::HalvorexAPI::url(service->root(), "v1/llm/chat"),
                                       credential, device, transport->sender());
    }
    QJsonArray requests(const QString& route) {
        QJsonArray found;
        for (const QJsonValue& entry : service->log()) {
            if (entry.toObject().value("route").toString() == route) found.append(entry);
        }
        return found;
    }
    const QString credential = testsupport::token("acc-1");
};

const QJsonObject completion{
    {"model", "gemini"},
    {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Hallo"}}}}}},
    {"usage", QJsonObject{{"prompt_tokens", 10}, {"completion_tokens", 2}}}};
const QJsonObject unknownDevice{{"error", "unknown_device"}};

} // namespace

TEST_F(RelayTest, SignedWithTheFeatureAsUsageTag) {
    service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
    service->script("POST", "v1/llm/chat", {testsupport::answer(200, completion)});
    const std::pair<std::optional<Feature>, QString> cases[] = {
        {Feature::chat, "chat"}, {Feature::summary, "summary"}, {std::nullopt, "other"}};
    for (const auto& [feature, tag] : cases) {
        const auto outcome = testsupport::completeNow(relay(), "gemini", "s", "u", feature);
        ASSERT_TRUE(outcome && outcome->ok()) << tag.toStdString();
        EXPECT_EQ(outcome->value().text, "Hallo");
        EXPECT_EQ(outcome->value().model, "gemini");
        EXPECT_NEAR(outcome->value().costUSD, 10 * 0.1e-6 + 2 * 0.5e-6, 1e-15);
        const QJsonObject sent = requests("v1/llm/chat").last().toObject();
        const QJsonObject headers = sent.value("headers").toObject();
        EXPECT_EQ(sent.value("sig").toString(), "valid") << tag.toStdString();
        EXPECT_EQ(headers.value("authorization").toString(), "Token " + credential);
        EXPECT_EQ(headers.value("x-feature").toString(), tag);
        EXPECT_EQ(headers.value("x-app").toString(), "veskara");
        EXPECT_EQ(headers.value("x-title").toString(), "veskara");
        EXPECT_EQ(QJsonDocument::fromJson(sent.value("body").toString().toUtf8()).object(),
                  OpenRouterClient::body("gemini", "s", "u"));
    }
    EXPECT_EQ(requests("device/activate").size(), 1) << "registered once for the credential";
}

TEST_F(RelayTest, UnknownDeviceRegistersAgainOnce) {
    service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
    service->script("POST", "v1/llm/chat",
                    {testsupport::answer(401, unknownDevice), testsupport::answer(200, completion)});
    auto outcome = testsupport::completeNow(relay(), "gemini", "s", "u", Feature::chat);
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(outcome->value().text, "Hallo");
    EXPECT_EQ(requests("device/activate").size(), 2);
    EXPECT_EQ(requests("v1/llm/chat").size(), 2);

    // Unknown twice: one re-registration, then the second refusal is read as the answer, and its
    // body, which is no answer, becomes the message.
    service->reset();
    service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
    service->script("POST", "v1/llm/chat", {testsupport::answer(401, unknownDevice)});
    outcome = testsupport::completeNow(relay(), "gemini", "s", "u", Feature::chat);
    ASSERT_TRUE(outcome && !outcome->ok());
    const auto* error = outcome->problem().get<SummaryError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(QJsonDocument::fromJson(error->message().toUtf8()).object(), unknownDevice);
    EXPECT_EQ(requests("device/activate").size(), 1) << "the id was still known, so only the retry registers";
    EXPECT_EQ(requests("v1/llm/chat").size(), 2);
    EXPECT_TRUE(device->deviceId(credential));
}

TEST_F(RelayTest, RequestThatCannotBeSignedIsNotSent) {
    class RefusingStore : public zenthaccess::ZenthDeviceStore {
    public:
        std::optional<QString> value(const QString&) const override { return std::nullopt; }
        bool set(const std::optional<QString>&, const QString&) override { return false; }
    };
    device = std::make_shared<zenthaccess::ZenthDevice>(std::make_shared<RefusingStore>(),
                                                        transport->sender(), clock, true);
    const auto outcome = testsupport::completeNow(relay(), "gemini", "s", "u", Feature::chat);
    ASSERT_TRUE(outcome && !outcome->ok());
    EXPECT_EQ(*outcome->problem().get<zenthaccess::ZenthDeviceProblem>(),
              zenthaccess::ZenthDeviceProblem::signing);
    EXPECT_TRUE(service->log().isEmpty());
}
