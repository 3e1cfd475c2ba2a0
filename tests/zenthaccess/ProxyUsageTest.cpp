#include "ZenthAccess/ProxyUsage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;
using Feature = ProxyUsage::Feature;

const QString veskara = QStringLiteral("app.kelto.veskara");
const QString tarnello = QStringLiteral("app.kelto.tarnello");

struct Tagged {
    QString url;
    std::optional<QByteArray> app, version, feature;
};

Tagged tagged(const QString& url, const std::optional<QString>& bundle, const std::optional<QString>& version,
              std::optional<Feature> bound = {}) {
    HttpRequest request;
    request.url = QUrl(url, QUrl::StrictMode);
    ProxyUsage::tag(request, bundle, version, bound);
    return {request.url.toString(QUrl::FullyEncoded), request.header("x-app"),
            request.header("x-app-version"), request.header("x-feature")};
}

TEST(ProxyUsageTest, FeatureFromPathAppAndBinding) {
    struct Case {
        QString url;
        std::optional<QString> bundle;
        std::optional<Feature> bound;
        std::optional<QByteArray> app, feature;
    };
    const Case cases[] = {
        {"https://r.example/v1/stt/live", veskara, {}, "veskara", "live"},
        {"https://r.example/v1/stt/live", tarnello, {}, "tarnello", "dictation"},
        {"https://r.example/v1/stt/live", "x.veskara.tarnello", {}, "tarnello", "dictation"},
        {"https://r.example/v1/stt/live", veskara, Feature::summary, "veskara", "summary"},
        {"https://r.example/v1/llm/chat", veskara, {}, "veskara", "other"},
        {"https://r.example/v1/llm/models", veskara, {}, "veskara", "other"},
        {"https://r.example/v1/soniox/files", veskara, {}, "veskara", "file"},
        {"https://r.example/v1/assemblyai/upload", veskara, {}, "veskara", "file"},
        {"https://r.example/v1/stt/live", "com.example.recorder", {}, std::nullopt, "live"},
        {"https://r.example/v1/stt/live", std::nullopt, {}, std::nullopt, "live"},
        // Not relay paths: untouched.
        {"https://r.example/v1", veskara, {}, std::nullopt, std::nullopt},
        {"https://r.example/V1/stt/live", veskara, {}, std::nullopt, std::nullopt},
        {"https://api.example/account/attachments", veskara, Feature::chat, std::nullopt, std::nullopt},
        {"https://api.example/mcp/v1/x", veskara, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const Tagged t = tagged(c.url, c.bundle, std::nullopt, c.bound);
        EXPECT_EQ(t.app, c.app);
        EXPECT_EQ(t.feature, c.feature);
        EXPECT_EQ(t.url, c.url);
    }
}

TEST(ProxyUsageTest, VersionOnlyWhenNotEmpty) {
    EXPECT_EQ(tagged("https://r.example/v1/llm/chat", veskara, QStringLiteral("412")).version, "412");
    EXPECT_EQ(tagged("https://r.example/v1/llm/chat", veskara, QString()).version, std::nullopt);
    EXPECT_EQ(tagged("https://r.example/v1/llm/chat", veskara, std::nullopt).version, std::nullopt);
}

TEST(ProxyUsageTest, WebSocketQueryCarriesAppAndFeatureLastAndTaggingTwiceChangesNothing) {
    HttpRequest request;
    request.url = QUrl("wss://r.example/v1/stt/live?feature=old&x=1&app=old");
    ProxyUsage::tag(request, veskara, QStringLiteral("7"));
    EXPECT_EQ(request.url.toString(), "wss://r.example/v1/stt/live?x=1&app=veskara&feature=live");
    const HttpRequest once = request;
    ProxyUsage::tag(request, veskara, QStringLiteral("7"));
    EXPECT_EQ(request.url, once.url);
    EXPECT_EQ(request.headers, once.headers);

    EXPECT_EQ(tagged("wss://r.example/v1/stt/live?x=1", "com.example", std::nullopt).url,
              "wss://r.example/v1/stt/live?x=1&feature=live");
    EXPECT_EQ(tagged("https://r.example/v1/stt/live?feature=x", veskara, std::nullopt).url,
              "https://r.example/v1/stt/live?feature=x");
}

TEST(ProxyUsageTest, RawValuesMatchExactly) {
    for (Feature feature : ProxyUsage::allFeatures)
        EXPECT_EQ(ProxyUsage::fromString(ProxyUsage::toString(feature)), feature);
    EXPECT_EQ(ProxyUsage::fromString("Live"), std::nullopt);
    EXPECT_EQ(ProxyUsage::fromString("stream"), std::nullopt);
    EXPECT_EQ(ProxyUsage::app(), "veskara");
}

} // namespace
