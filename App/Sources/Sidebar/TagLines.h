#pragma once

#include <QFont>
#include <QStringList>
#include <functional>

namespace app {

// How many leading tag chips fit into a number of lines, leaving room for the "Mehr" button on
// the last line. A chip is its name's width in the 12 pt system font, rounded up, plus 30.
struct TagLines {
    TagLines() = delete;

    static QFont chipFont();
    static int fitting(const QStringList& names, double width, int rows, double spacing);
    // The same with a given text measure (tests, other fonts).
    static int fitting(const QStringList& names, double width, int rows, double spacing,
                       const std::function<double(const QString&)>& textWidth);
};

} // namespace app
