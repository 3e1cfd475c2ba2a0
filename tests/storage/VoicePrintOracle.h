#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

// numpy's float32 arithmetic (tests/storage/voice_print_oracle.py) as the reference for voice
// prints: vectors travel as the bit patterns of their components, so nothing is rounded on the way.
namespace oracle {

struct Case {
    QList<float> a;
    QList<float> b;
    qint64 n = 0;
};

struct Result {
    QList<float> normalized;
    float cosine = 0;
    QList<float> merged;
    std::optional<double> cosine64;
};

inline QList<quint32> bits(const QList<float>& vector) {
    QList<quint32> result;
    for (float x : vector)
        result.append(std::bit_cast<quint32>(x));
    return result;
}

inline QJsonArray toJson(const QList<float>& vector) {
    QJsonArray result;
    for (quint32 b : bits(vector))
        result.append(static_cast<qint64>(b));
    return result;
}

inline QList<float> fromJson(const QJsonValue& value) {
    QList<float> result;
    for (const QJsonValue& b : value.toArray())
        result.append(std::bit_cast<float>(static_cast<quint32>(b.toInteger())));
    return result;
}

inline QList<Result> compute(const QList<Case>& cases) {
    QJsonArray input;
    for (const Case& c : cases)
        input.append(QJsonObject{{"a", toJson(c.a)}, {"b", toJson(c.b)}, {"n", c.n}});
    const testsupport::ProcessResult run = testsupport::run(
        testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/voice_print_oracle.py")},
        QJsonDocument(input).toJson(QJsonDocument::Compact));
    QList<Result> results;
    for (const QJsonValue& v : QJsonDocument::fromJson(run.out).array()) {
        const QJsonObject o = v.toObject();
        results.append(
            {fromJson(o["normalized"]), fromJson(QJsonArray{o["cosine"]}).value(0), fromJson(o["merged"]),
             o["cosine64"].isNull() ? std::nullopt : std::optional<double>(o["cosine64"].toDouble())});
    }
    return results;
}

// Reproducible vectors with components in [-1, 1).
class Generator {
public:
    explicit Generator(quint64 seed) : state_(seed) {}
    QList<float> vector(int length) {
        QList<float> result;
        for (int i = 0; i < length; ++i) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            result.append(static_cast<float>(static_cast<double>(state_ >> 40) / double(1ULL << 23) - 1.0));
        }
        return result;
    }

private:
    quint64 state_;
};

} // namespace oracle
