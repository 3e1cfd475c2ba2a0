#pragma once

#include <QObject>
#include <QQmlEngine>

namespace app {

// The share footer switch: "shareFooterEnabled" (on unless a Boolean false is stored), read by
// the renderings each time they render. Main thread.
class ShareFooterState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString note READ note CONSTANT)

public:
    using QObject::QObject;
    bool enabled() const;
    void setEnabled(bool enabled);
    // The section's footer, with the host of the homepage the footer line links to.
    QString note() const;

signals:
    void enabledChanged();
};

// The about pane's library row: the folder of the library file with the home folder written "~/",
// and "Im Dateimanager zeigen", which asks the file manager (org.freedesktop.FileManager1) to
// select the file, else opens the folder. Main thread.
class DatabaseFolderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder CONSTANT)

public:
    explicit DatabaseFolderState(QObject* parent = nullptr);
    // Over another file (tests); the home folder from QDir::homePath().
    void setDatabasePath(const QString& path) { path_ = path; }

    QString folder() const;
    Q_INVOKABLE void showInFileManager();

    // The folder of `file` (its last component removed, a closing slash kept), each occurrence of
    // `home` plus "/" written "~/".
    static QString folderText(const QString& file, const QString& home);

private:
    QString path_;
};

} // namespace app
