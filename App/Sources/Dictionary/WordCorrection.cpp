/*
 * Turns selected text into a dictionary draft on the library model: correct() reads the selection
 * through the callback set from outside, and open() trims it and hands it over under a fresh id,
 * with the correction left empty.
 */
#include "WordCorrection.h"

#include "App/Sources/MainWindow/LibraryModel.h"

#include <QUuid>

namespace app {

namespace {

bool trimmedAway(QChar c) {
    return c.isSpace() || c.isPunct();
}

} // namespace

WordCorrection& WordCorrection::shared() {
    static WordCorrection* instance = new WordCorrection; // lives as long as the process
    return *instance;
}

void WordCorrection::install(QObject* libraryModel) {
    library_ = qobject_cast<LibraryModel*>(libraryModel);
}

void WordCorrection::correct() {
    open(selectedText());
}

QString WordCorrection::selectedText() const {
    return selectionSource_ ? selectionSource_() : QString();
}

void WordCorrection::open(const QString& wrong) {
    if (!library_) return;
    library_->setDictionaryDraft(LibraryModel::DictionaryDraft{QUuid::createUuid(), trimmed(wrong), QString()});
}

// The two ends move inward until they meet, so marks inside the text stay and text made only of
// marks comes out empty: " (foo-bar), " gives "foo-bar".
QString WordCorrection::trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmedAway(text[begin]))
        ++begin;
    while (end > begin && trimmedAway(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace app
