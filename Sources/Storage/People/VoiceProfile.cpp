/*
 * Converts voice embeddings between floats and stored bytes, and compares, averages and matches
 * them. Vectors are brought to unit length before they are compared or averaged, so loudness of
 * scale plays no part and the dot product is the cosine. best() ties the parts together: it
 * decodes each profile of the current model, scores it and returns a match only when it is both
 * close enough and clearly ahead.
 */
#include "Storage/People/VoiceProfile.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace storage {

QList<float> VoiceProfile::vector() const {
    return VoicePrint::vector(embedding);
}

VoiceProfile VoiceProfile::fromVector(const QUuid& contactId, const QList<float>& vector, qint64 meetings,
                                      const QString& model, const QDateTime& consentAt,
                                      const QDateTime& updatedAt) {
    return VoiceProfile{.contactId = contactId,
                        .embedding = VoicePrint::bytes(VoicePrint::normalized(vector)),
                        .meetings = meetings,
                        .model = model,
                        .consentAt = consentAt,
                        .updatedAt = updatedAt};
}

namespace VoicePrint {

std::optional<Confidence> confidenceFromRaw(int raw) {
    // The check must come before the cast, and its upper bound must follow the highest enumerator.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Confidence>(raw);
}

std::optional<Confidence> confidence(float similarity) {
    // Written so that NaN fails every comparison and gives nothing.
    if (similarity >= sureBound) return Confidence::sure;
    if (similarity >= threshold) return Confidence::likely;
    if (similarity >= floor) return Confidence::unsure;
    return std::nullopt;
}

// Unlike the free confidence(), this does not ask for `floor`: a similarity of 0.4 reads `unsure`
// here and gives nothing there.
Confidence Match::confidence() const {
    if (similarity >= sureBound) return Confidence::sure;
    if (similarity >= threshold) return Confidence::likely;
    return Confidence::unsure;
}

QList<float> normalized(const QList<float>& vector) {
    float sum = 0;
    for (float x : vector)
        sum += x * x;
    // Negated so that a sum that is not a number also returns the vector as it came, like a zero
    // sum, which would otherwise divide by zero.
    if (!(sum > 0)) return vector;
    const float length = std::sqrt(sum);
    QList<float> result;
    result.reserve(vector.size());
    for (float x : vector)
        result.append(x / length);
    return result;
}

float cosine(const QList<float>& a, const QList<float>& b) {
    // Vectors of different lengths cannot be compared, and the loop below indexes both by the
    // length of the first.
    if (a.isEmpty() || a.size() != b.size()) return 0;
    const QList<float> x = normalized(a);
    const QList<float> y = normalized(b);
    float sum = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        sum += x[i] * y[i];
    return sum;
}

// Does not know which model the vectors come from; the caller must pass two of the same one.
QList<float> merged(const QList<float>& stored, qint64 meetings, const QList<float>& added) {
    if (stored.size() != added.size() || meetings <= 0) return normalized(added);
    const QList<float> o = normalized(stored);
    const QList<float> v = normalized(added);
    const float n = static_cast<float>(meetings);
    QList<float> mean;
    mean.reserve(o.size());
    // The stored mean counts once for each meeting behind it. With 3 meetings, (1, 0) and an added
    // (0, 1) give (0.75, 0.25), which normalizes to about (0.95, 0.32).
    for (qsizetype i = 0; i < o.size(); ++i)
        mean.append((o[i] * n + v[i]) / (n + 1.0f));
    return normalized(mean);
}

std::optional<Match> best(const QList<float>& embedding, const QList<VoiceProfile>& among, float minimum) {
    QList<Match> matches;
    for (const VoiceProfile& profile : among)
        if (profile.model == model) matches.append({profile.contactId, cosine(embedding, profile.vector())});
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.similarity > b.similarity; });
    if (matches.isEmpty() || !(matches[0].similarity >= minimum)) return std::nullopt;
    if (matches.size() > 1) {
        // Stored to a float first, so the lead is rounded to single precision before it is compared.
        const float lead = matches[0].similarity - matches[1].similarity;
        // Two similar voices are left undecided: 0.80 against 0.75 leads by 0.05 and gives
        // nothing, 0.80 against 0.70 is accepted.
        if (lead < margin) return std::nullopt;
    }
    return matches[0];
}

QList<float> vector(const QByteArray& bytes) {
    QList<float> result;
    // Division rounds down, so 10 bytes give 2 floats and the read never passes the end.
    const qsizetype count = bytes.size() / 4;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(qFromLittleEndian<float>(bytes.constData() + 4 * i));
    return result;
}

QByteArray bytes(const QList<float>& vector) {
    // Left uninitialized because the loop writes all four bytes of each component.
    QByteArray result(vector.size() * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < vector.size(); ++i)
        qToLittleEndian<float>(vector[i], result.data() + 4 * i);
    return result;
}

} // namespace VoicePrint
} // namespace storage
