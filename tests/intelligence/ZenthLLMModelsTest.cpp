#include "FakeService.h"
#include "Intelligence/ZenthLLMChoice.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <gtest/gtest.h>

using intelligence::ZenthLLMModels;
namespace ZenthLLMChoice = intelligence::ZenthLLMChoice;

TEST(ZenthLLMModelsTest, ResolveTakesOnlyAvailableExactIds) {
    const ZenthLLMModels& builtIn = ZenthLLMModels::fallback();
    const ZenthLLMModels other{"nirgends",
                               {{"Gemini", "G", {}, {}, {}, true, {}}, {"b", "B", {}, {}, {}, false, {}}}};
    struct Case {
        const ZenthLLMModels& list;
        std::optional<QString> id;
        QString resolved;
    };
    const Case cases[] = {
        {builtIn, std::nullopt, "gemini"}, {builtIn, "gemini", "gemini"},     {builtIn, "claude", "gemini"},
        {builtIn, "gpt", "gemini"},        {builtIn, "unbekannt", "gemini"},  {other, "Gemini", "Gemini"},
        {other, "gemini", "nirgends"},                                        // case-sensitive
        {other, "b", "nirgends"},          {other, std::nullopt, "nirgends"}, // a default of no model
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.list.resolve(c.id), c.resolved) << c.id.value_or("<none>").toStdString();
}

TEST(ZenthLLMModelsTest, JsonForm) {
    const ZenthLLMModels& builtIn = ZenthLLMModels::fallback();
    EXPECT_EQ(builtIn.models.size(), 3);
    EXPECT_EQ(ZenthLLMModels::decode(builtIn.encode()), builtIn);

    // Members without a value are left out.
    EXPECT_EQ(QJsonDocument(ZenthLLMModels::Model{"x", "X", {}, {}, {}, true, {}}.toJson()).object().keys(),
              (QStringList{"available", "id", "name"}));

    struct Case {
        const char* json;
        bool readable;
    };
    const Case cases[] = {
        {R"({"default": "a", "models": [{"id": "a", "name": "A", "available": true, "price": 3}], "x": 1})",
         true},
        {R"({"default": "a", "models": [{"id": "a", "name": "A", "available": true, "vendor": null}]})",
         true},
        {R"({"default": "a", "models": []})", true},
        {R"({"default": "a", "models": [{"id": "a", "name": "A"}]})", false},
        {R"({"default": "a", "models": [{"id": "a", "name": "A", "available": "yes"}]})", false},
        {R"({"default": "a", "models": [{"id": "a", "name": "A", "available": true, "region": 1}]})", false},
        {R"({"models": []})", false},
        {R"({"default": "a", "models": {}})", false},
        {R"([])", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZenthLLMModels::decode(c.json).has_value(), c.readable) << c.json;
}

TEST(ZenthLLMModelsTest, ShownTextsAreBoundedAndWithoutDirectionMarks) {
    const QString marks = QString(QChar(0x202E)) + QChar(0x2067) + QChar(0x2069);
    const QString huge = QString(5000, u'n');
    const QJsonObject model{{"id", "a"},      {"name", "Gem" + marks + "ini"}, {"vendor", marks + huge},
                            {"via", huge},     {"region", "e" + marks + "u"},   {"reason", "soon" + marks},
                            {"available", true}};
    const QByteArray json =
        QJsonDocument(QJsonObject{{"default", "a"}, {"models", QJsonArray{model}}}).toJson(QJsonDocument::Compact);
    const auto list = ZenthLLMModels::decode(json);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->models.size(), 1);
    const ZenthLLMModels::Model& m = list->models.first();
    EXPECT_EQ(m.id, "a");
    EXPECT_EQ(m.name, "Gemini");
    const QString cut = huge.left(ZenthLLMModels::maxShownLength);
    EXPECT_EQ(m.vendor, cut);
    EXPECT_EQ(m.via, cut);
    EXPECT_EQ(m.region, "eu");
    EXPECT_EQ(m.reason, "soon");
}

TEST(ZenthLLMChoiceTest, StoredChoiceAndList) {
    testsupport::TempDir dir;
    QSettings shared(dir.file("shared.conf"), QSettings::IniFormat);
    QSettings local(dir.file("local.conf"), QSettings::IniFormat);

    EXPECT_EQ(ZenthLLMChoice::chosen(shared), std::nullopt);
    EXPECT_EQ(ZenthLLMChoice::cachedList(shared), ZenthLLMModels::fallback());
    EXPECT_EQ(ZenthLLMChoice::modelID(shared), "gemini");

    const ZenthLLMModels fetched{"b", {{"a", "A", {}, {}, "eu", true, {}}, {"b", "B", {}, {}, {}, true, {}}}};
    ZenthLLMChoice::cache(fetched, shared);
    ZenthLLMChoice::choose(QStringLiteral("a"), shared);
    shared.sync();
    {
        // What another process (the sibling application) reads from the file.
        const QSettings reread(dir.file("shared.conf"), QSettings::IniFormat);
        EXPECT_EQ(ZenthLLMChoice::cachedList(reread), fetched);
        EXPECT_EQ(ZenthLLMChoice::modelID(reread), "a");
    }
    ZenthLLMChoice::choose(std::nullopt, shared);
    EXPECT_FALSE(shared.contains(ZenthLLMChoice::key));
    EXPECT_EQ(ZenthLLMChoice::modelID(shared), "b");

    // A stored list of which one model lacks "available" is unreadable as a whole.
    shared.setValue(ZenthLLMChoice::listKey,
                    QByteArray(R"({"default": "a", "models": [{"id": "a", "name": "A", "available": true},
                                                              {"id": "b", "name": "B"}]})"));
    EXPECT_EQ(ZenthLLMChoice::cachedList(shared), ZenthLLMModels::fallback());

    // Adopting a local choice: the shared one stays, the local one goes.
    ZenthLLMChoice::choose(QStringLiteral("geteilt"), shared);
    ZenthLLMChoice::choose(QStringLiteral("lokal"), local);
    ZenthLLMChoice::adoptLocal(local, shared);
    EXPECT_EQ(ZenthLLMChoice::chosen(shared), "geteilt");
    EXPECT_EQ(ZenthLLMChoice::chosen(local), std::nullopt);
    ZenthLLMChoice::choose(std::nullopt, shared);
    ZenthLLMChoice::choose(QStringLiteral("lokal"), local);
    ZenthLLMChoice::adoptLocal(local, shared);
    EXPECT_EQ(ZenthLLMChoice::chosen(shared), "lokal");
    EXPECT_EQ(ZenthLLMChoice::chosen(local), std::nullopt);
    ZenthLLMChoice::adoptLocal(local, shared); // nothing local: nothing changes
    EXPECT_EQ(ZenthLLMChoice::chosen(shared), "lokal");
}

namespace {

class ModelFetchTest : public testsupport::FakeServiceTest {
protected:
    std::optional<intelligence::AIOutcome<ZenthLLMModels>> fetch() {
        std::optional<intelligence::AIOutcome<ZenthLLMModels>> result;
        ZenthLLMModels::fetch(service->root(), credential, device, transport->sender(),
                              [&](auto outcome) { result.emplace(outcome); });
        testsupport::processEventsUntil([&] { return result.has_value(); });
        return result;
    }
    QJsonArray modelRequests() {
        QJsonArray found;
        for (const QJsonValue& entry : service->log())
            if (entry.toObject().value("route").toString() == "v1/llm/models") found.append(entry);
        return found;
    }
    const QString credential = testsupport::token("acc-7");
};

} // namespace

TEST_F(ModelFetchTest, SignedRequestAndItsAnswers) {
    const ZenthLLMModels list{"m", {{"m", "Modell", "Hersteller", {}, "eu", true, {}}}};
    service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
    service->script("GET", "v1/llm/models",
                    {testsupport::answer(200, QJsonDocument::fromJson(list.encode()).object())});
    auto result = fetch();
    ASSERT_TRUE(result && result->ok()) << result->problem().description().toStdString();
    EXPECT_EQ(result->value(), list);
    const QJsonObject sent = modelRequests().first().toObject();
    EXPECT_EQ(sent.value("method").toString(), "GET");
    EXPECT_EQ(sent.value("sig").toString(), "valid");
    EXPECT_EQ(sent.value("headers").toObject().value("authorization").toString(), "Token " + credential);
    EXPECT_EQ(sent.value("headers").toObject().value("x-feature").toString(), "other");

    struct Case {
        QJsonObject answer;
        int badStatus; // 0: unreadable body
    };
    const Case cases[] = {
        {testsupport::answer(204), 204},
        {testsupport::rawAnswer(304, ""), 304}, // a 304 carries no body on the wire
        // Only 200 counts, also for a readable list.
        {testsupport::answer(201, QJsonDocument::fromJson(list.encode()).object()), 201},
        {testsupport::answer(401, {{"error", "unknown_device"}}), 401},
        {testsupport::answer(200, {{"default", "m"}}), 0},
    };
    for (const Case& c : cases) {
        service->reset();
        service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
        service->script("GET", "v1/llm/models", {c.answer});
        result = fetch();
        ASSERT_TRUE(result && !result->ok());
        if (c.badStatus) {
            ASSERT_TRUE(result->problem().get<intelligence::BadServerResponse>()) << c.badStatus;
            EXPECT_EQ(result->problem().get<intelligence::BadServerResponse>()->status, c.badStatus);
        } else {
            EXPECT_TRUE(result->problem().get<intelligence::UndecodableAnswer>());
        }
        EXPECT_EQ(modelRequests().size(), 1) << "sent once, also for an unknown device";
    }
}

TEST_F(ModelFetchTest, GivesUpAfterFifteenSecondsOfSilence) {
    service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
    service->script("GET", "v1/llm/models", {testsupport::heldAnswer(200, {})});
    std::optional<intelligence::AIOutcome<ZenthLLMModels>> result;
    ZenthLLMModels::fetch(service->root(), credential, device, transport->sender(),
                          [&](auto outcome) { result.emplace(outcome); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    clock.advance(std::chrono::milliseconds(14'900));
    testsupport::processEventsUntil([&] { return result.has_value(); }, 200);
    EXPECT_FALSE(result);
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->problem().get<zenthaccess::TransportFailure>()->timedOut);
    service->release();
}
