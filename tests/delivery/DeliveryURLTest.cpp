/*
 * Checks which addresses are accepted as a delivery destination, depending on the kind of target.
 * A table pairs each text and kind with the expected problem, or none, and a single loop validates
 * the rows, so a new rule needs just a new row. A last check looks at the accepted URL itself.
 */
#include "Delivery/DeliveryModel.h"

#include <gtest/gtest.h>

using namespace delivery;
using Problem = DeliveryURL::Problem;
using Kind = DeliveryTarget::Kind;

namespace {

// The result holds either a URL or a problem. No value here stands for an accepted address, which
// lets good and bad rows share one comparison.
std::optional<Problem> problemOf(const DeliveryURL::Check& check) {
    if (const auto* p = std::get_if<Problem>(&check)) return *p;
    return std::nullopt;
}

} // namespace

TEST(DeliveryURL, RulesByKind) {
    struct Case {
        const char* text;
        Kind kind;
        std::optional<Problem> problem;
    } cases[] = {
        {"  https://example.com/hook \n", Kind::webhook, std::nullopt},
        {" \n\t ", Kind::slack, Problem::empty},
        {"example.com/hook", Kind::webhook, Problem::invalid},
        {"https://", Kind::webhook, Problem::invalid},
        {"ftp://example.com/x", Kind::webhook, Problem::invalid},
        {"http://example.com/x", Kind::webhook, Problem::notHTTPS},
        {"http://example.com/x", Kind::slack, Problem::notHTTPS},
        {"http://localhost:8080/x/y", Kind::webhook, std::nullopt},
        {"http://LOCALHOST/x", Kind::webhook, std::nullopt},
        {"http://127.0.0.2/x", Kind::webhook, Problem::notHTTPS},
        {"http://[::1]:9/x", Kind::teams, std::nullopt},
        {"HTTPS://hooks.slack.com/services/T/B/x", Kind::slack, std::nullopt},
        {"https://hooks.slack.com/services/T/B/x", Kind::slack, std::nullopt},
        {"https://x.hooks.slack.com/services/T", Kind::slack, Problem::invalid},
        {"https://slack.com/services/T", Kind::slack, Problem::invalid},
        {"http://127.0.0.1:5/slack", Kind::slack, std::nullopt},
        {"https://prod-1.westeurope.logic.azure.com/workflows/1", Kind::teams, std::nullopt},
        {"https://x.api.powerplatform.com/p", Kind::teams, std::nullopt},
        {"https://a.b.powerautomate.com/p", Kind::teams, std::nullopt},
        {"https://logic.azure.com/workflows/1", Kind::teams, Problem::invalid},
        {"HTTPS://prod-1.westeurope.logic.azure.com/workflows/1", Kind::teams, Problem::invalid},
        {"https://outlook.office.com/webhook/1", Kind::teams, Problem::invalid},
        {"https://any.example/notion", Kind::notion, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto check = DeliveryURL::validate(QString::fromUtf8(c.text), c.kind);
        EXPECT_EQ(problemOf(check), c.problem) << c.text;
    }
    // The table compares problems and not URLs, so the removal of surrounding whitespace is
    // confirmed here, with the default kind.
    const auto trimmed = DeliveryURL::validate(QStringLiteral("  https://example.com/hook \n"));
    EXPECT_EQ(std::get<QUrl>(trimmed).toString(), QStringLiteral("https://example.com/hook"));
}
