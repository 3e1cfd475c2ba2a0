/*
 * Checks the voice vector arithmetic, the choice of the best matching profile, the confidence
 * levels and the byte form of an embedding. Normalizing, cosine and merging are run over one batch
 * of cases and compared bit for bit with an oracle's results, so a changed order of summation
 * shows up where a tolerance would hide it. The matching tests work with short vectors in the
 * plane, whose similarity to the voice (1, 0) can be read off, and so steer the minimum and the
 * lead by plain numbers.
 */
#include "Storage/People/VoiceProfile.h"
#include "TestSupport.h"
#include "VoicePrintOracle.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using storage::VoiceProfile;
using namespace storage::VoicePrint;
// Spelled out: plain `floor` would also name the C library's function.
constexpr float atLeast = storage::VoicePrint::floor;

QUuid person(int n) {
    return QUuid(static_cast<uint>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// A unit vector in the plane whose cosine with (1, 0) is about `similarity`.
QList<float> at(double similarity) {
    // 0.6 gives (0.6, 0.8). The argument must lie within -1 and 1, or the root is NaN.
    return {static_cast<float>(similarity), static_cast<float>(std::sqrt(1 - similarity * similarity))};
}

// Both times are the epoch, so profiles made here differ just in person, vector and model.
VoiceProfile profile(int n, const QList<float>& vector, const QString& ofModel = model) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return VoiceProfile::fromVector(person(n), vector, 1, ofModel, t, t);
}

TEST(VoicePrintTest, ArithmeticMatchesNumpyInSinglePrecision) {
    oracle::Generator random(20251217);
    // A case is a, b and the weight n that a carries in merged(a, n, b). Braced lists are
    // evaluated left to right, so a is drawn before b and the seeded sequence stays the same with
    // another compiler.
    QList<oracle::Case> cases{
        {{}, {}, 0},
        {{0, 0, 0}, {1, 2, 3}, 2},                   // all zeros stay as they are
        {{3, 4}, {1, 0}, 1},                         // exactly 0.6
        {{1e-20f, -3e-21f}, {1, 1}, 1},              // squares below the smallest float
        {{3e19f, 1}, {1, 1}, 3},                     // squares beyond the largest float
        {random.vector(3), random.vector(4), 2},     // lengths differ
        {random.vector(192), random.vector(192), 0}, // no meetings yet
        {random.vector(192), random.vector(192), -1},
    };
    for (int n : {1, 2, 7, 1000})
        cases.append({random.vector(192), random.vector(192), n});
    cases.append({random.vector(256), random.vector(256), 5});

    const QList<oracle::Result> expected = oracle::compute(cases);
    // Fatal, because the loop indexes expected by the position in cases.
    ASSERT_EQ(expected.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const oracle::Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(oracle::bits(normalized(c.a)), oracle::bits(expected[i].normalized));
        EXPECT_EQ(oracle::bits({cosine(c.a, c.b)}), oracle::bits({expected[i].cosine}));
        EXPECT_EQ(oracle::bits(merged(c.a, c.n, c.b)), oracle::bits(expected[i].merged));
        // Where the oracle also gives a cosine in double precision, the float result must be close
        // to it, which bit equality in single precision alone would not show.
        if (expected[i].cosine64) {
            EXPECT_NEAR(cosine(c.a, c.b), *expected[i].cosine64, 1e-5);
        }
    }
}

TEST(VoicePrintTest, BestNeedsTheMinimumAndALeadOverTheSecond) {
    const QList<float> voice{1, 0};
    struct Case {
        const char* what;
        QList<VoiceProfile> among;
        float minimum;
        std::optional<int> expected;
    };
    // With threshold as the minimum, 0.90 against 0.83 finds nobody and 0.90 against 0.81 finds
    // person 1, so the lead needed lies between 0.07 and 0.09. A rival counts even below the
    // minimum: 0.65 passes 0.6 but leads 0.59 by too little. A vector of another length rivals
    // with similarity 0, which is enough to beat 0.05 but not 0.9. Some winners stand second in
    // their list, so position cannot decide.
    const QList<Case> cases{
        {"no profiles", {}, atLeast, std::nullopt},
        {"another model only", {profile(1, at(0.95), QStringLiteral("alt"))}, atLeast, std::nullopt},
        {"exactly the minimum", {profile(1, {3, 4})}, 0.6f, 1},
        {"just below", {profile(1, at(0.599))}, 0.6f, std::nullopt},
        {"lead 0.07", {profile(1, at(0.90)), profile(2, at(0.83))}, threshold, std::nullopt},
        {"lead 0.09", {profile(2, at(0.81)), profile(1, at(0.90))}, threshold, 1},
        {"equal", {profile(1, at(0.9)), profile(2, at(0.9))}, atLeast, std::nullopt},
        {"second below minimum", {profile(1, at(0.65)), profile(2, at(0.59))}, 0.6f, std::nullopt},
        {"another model is no rival",
         {profile(2, at(0.91), QStringLiteral("alt")), profile(1, at(0.9))},
         atLeast,
         1},
        {"alone", {profile(1, at(0.05))}, 0, 1},
        {"other length rivals at 0", {profile(1, at(0.05)), profile(2, {1, 0, 0})}, 0, std::nullopt},
        {"other length left behind", {profile(2, {1, 0, 0}), profile(1, at(0.9))}, atLeast, 1},
    };
    for (const Case& c : cases) {
        const std::optional<Match> found = best(voice, c.among, c.minimum);
        // Fatal, so that below a found match implies an expected person to dereference.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->contactId, person(*c.expected)) << c.what;
        }
    }
    // The match carries the similarity as cosine gives it.
    EXPECT_EQ(best(voice, {profile(1, {3, 4})}, 0.6f), (Match{person(1), 0.6f}));
    EXPECT_EQ(best({}, {profile(1, {3, 4})}, atLeast), std::nullopt); // empty voice: similarity 0
}

TEST(VoicePrintTest, ConfidenceLevels) {
    EXPECT_EQ(confidence(0.59f), std::nullopt);
    EXPECT_EQ(confidence(0.6f), Confidence::unsure);
    EXPECT_EQ(confidence(0.7f), Confidence::likely);
    EXPECT_EQ(confidence(0.85f), Confidence::sure);
    // Comparisons with NaN are false, so a NaN must end up without a level instead of falling
    // through to one.
    EXPECT_EQ(confidence(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    // A Match has a level even below 0.6: its method gives unsure where the free function gives
    // nothing.
    EXPECT_EQ((Match{person(1), 0.59f}).confidence(), Confidence::unsure);
    EXPECT_EQ((Match{person(1), 0.7f}).confidence(), Confidence::likely);
    EXPECT_EQ((Match{person(1), 0.85f}).confidence(), Confidence::sure);
    EXPECT_EQ(best({1, 0}, {profile(1, {3, 4})}, 0.6f)->confidence(), Confidence::unsure);
    EXPECT_EQ(confidenceFromRaw(2), Confidence::sure);
    EXPECT_EQ(confidenceFromRaw(3), std::nullopt);
    EXPECT_EQ(confidenceFromRaw(-1), std::nullopt);
    EXPECT_LT(Confidence::unsure, Confidence::likely);
}

TEST(VoicePrintTest, EmbeddingBytesAreLittleEndianFloats) {
    // 1.0f and -2.5f, then two stray bytes.
    const QByteArray ten = QByteArray::fromHex("0000803f000020c0abcd");
    // Ten bytes hold two whole floats and three bytes hold none; an incomplete rest is dropped.
    EXPECT_EQ(vector(ten), (QList<float>{1.0f, -2.5f}));
    EXPECT_EQ(vector(QByteArray::fromHex("0000803f")), QList<float>{1.0f});
    EXPECT_EQ(vector(QByteArray::fromHex("abcdef")), QList<float>{});
    EXPECT_EQ(bytes({1.0f, -2.5f}), ten.left(8));
    const VoiceProfile p = profile(1, {3, 4});
    // fromVector normalizes before it stores: (3, 4) has length 5 and becomes (0.6, 0.8).
    EXPECT_EQ(p.embedding, bytes({0.6f, 0.8f}));
    EXPECT_EQ(p.vector(), (QList<float>{0.6f, 0.8f}));
}

} // namespace
