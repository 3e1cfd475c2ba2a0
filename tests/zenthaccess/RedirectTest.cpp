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
