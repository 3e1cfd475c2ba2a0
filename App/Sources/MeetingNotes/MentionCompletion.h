#pragma once

#include "KeltoUI/Design/RowsModel.h"
#include "Storage/People/Contact.h"
#include "Support/TextRange.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <variant>

namespace meetingnotes {

// The @-mention popup of one notes editor: up to five people of the library for the typed word,
// and an entry that creates a person of that name when the word has two characters or more and
// nobody found bears exactly that name. Arrow keys move the highlight (wrapping), Tab or Return
// accept, Escape closes the popup for that "@" while the user keeps typing the same word. Each
// property is announced only when it changes. Main thread.
class MentionCompletion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a notes editor")
    // Rows: kind ("contact" or "create"), name, detail (role, else company).
    Q_PROPERTY(keltoui::RowsModel* options READ optionsModel CONSTANT)
    Q_PROPERTY(int rangeStart READ rangeStart NOTIFY rangeChanged)
    Q_PROPERTY(int rangeLength READ rangeLength NOTIFY rangeChanged)
    Q_PROPERTY(double anchorX READ anchorX NOTIFY anchorChanged)
    Q_PROPERTY(double anchorY READ anchorY NOTIFY anchorChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)

public:
    struct Create {
        QString name;
        bool operator==(const Create&) const = default;
    };
    using Option = std::variant<storage::Contact, Create>;
    enum class Command { tab, newline, down, up, cancel, other };

    static constexpr int maxPeople = 5;
    static constexpr double popupWidth = 280;

    using QObject::QObject;

    const QList<Option>& options() const { return options_; }
    const std::optional<support::TextRange>& range() const { return range_; }
    keltoui::RowsModel* optionsModel() { return &rows_; }
    int rangeStart() const { return range_ ? int(range_->start) : -1; }
    int rangeLength() const { return range_ ? int(range_->length) : 0; }
    double anchorX() const { return anchorX_; }
    double anchorY() const { return anchorY_; }
    int highlighted() const { return highlighted_; }
    std::optional<qsizetype> dismissedAt() const { return dismissedAt_; }
    // Memory of an "@" whose popup stays closed while its word goes on: Escape, or an accepted entry.
    void setDismissedAt(std::optional<qsizetype> location) { dismissedAt_ = location; }

    // `foldedNames`, when given, holds each contact's name folded (the caller's search has them).
    void update(const std::optional<support::TextRange>& range, const QString& query,
                const QList<storage::Contact>& contacts, const QStringList* foldedNames = nullptr);
    // True when the command is consumed; `accept` runs for Tab and Return.
    bool handle(Command command, const std::function<void(const Option&)>& accept);
    // The popup's corner under the "@" line: x kept inside an editor of `width`.
    void place(double x, double y, double width);

signals:
    void rangeChanged();
    void anchorChanged();
    void highlightedChanged();

private:
    void setOptions(const QList<Option>& options);
    void setHighlighted(int index);

    QList<Option> options_;
    std::optional<support::TextRange> range_;
    double anchorX_ = 0;
    double anchorY_ = 0;
    int highlighted_ = 0;
    std::optional<qsizetype> dismissedAt_;
    keltoui::RowsModel rows_{{"kind", "name", "detail"}, keltoui::RowsModel::Changes::inPlace};
};

} // namespace meetingnotes
