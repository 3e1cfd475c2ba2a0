#pragma once

#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "ViewsLibrary.h"

#include <QObject>
#include <future>
#include <memory>
#include <thread>

namespace testviews {

// A real library on a temporary file with the main window's LibraryModel over it, for the quick
// dictionary sheet. The Q_INVOKABLEs plant areas, projects, meetings and lines, put a draft into
// the model and read back what the sheet stored, through the sqlite3 program. Ids are text.
class DictionaryLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject CONSTANT)
    Q_PROPERTY(QObject* mirror READ mirrorObject CONSTANT)
public:
    explicit DictionaryLibrary(QObject* parent = nullptr);
    ~DictionaryLibrary() override;

    ViewsLibrary views{false};
    std::unique_ptr<app::LibraryModel> library;

    QObject* modelObject() const { return library.get(); }
    QObject* mirrorObject() const { return views.mirror.get(); }

    Q_INVOKABLE QString addArea(const QString& name);
    Q_INVOKABLE QString addProject(const QString& name, const QString& areaId);
    Q_INVOKABLE void renameArea(const QString& areaId, const QString& name);
    // A finished meeting filed under the area and project given (empty: none).
    Q_INVOKABLE QString addMeeting(const QString& title, const QString& areaId = {}, const QString& projectId = {});
    Q_INVOKABLE void addLine(const QString& meetingId, const QString& text);
    // `count` lines in one write: the i-th is `texts[i % texts.size()]`.
    void addLines(const QString& meetingId, int count, const QStringList& texts);
    // The main window shows this meeting's page; empty: the tasks page, no meeting shown.
    Q_INVOKABLE void show(const QString& meetingId);
    Q_INVOKABLE void setDraft(const QString& wrong, const QString& line);
    Q_INVOKABLE QString draftId() const;
    // Every stored term as "text|aliases JSON|scope id in hex digits or empty", one a line, by text.
    Q_INVOKABLE QString storedTerms() const;
    // The meeting's line texts joined by "\n", as the file holds them.
    Q_INVOKABLE QString storedLines(const QString& meetingId) const;
    // From now on every write of a term fails (a trigger of the file refuses it).
    Q_INVOKABLE void refuseTerms();
    // The dictionary share over this library and a shared file in its own folder; the sibling
    // (shared_dictionary_sibling.py) puts a term there; the application comes to the front.
    Q_INVOKABLE bool openShare();
    Q_INVOKABLE void siblingPuts(const QString& term, const QString& aliasesJson);
    Q_INVOKABLE void comeToTheFront();
    Q_INVOKABLE bool sharePulling() const;
    // Holds the library's writer on another thread until releaseWrites(): every save waits.
    Q_INVOKABLE void holdWrites();
    Q_INVOKABLE void releaseWrites();
    // Runs the query with the sqlite3 program on the committed file.
    Q_INVOKABLE QString sqlite(const QString& query) const;
    // Lets queued deliveries arrive (the model's list reloads).
    Q_INVOKABLE void settle() const;

private:
    std::unique_ptr<app::DictionaryShare> share_;
    std::shared_ptr<QSettings> shareSettings_;
    std::thread holder_;
    std::promise<void> release_;
};

} // namespace testviews
