#include "SummaryExtractor.h"

namespace intelligence {

std::optional<SummaryExtractor::Section> SummaryExtractor::section(const QString&) {
    return std::nullopt;
}

storage::SummaryItems SummaryExtractor::extract(const QString&, const QDateTime&, const QTimeZone&) {
    return {};
}

bool SummaryExtractor::isEmptyMarker(const QString&) {
    return false;
}

std::optional<storage::SummaryItems::Task> SummaryExtractor::task(const QString& text, const QDateTime&,
                                                                  const QTimeZone&) {
    return storage::SummaryItems::Task{std::nullopt, text, std::nullopt};
}

std::optional<QDateTime> SummaryExtractor::dueDate(const QString&, const QDateTime&, const QTimeZone&) {
    return std::nullopt;
}

storage::SummaryItems::Decision SummaryExtractor::decision(const QString& text) {
    return {text, std::nullopt};
}

} // namespace intelligence
