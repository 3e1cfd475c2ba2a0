#include "App/Sources/LibraryViews/LibraryServices.h"

#include "App/Sources/LibraryViews/TranscriptComparison.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QQmlEngine>
#include <QUndoStack>

namespace app {

LibraryServices::LibraryServices(QObject* parent) : QObject(parent) {}

LibraryServices& LibraryServices::shared() {
    static LibraryServices* instance = new LibraryServices(nullptr);
    return *instance;
}

LibraryServices* LibraryServices::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void LibraryServices::setDatabase(std::shared_ptr<storage::AppDatabase> database) {
    database_ = std::move(database);
    emit changed();
}

void LibraryServices::setTrash(Trash* trash) {
    trash_ = trash;
    emit changed();
}

void LibraryServices::setRecorder(RecorderController* recorder) {
    recorder_ = recorder;
    emit changed();
}

void LibraryServices::setComparison(TranscriptComparison* comparison) {
    comparison_ = comparison;
    emit changed();
}

void LibraryServices::setUndoStack(QUndoStack* undo) {
    undo_ = undo;
    emit changed();
}

void LibraryServices::setClock(support::Clock& clock) {
    clock_ = &clock;
}

} // namespace app
