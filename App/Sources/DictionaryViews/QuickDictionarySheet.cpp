/*
 * Holds the editable state of one dictionary correction and stores it off the main thread. open()
 * copies a draft, splits its line into words, preselects a scope from the shown meeting and picks
 * the field to focus. The setters and chooseWord() then edit that state, each signalling only real
 * changes. save() sends a snapshot of it to a pool thread and queues the outcome back to the main
 * thread, where the draft id decides whether it still concerns this sheet.
 */
#include "QuickDictionarySheet.h"

#include "App/Sources/Mirror/MirrorWriter.h"
#include "Support/Clock.h"
#include "Support/Error.h"
#include "Support/Graphemes.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <chrono>

namespace app {

namespace {

// White space needs no handling here, because the caller has already split on it.
QString punctuationTrimmed(const QString& piece) {
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && piece[begin].isPunct())
        ++begin;
    while (end > begin && piece[end - 1].isPunct())
        --end;
    return piece.mid(begin, end - begin);
}

// The mirror files of changed meetings are rewritten after a short quiet time, so that a
// correction across a large library does not hold the window.
constexpr std::chrono::milliseconds sheetMirrorDelay{500};

} // namespace

QuickDictionarySheet::QuickDictionarySheet(QObject* parent) : QObject(parent) {}

// For example, "Das Meeting-Tool, das I/O" gives "Das", "Meeting" and "Tool": the second "das"
// repeats the first in lower case, and "I" and "O" are too short.
QStringList QuickDictionarySheet::wordsOf(const QString& line) {
    // Unicode white space: a narrow no-break space (U+202F) between two words splits them too.
    static const QRegularExpression separators(QStringLiteral("[\\s\\-/]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    QSet<QString> seen;
    for (const QString& piece : line.split(separators, Qt::SkipEmptyParts)) {
        // Trimming comes before the length and duplicate checks, so "Tool," and "Tool" count as
        // the same word.
        const QString word = punctuationTrimmed(piece);
        if (support::graphemeCount(word) < 2) continue;
        const QString key = word.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        words.append(word);
    }
    return words;
}

void QuickDictionarySheet::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    emit libraryChanged();
}

QObject* QuickDictionarySheet::mirror() const {
    return mirror_;
}

void QuickDictionarySheet::setMirror(QObject* mirror) {
    if (mirror == mirror_) return;
    mirror_ = mirror;
    emit mirrorChanged();
}

QString QuickDictionarySheet::draftId() const {
    return draft_.id.isNull() ? QString() : draft_.id.toString(QUuid::WithoutBraces);
}

void QuickDictionarySheet::setWrong(const QString& wrong) {
    if (wrong == wrong_) return;
    wrong_ = wrong;
    emit wrongChanged();
}

void QuickDictionarySheet::setRight(const QString& right) {
    if (right == right_) return;
    right_ = right;
    emit rightChanged();
}

QString QuickDictionarySheet::scopeId() const {
    return scopeId_ ? scopeId_->toString(QUuid::WithoutBraces) : QString();
}

void QuickDictionarySheet::setScopeId(const QString& scopeId) {
    // Text that is not a valid id parses to a null id and so means all meetings, just like empty
    // text.
    const QUuid id(scopeId);
    const std::optional<QUuid> scope = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
    if (scope == scopeId_) return;
    scopeId_ = scope;
    emit scopeIdChanged();
}

void QuickDictionarySheet::setFocusField(const QString& field) {
    if (field == focusField_) return;
    focusField_ = field;
    emit focusFieldChanged();
}

QStringList QuickDictionarySheet::chosenWords() const {
    return wrong_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Only the correction is required here; an empty wrong spelling does not disable saving.
bool QuickDictionarySheet::canSave() const {
    return !support::trimmedSpacesAndTabs(right_).isEmpty();
}

void QuickDictionarySheet::open() {
    if (library_ && library_->dictionaryDraft()) open(*library_->dictionaryDraft());
}

void QuickDictionarySheet::open(const Draft& draft) {
    draft_ = draft;
    // Set before draftChanged is emitted, since that one signal announces both the draft id and
    // the words.
    words_ = wordsOf(draft.line);
    emit draftChanged();
    setWrong(draft.wrong);
    std::optional<QUuid> scope;
    if (library_ && library_->database()) {
        if (const std::optional<QUuid> meeting = library_->shownMeetingId()) {
            try {
                const QList<QUuid> chain = library_->database()->dictionaryChain(*meeting);
                // The chain runs from the narrowest scope outward, so a meeting in a project
                // preselects the project rather than its area. An empty chain leaves all meetings.
                if (!chain.isEmpty()) scope = chain.first();
            } catch (const std::exception&) {
                // A failing lookup leaves the scope at all meetings.
            }
        }
    }
    setScopeId(scope ? scope->toString(QUuid::WithoutBraces) : QString());
    // With a wrong spelling given, only the correction is left to type. With words to choose from,
    // no field takes the focus; with neither, the wrong spelling has to be typed first.
    if (!draft.wrong.isEmpty()) setFocusField(QStringLiteral("right"));
    else if (!words_.isEmpty()) setFocusField(QString());
    else setFocusField(QStringLiteral("wrong"));
}

void QuickDictionarySheet::chooseWord(const QString& word) {
    // Choosing "Foo" and then "Bar" builds "Foo Bar", while choosing "Foo" twice in a row keeps
    // "Foo".
    if (wrong_.isEmpty() || wrong_ == word) setWrong(word);
    else setWrong(wrong_ + QLatin1Char(' ') + word);
    setFocusField(QStringLiteral("right"));
}

bool QuickDictionarySheet::save() {
    if (!library_ || !library_->database() || saving_) return false;
    saving_ = true;
    emit savingChanged();
    // Guarded pointers, because sheet and mirror writer may both be destroyed while the worker
    // runs. The worker only carries them; they are read back on the main thread.
    QPointer<QuickDictionarySheet> self(this);
    QPointer<QObject> mirror = mirror_;
    QThreadPool::globalInstance()->start(
        [self, mirror, database = library_->database(), wrong = wrong_, right = right_, scope = scopeId_,
         draft = draft_.id] {
            QSet<QUuid> changed;
            std::optional<QString> failure;
            try {
                changed = database->addCorrection(wrong, right, scope);
            } catch (...) {
                failure = support::describe(std::current_exception());
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, mirror, changed, failure, draft] {
                    if (auto* writer = qobject_cast<MirrorWriter*>(mirror.data()))
                        for (const QUuid& meeting : changed)
                            writer->schedule(meeting, sheetMirrorDelay);
                    if (!self) return;
                    // Cleared before the draft check, otherwise a sheet reopened for another draft
                    // would stay blocked from saving.
                    self->saving_ = false;
                    emit self->savingChanged();
                    // A sheet opened for another draft meanwhile is not this save's to close.
                    if (self->draft_.id != draft) return;
                    if (failure) {
                        self->error_ = *failure;
                        emit self->errorChanged();
                    } else {
                        emit self->saved();
                    }
                },
                Qt::QueuedConnection);
        });
    return true;
}

} // namespace app
