#pragma once

#include <QCoreApplication>
#include <QString>

namespace app::panetext {

// A German text of the panes, looked up with itself as the key.
inline QString german(const char* text) {
    return QCoreApplication::translate("SettingsPanes", text);
}

// Spaces and tabs trimmed at both ends; line breaks stay.
inline QString trimmedBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text.at(from))) ++from;
    while (to > from && blank(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

} // namespace app::panetext
