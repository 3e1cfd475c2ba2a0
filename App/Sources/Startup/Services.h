#pragma once

#include <QObject>
#include <QQmlEngine>

namespace app {

// What every view of the application reads: the long-lived objects of the start-up, one instance,
// filled once by the start-up before the first window. Pages built as modules of their own reach
// the same objects through it ("import Veskara", then Services.library, Services.recorder …).
class Services : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* model MEMBER model CONSTANT)
    Q_PROPERTY(QObject* library MEMBER library CONSTANT)
    Q_PROPERTY(QObject* recorder MEMBER recorder CONSTANT)
    Q_PROPERTY(QObject* settings MEMBER settings CONSTANT)
    Q_PROPERTY(QObject* mirror MEMBER mirror CONSTANT)
    Q_PROPERTY(QObject* fileImport MEMBER fileImport CONSTANT)
    Q_PROPERTY(QObject* hotKey MEMBER hotKey CONSTANT)
    Q_PROPERTY(QObject* sidebar MEMBER sidebar CONSTANT)
    Q_PROPERTY(QObject* lock MEMBER lock CONSTANT)
    Q_PROPERTY(QObject* windows MEMBER windows CONSTANT)
    Q_PROPERTY(QObject* updater MEMBER updater CONSTANT)
    Q_PROPERTY(QObject* zenth MEMBER zenth CONSTANT)
    Q_PROPERTY(QObject* voices MEMBER voices CONSTANT)
    Q_PROPERTY(QObject* calendar MEMBER calendar CONSTANT)
    Q_PROPERTY(QObject* remote MEMBER remote CONSTANT)
    Q_PROPERTY(QObject* sync MEMBER sync CONSTANT)
    Q_PROPERTY(QObject* wordCorrection MEMBER wordCorrection CONSTANT)
    Q_PROPERTY(QObject* menuPanel MEMBER menuPanel CONSTANT)
    Q_PROPERTY(QObject* watcher MEMBER watcher CONSTANT)
    Q_PROPERTY(QObject* permissions MEMBER permissions CONSTANT)

public:
    static Services& shared();
    static Services* create(QQmlEngine*, QJSEngine*);

    QObject* model = nullptr;
    QObject* library = nullptr;
    QObject* recorder = nullptr;
    QObject* settings = nullptr;
    QObject* mirror = nullptr;
    QObject* fileImport = nullptr;
    QObject* hotKey = nullptr;
    QObject* sidebar = nullptr;
    QObject* lock = nullptr;
    QObject* windows = nullptr;
    QObject* updater = nullptr;
    QObject* zenth = nullptr; // the account state
    QObject* voices = nullptr; // voice recognition
    QObject* calendar = nullptr; // the calendar lookup
    QObject* remote = nullptr; // remote access
    QObject* sync = nullptr; // sync between the user's devices
    QObject* wordCorrection = nullptr; // term correction from selected text
    QObject* menuPanel = nullptr; // the status item's panel state
    QObject* watcher = nullptr; // the meeting watcher
    QObject* permissions = nullptr; // the permission check (its rows)

private:
    Services() = default;
};

// The main window's pages by name ("current", "meeting", "people", "tasks", "chat", "trash",
// "history", "onboarding"): a page module adds its view with one line at start-up
// (Pages::add("tasks", QUrl("qrc:/qt/qml/Tasks/TasksView.qml"))); a page without one shows a
// plain stand-in. Main thread.
class Pages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static void add(const QString& page, const QUrl& source);
    static Pages* create(QQmlEngine*, QJSEngine*);
    // The registered view, or an empty URL.
    Q_INVOKABLE static QUrl source(const QString& page);

private:
    Pages() = default;
};

} // namespace app
