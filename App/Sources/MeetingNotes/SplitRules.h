#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace meetingnotes {

// The transcript column's width rules for the split view, on the one rule both pages share
// (app::MeetingSplit). Pure.
class SplitRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static constexpr double smallest = 220;
    static constexpr double keptForNotes = 360;

    // The largest transcript width in a split `splitWidth` wide: at least 220.
    Q_INVOKABLE static double maxWidth(double splitWidth);
    // The width shown for a stored width; the stored value itself stays as it is.
    Q_INVOKABLE static double shownWidth(double stored, double splitWidth);
    // The width a divider drag stores: from its start value, moved left to widen.
    Q_INVOKABLE static double dragged(double startWidth, double translation, double splitWidth);
};

} // namespace meetingnotes
