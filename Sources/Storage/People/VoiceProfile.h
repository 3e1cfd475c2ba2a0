#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// The stored voice print of one person: a unit-length speaker embedding averaged over the
// meetings it was learned from. Table `voiceProfile`, one row per contact, read and written whole.
struct VoiceProfile {
    static constexpr const char* databaseTableName = "voiceProfile";

    QUuid contactId;
    // The vector's components as consecutive little-endian 32-bit floats, no header.
    QByteArray embedding;
    qint64 meetings = 1; // learned embeddings averaged into `embedding`
    QString model;       // embedding model of the vector; only VoicePrint::model is matched
    QDateTime consentAt; // kept from the profile's creation on
    QDateTime updatedAt;

    static void columns(auto& self, auto&& column) {
        column("contactId", self.contactId);
        column("embedding", self.embedding);
        column("meetings", self.meetings);
        column("model", self.model);
        column("consentAt", self.consentAt);
        column("updatedAt", self.updatedAt);
    }
    bool operator==(const VoiceProfile&) const = default;

    // The embedding as floats (VoicePrint::vector).
    QList<float> vector() const;

    // A profile holding `vector` normalized; every other field as given.
    static VoiceProfile fromVector(const QUuid& contactId, const QList<float>& vector, qint64 meetings,
                                   const QString& model, const QDateTime& consentAt,
                                   const QDateTime& updatedAt);
};

// Matching arithmetic over speaker embeddings. Single precision throughout, sums in index order,
// so a result is the same on every machine. Pure; never fail; any thread.
namespace VoicePrint {

// Identifier of the speaker-embedding model whose vectors new profiles hold.
inline const QString model = QStringLiteral("veskara-speaker-embedding-1");
inline constexpr float threshold = 0.7f; // from here a match is `likely`
inline constexpr float margin = 0.08f;   // least lead of the best match over the second
inline constexpr float floor = 0.6f;     // from here a match counts at all (`unsure`)
inline constexpr float sureBound = 0.85f;

// Ordered by raw value.
enum class Confidence { unsure = 0, likely = 1, sure = 2 };
inline constexpr Confidence allConfidences[] = {Confidence::unsure, Confidence::likely, Confidence::sure};
// Nothing for any other raw value.
std::optional<Confidence> confidenceFromRaw(int raw);
// Nothing below `floor` or for a value that is not a number.
std::optional<Confidence> confidence(float similarity);

struct Match {
    QUuid contactId;
    float similarity = 0;
    // Always a level: below `floor` too it reads `unsure`.
    Confidence confidence() const;
    bool operator==(const Match&) const = default;
};

// Every component divided by the vector's length; an empty or all-zero vector unchanged.
QList<float> normalized(const QList<float>& vector);
// The dot product of the two vectors normalized; 0 when `a` is empty or the lengths differ.
float cosine(const QList<float>& a, const QList<float>& b);
// The running mean of `stored` (the mean of `meetings` embeddings) and `added`, normalized.
// Lengths that differ, or no meetings, give `added` normalized.
QList<float> merged(const QList<float>& stored, qint64 meetings, const QList<float>& added);
// The profile of the current model most similar to `embedding`, when it reaches `minimum` and
// leads the second best (of any similarity) by at least `margin`; equal leaders give nothing.
std::optional<Match> best(const QList<float>& embedding, const QList<VoiceProfile>& among, float minimum);
// Whole groups of 4 bytes as little-endian floats; trailing bytes are ignored.
QList<float> vector(const QByteArray& bytes);
// The inverse of vector().
QByteArray bytes(const QList<float>& vector);

} // namespace VoicePrint
} // namespace storage
