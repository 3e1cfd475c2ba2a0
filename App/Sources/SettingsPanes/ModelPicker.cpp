/*
 * Fetches the gateway's model list, decodes it strictly and shows it as a searchable, sorted list
 * model. load() sends the request and finish() takes the answer: the body passes through decode()
 * and kept() into models_, from which reshow() derives the visible rows in shown_. A new search
 * repeats only that last step, without the network. Choosing a row or a typed id just emits
 * chosen(); the marked row changes when setSelected() is called from outside.
 */
#include "ModelPicker.h"

#include "App/Sources/SettingsPanes/PaneText.h"
#include "Intelligence/AIGateway.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace app {

using panetext::german;
using panetext::trimmedBlanks;

namespace {

// Swift's Double(String): the whole text, no blanks; here also only finite values, so that
// "nan", "inf" and an overflowing "1e999" give no price.
std::optional<double> number(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return std::nullopt;
    double value = 0;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars knows no locale, so the decimal sign is a point on a German system too. It stops
    // at the first character that does not fit: "0.5x" parses as 0.5 but leaves `rest` before
    // `end` and is refused.
    const auto [rest, problem] = std::from_chars(begin, end, value);
    if (problem != std::errc() || rest != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Absent and null both count as no value; another JSON type sets `wrong`. The flag is never reset
// here, so several calls can share one.
std::optional<QString> optionalText(const QJsonObject& object, const char* key, bool* wrong) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) {
        *wrong = true;
        return std::nullopt;
    }
    return value.toString();
}

// Code points after canonical composition, no locale: "Zeta" before "alpha".
bool plainLess(const QString& a, const QString& b) {
    // Composition makes "é" as one character equal to "e" plus a combining accent. Comparing
    // UTF-16 units instead would put characters beyond U+FFFF before some below it.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

} // namespace

// Only the part after the last slash counts, cut at hyphens. "mistralai/mistral-large-4-0" gives
// "Mistral Large 4 0"; an id without any piece between slashes is used whole.
QString ModelName::readable(const QString& id) {
    const QStringList pieces = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? id : pieces.last();
    QStringList result;
    for (const QString& word : last.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        const QString lower = word.toLower();
        const QString shaped = lower == QLatin1String("gpt") || lower == QLatin1String("glm") ||
                                       lower == QLatin1String("ai")
                                   ? word.toUpper()
                                   : word.left(1).toUpper() + word.mid(1);
        // The split drops empty parts, so a first character exists.
        const bool startsWithNumber = word.at(0).isNumber();
        if (startsWithNumber && !result.isEmpty()) {
            const QString& previous = result.last();
            const bool hasNumber = std::any_of(previous.begin(), previous.end(), [](QChar c) { return c.isNumber(); });
            // A number joins only a previous word in capitals without a digit: "GPT" and "6"
            // become "GPT-6", while "Haiku" and "5.5" stay apart as "Haiku 5.5". The digit test is
            // needed because "4" also equals its own upper case.
            if (previous == previous.toUpper() && !hasNumber) {
                result.last() = previous + QLatin1Char('-') + shaped;
                continue;
            }
        }
        result.append(shaped);
    }
    return result.join(QLatin1Char(' '));
}

std::optional<std::pair<double, double>> ModelPicker::Model::pricePerMillion() const {
    if (!pricing || !pricing->prompt || !pricing->completion) return std::nullopt;
    const auto input = number(*pricing->prompt);
    const auto output = number(*pricing->completion);
    if (!input || !output) return std::nullopt;
    // The list gives prices per single token: "0.00000015" becomes 0.15.
    return std::pair{*input * 1'000'000, *output * 1'000'000};
}

// The order is meaningful: the position here is the sort rank in shown(). Ids are compared
// exactly, and one that the answer lacks gets no row.
const QStringList& ModelPicker::recommended() {
    static const QStringList ids{QStringLiteral("openai/gpt-6-luna"), QStringLiteral("anthropic/claude-haiku-5.5"),
                                 QStringLiteral("anthropic/claude-sonnet-5.5"),
                                 QStringLiteral("mistralai/mistral-large-4-0"),
                                 QStringLiteral("google/gemini-3.8-flash")};
    return ids;
}

std::optional<QList<ModelPicker::Model>> ModelPicker::decode(const QByteArray& body) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!data.isArray()) return std::nullopt;
    QList<Model> models;
    for (const QJsonValue& entry : data.toArray()) {
        // One malformed entry rejects the whole list instead of being skipped.
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject object = entry.toObject();
        const QJsonValue id = object.value(QLatin1String("id"));
        const QJsonValue name = object.value(QLatin1String("name"));
        if (!id.isString() || !name.isString()) return std::nullopt;
        Model model{id.toString(), name.toString(), std::nullopt, std::nullopt};
        const QJsonValue context = object.value(QLatin1String("context_length"));
        if (!context.isUndefined() && !context.isNull()) {
            const double value = context.toDouble(std::nan(""));
            // A non-number arrives as NaN, which fails the comparison with its truncated self. The
            // bound lies below 2^53, where a double still holds whole numbers exactly, and keeps
            // the cast to qint64 in range; 8192.5 is refused.
            if (!context.isDouble() || value != std::trunc(value) || std::abs(value) > 9.0e15) return std::nullopt;
            model.context_length = qint64(value);
        }
        const QJsonValue pricing = object.value(QLatin1String("pricing"));
        if (!pricing.isUndefined() && !pricing.isNull()) {
            if (!pricing.isObject()) return std::nullopt;
            // Shared by both prices: a missing one is accepted and later shows no price, one that
            // is no string rejects the list.
            bool wrong = false;
            Model::Pricing prices;
            prices.prompt = optionalText(pricing.toObject(), "prompt", &wrong);
            prices.completion = optionalText(pricing.toObject(), "completion", &wrong);
            if (wrong) return std::nullopt;
            model.pricing = prices;
        }
        models.append(std::move(model));
    }
    return models;
}

QList<ModelPicker::Model> ModelPicker::kept(const QList<Model>& models) {
    QList<Model> result;
    for (const Model& model : models)
        if (!model.id.endsWith(QLatin1String(":batch")) && !model.id.startsWith(QLatin1Char('~'))) result.append(model);
    return result;
}

QList<ModelPicker::Model> ModelPicker::shown(const QList<Model>& models, const QString& search) {
    qsizetype from = 0, to = search.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(search.at(from))) ++from;
    while (to > from && blank(search.at(to - 1))) --to;
    const QString query = search.mid(from, to - from);
    QList<Model> result;
    for (const Model& model : models)
        if (query.isEmpty() || model.id.contains(query, Qt::CaseInsensitive) ||
            model.name.contains(query, Qt::CaseInsensitive))
            result.append(model);
    const QStringList& fixed = recommended();
    // Ids outside the fixed list all get its size as rank, which puts them behind the recommended
    // ones and leaves their order to the name.
    const auto rank = [&fixed](const Model& model) {
        const qsizetype at = fixed.indexOf(model.id);
        return at < 0 ? fixed.size() : at;
    };
    std::stable_sort(result.begin(), result.end(), [&](const Model& a, const Model& b) {
        const qsizetype left = rank(a), right = rank(b);
        if (left != right) return left < right;
        // Equal ranks within the fixed list mean the same id twice; calling them equivalent lets
        // the stable sort keep their response order.
        if (left < fixed.size()) return false;
        return plainLess(a.name, b.name);
    });
    return result;
}

QString ModelPicker::priceText(const std::pair<double, double>& price, const QLocale& locale) {
    return locale.toString(price.first, 'f', 2) + QStringLiteral(" / ") + locale.toString(price.second, 'f', 2) +
           QStringLiteral(" $");
}

QString ModelPicker::unreachableText() {
    return german("Modellliste nicht erreichbar. Du kannst eine Modell-ID unten direkt eintragen.");
}

ModelPicker::ModelPicker(QObject* parent)
    : QAbstractListModel(parent), network_(new QNetworkAccessManager(this)),
      source_(intelligence::AIGateway::modelsURL()) {}

ModelPicker::~ModelPicker() {
    if (reply_) reply_->abort();
}

void ModelPicker::setSelected(const QString& id) {
    if (id == selected_) return;
    selected_ = id;
    emit selectedChanged();
    // Both the row losing the mark and the one gaining it must be redrawn, so the whole range is
    // reported, for this role only. An empty list has no last row to name.
    if (!shown_.isEmpty()) emit dataChanged(index(0), index(int(shown_.size()) - 1), {SelectedRole});
}

void ModelPicker::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    emit searchChanged();
    reshow();
}

void ModelPicker::setCustom(const QString& text) {
    if (text == custom_) return;
    custom_ = text;
    emit customChanged();
}

void ModelPicker::load() {
    if (reply_) reply_->abort();
    // loading_ is true from construction, so the first load emits no change.
    if (!loading_) {
        loading_ = true;
        emit loadingChanged();
    }
    QNetworkRequest request(source_);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void ModelPicker::finish(QNetworkReply* reply) {
    // This runs inside the reply's own signal, so the reply may only be deleted later.
    reply->deleteLater();
    // A reply that is no longer the current one must not touch the list or end the loading state.
    if (reply != reply_) return;
    reply_ = nullptr;
    // The status is not looked at: a refusal whose body is no list fails the decoding.
    std::optional<QList<Model>> decoded;
    // An HTTP refusal counts as an error but carries a status and perhaps a body; without a status
    // no server answered, and there is nothing to decode.
    if (reply->error() == QNetworkReply::NoError || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        decoded = decode(reply->readAll());
    // When decoding fails, the models and rows from an earlier load stay.
    if (decoded) {
        models_ = kept(*decoded);
        reshow();
    } else {
        error_ = unreachableText();
        emit errorChanged();
    }
    // Ended last, so that whoever reacts to it finds the rows or the error already set.
    loading_ = false;
    emit loadingChanged();
}

// Filters models_, not the rows shown before, so shortening the search brings entries back. shown_
// may change only between the two reset calls, which tell views to drop their old indexes.
void ModelPicker::reshow() {
    beginResetModel();
    shown_ = shown(models_, search_);
    endResetModel();
    emit countChanged();
}

void ModelPicker::pick(int row) {
    if (row < 0 || row >= shown_.size()) return;
    emit chosen(shown_.at(row).id);
}

// The id is not checked against models_, so this also works when the list could not be loaded.
bool ModelPicker::submitCustom() {
    if (custom_.isEmpty()) return false;
    emit chosen(custom_);
    return true;
}

// The list is flat: a row has no children.
int ModelPicker::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant ModelPicker::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_.size()) return {};
    const Model& model = shown_.at(index.row());
    switch (role) {
    case IdRole:
        return model.id;
    case NameRole:
        return model.name;
    case RecommendedRole:
        return recommended().contains(model.id);
    case PriceRole: {
        const auto price = model.pricePerMillion();
        // An unknown price is shown as empty text, not as zero.
        return price ? priceText(*price) : QString();
    }
    case SelectedRole:
        return model.id == selected_;
    default:
        return {};
    }
}

QHash<int, QByteArray> ModelPicker::roleNames() const {
    // QML delegates reach the roles by these names, so renaming one breaks their bindings.
    return {{IdRole, "modelId"}, {NameRole, "name"}, {RecommendedRole, "recommended"}, {PriceRole, "price"},
            {SelectedRole, "isSelected"}};
}

} // namespace app
