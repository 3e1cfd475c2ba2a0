#include "ZenthAccess/HttpTransport.h"

#include <gtest/gtest.h>

using zenthaccess::NetworkTransport;

TEST(RedirectTest, CredentialsStayWithTheirOriginAndHttpsNeverDropsToHttp) {
    struct Case {
        const char* from;
        const char* to;
        bool authorized;
        bool followed;
    };
    const Case cases[] = {
        {"https://api.halvorex.app/a", "https://api.halvorex.app/b", true, true},
        {"https://api.halvorex.app/a", "https://api.halvorex.app:443/b", true, true},
        {"https://api.halvorex.app/a", "https://cdn.example/b", true, false},
        {"https://api.halvorex.app/a", "https://cdn.example/b", false, true},
        {"https://api.halvorex.app/a", "https://api.halvorex.app:8443/b", true, false},
        {"https://api.halvorex.app/a", "http://api.halvorex.app/b", false, false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/b", true, false},
        {"http://127.0.0.1:8080/a", "http://localhost:8080/b", true, false},
        {"http://127.0.0.1:8080/a", "https://127.0.0.1:8080/b", true, false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkTransport::redirectAllowed(QUrl(c.from), QUrl(c.to), c.authorized), c.followed)
            << c.from << " -> " << c.to << (c.authorized ? " with" : " without") << " credential";
}

TEST(RedirectTest, ABodyAnyMethodButGetOrAnUnlistedHeaderCountsAsASecret) {
    using zenthaccess::HttpRequest;
    struct Case {
        const char* name;
        QByteArray method;
        std::optional<QByteArray> body;
        QByteArray header;
        bool secret;
    };
    const Case cases[] = {
        {"a plain download", "GET", std::nullopt, "Accept", false},
        {"a sign-in body", "POST", QByteArray(R"({"code":"123456"})"), "Content-Type", true},
        {"a POST without a body", "POST", std::nullopt, "Accept", true},
        {"a signature", "GET", std::nullopt, "x-sig", true},
        {"a time stamp", "GET", std::nullopt, "X-Ts", true},
        {"a credential", "GET", std::nullopt, "authorization", true},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.body = c.body;
        request.setHeader(c.header, "v");
        EXPECT_EQ(NetworkTransport::carriesSecret(request), c.secret) << c.name;
    }
}
