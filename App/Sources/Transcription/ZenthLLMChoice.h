#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <optional>

namespace app {

// The AI models the maker's relay offers, with the one used when no valid choice exists.
struct ZenthLLMModels {
    struct Model {
        QString id;
        QString name;
        std::optional<QString> vendor;
        std::optional<QString> via;
        std::optional<QString> region;
        bool available = false;
        std::optional<QString> reason;
        bool operator==(const Model&) const = default;
    };

    QString defaultModel;
    QList<Model> models;

    bool operator==(const ZenthLLMModels&) const = default;

    // The built-in list: "gemini" by default, "claude" and "gpt" announced.
    static ZenthLLMModels fallback();
    // The given id when a model of the list has it and is available, else the default.
    QString resolve(const std::optional<QString>& id) const;

    // {"default": …, "models": [{"id", "name", "vendor"?, "via"?, "region"?, "available", "reason"?}]}
    QByteArray toJson() const;
    // Nothing when a required member is missing or has another type.
    static std::optional<ZenthLLMModels> fromJson(const QByteArray& json);
};

// The chosen relay model and the last fetched list, kept in the defaults shared with the sibling
// application (the caller passes that store).
namespace ZenthLLMChoice {
inline constexpr QLatin1String key{"zenthLLMModel"};
inline constexpr QLatin1String listKey{"zenthLLMModelList"};

std::optional<QString> chosen(const QSettings& defaults);
// None removes the choice.
void choose(const std::optional<QString>& id, QSettings& defaults);
// The stored list, else the built-in one.
ZenthLLMModels cachedList(const QSettings& defaults);
void cache(const ZenthLLMModels& list, QSettings& defaults);
} // namespace ZenthLLMChoice

} // namespace app
