#include "ComparisonReport.h"

#include "Comparison/ComparisonError.h"
#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cmath>

namespace comparison {

using batchtranscription::BatchProvider;
using batchtranscription::BatchResult;

namespace {

const support::TemporaryNames reportTemporaries{QByteArrayLiteral(".comparison-report."),
                                                QByteArrayLiteral("XXXXXX")};

bool failWith(QString* problem, const QString& text) {
    if (problem) *problem = text;
    return false;
}

QString isoSeconds(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODate); // whole seconds and "Z" for a UTC date
}

bool allRealsFinite(const std::vector<ComparisonReport::BatchRun>& batch) {
    for (const auto& run : batch)
        if (run.result && !std::isfinite(run.result->processingSeconds)) return false;
    return true;
}

} // namespace

QJsonObject ComparisonReport::BatchRun::toJson() const {
    QJsonObject object{{QStringLiteral("provider"), batchtranscription::toString(provider)}};
    if (result) {
        QJsonObject resultObject = result->toJson();
        resultObject.insert(QStringLiteral("createdAt"), isoSeconds(result->createdAt));
        object.insert(QStringLiteral("result"), resultObject);
    }
    if (failure) object.insert(QStringLiteral("failure"), *failure);
    return object;
}

std::optional<ComparisonReport::BatchRun> ComparisonReport::BatchRun::fromJson(const QJsonObject& object,
                                                                                QString* problem) {
    BatchRun run;
    const QJsonValue providerValue = object.value(QLatin1String("provider"));
    const auto provider = providerValue.isString()
                              ? batchtranscription::fromString(providerValue.toString(),
                                                               std::type_identity<BatchProvider>{})
                              : std::nullopt;
    if (!provider) {
        failWith(problem, QStringLiteral("a batch run's \"provider\" is missing or unknown"));
        return std::nullopt;
    }
    run.provider = *provider;
    const QJsonValue resultValue = object.value(QLatin1String("result"));
    if (!resultValue.isUndefined()) {
        const auto result = resultValue.isObject() ? BatchResult::fromJson(resultValue.toObject(), problem)
                                                   : std::nullopt;
        if (!result) {
            if (!resultValue.isObject()) failWith(problem, QStringLiteral("\"result\" is not an object"));
            return std::nullopt;
        }
        run.result = result;
    }
    const QJsonValue failureValue = object.value(QLatin1String("failure"));
    if (!failureValue.isUndefined()) {
        if (!failureValue.isString()) {
            failWith(problem, QStringLiteral("\"failure\" is not text"));
            return std::nullopt;
        }
        run.failure = failureValue.toString();
    }
    return run;
}

bool ComparisonReport::operator==(const ComparisonReport& other) const {
    return meetingId == other.meetingId && createdAt == other.createdAt && live == other.live &&
           batch == other.batch;
}

QJsonObject ComparisonReport::toJson() const {
    QJsonArray liveArray;
    for (const LiveRun& run : live) liveArray.append(run.toJson());
    QJsonArray batchArray;
    for (const BatchRun& run : batch) batchArray.append(run.toJson());
    return QJsonObject{
        {QStringLiteral("batch"), batchArray},
        {QStringLiteral("createdAt"), isoSeconds(createdAt)},
        {QStringLiteral("live"), liveArray},
        {QStringLiteral("meetingId"), meetingId.toString(QUuid::WithoutBraces).toUpper()},
    };
}

QByteArray ComparisonReport::encoded() const {
    // Qt would write a NaN or an infinity as null and hide the fault; refuse instead.
    if (!allRealsFinite(batch)) throw ComparisonError(ComparisonError::Kind::encodingFailed, QString());
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented); // QJsonObject keeps keys sorted
}

std::optional<ComparisonReport> ComparisonReport::fromJson(const QJsonObject& object, QString* problem) {
    ComparisonReport report;
    const QJsonValue idValue = object.value(QLatin1String("meetingId"));
    report.meetingId = QUuid::fromString(idValue.toString());
    if (!idValue.isString() || report.meetingId.isNull()) {
        failWith(problem, QStringLiteral("\"meetingId\" is missing or not a UUID"));
        return std::nullopt;
    }
    const QJsonValue createdValue = object.value(QLatin1String("createdAt"));
    report.createdAt = QDateTime::fromString(createdValue.toString(), Qt::ISODate);
    if (!createdValue.isString() || !report.createdAt.isValid()) {
        failWith(problem, QStringLiteral("\"createdAt\" is missing or not an ISO 8601 date"));
        return std::nullopt;
    }
    report.createdAt = report.createdAt.toUTC();
    const QJsonValue liveValue = object.value(QLatin1String("live"));
    const QJsonValue batchValue = object.value(QLatin1String("batch"));
    if (!liveValue.isArray() || !batchValue.isArray()) {
        failWith(problem, QStringLiteral("\"live\" or \"batch\" is missing or not an array"));
        return std::nullopt;
    }
    for (const QJsonValue& entry : liveValue.toArray()) {
        auto run = entry.isObject() ? LiveRun::fromJson(entry.toObject(), problem) : std::nullopt;
        if (!run) return std::nullopt;
        report.live.push_back(std::move(*run));
    }
    for (const QJsonValue& entry : batchValue.toArray()) {
        auto run = entry.isObject() ? BatchRun::fromJson(entry.toObject(), problem) : std::nullopt;
        if (!run) return std::nullopt;
        report.batch.push_back(std::move(*run));
    }
    return report;
}

QString ComparisonReport::fileName() const {
    QString stamp = createdAt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss"));
    stamp.remove(QLatin1Char(':'));
    return QStringLiteral("comparison-") + stamp + QStringLiteral(".json");
}

QString ComparisonReport::write(const QString& directory) const {
    const QByteArray bytes = encoded();
    const QString target = QDir(directory).filePath(fileName());
    // Left-overs of writers that died mid-write; live writers keep theirs locked.
    support::removeStaleTemporaries(directory, reportTemporaries);
    auto file = support::TemporaryFile::create(directory, reportTemporaries);
    if (!file) throw ComparisonError(ComparisonError::Kind::writeFailed, target, errno);
    if (!file->writeAndSync(bytes) || !file->replace(target))
        throw ComparisonError(ComparisonError::Kind::writeFailed, target, errno);
    return target;
}

} // namespace comparison
