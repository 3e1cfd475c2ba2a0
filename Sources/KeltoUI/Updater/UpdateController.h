#pragma once

#include "Appcast.h"
#include "ZenthAccess/HttpTransport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace keltoui {

// Our software-update facility: it reads an appcast feed signed by the maker (see
// UpdateSignature::signedFeed), downloads the newest build above the installed one into the
// private temporary folder, checks its Ed25519 signature against the built-in public key and only
// then hands the package to the desktop (its handler for the file type: a software centre or
// package installer). The feed's signature binds each build number to its package's signature, so
// an old signed package cannot pass for a newer build; a build not above the running one is never
// fetched. It never runs what it downloaded, and a package without a valid signature is never
// handed over. Answers are capped (the feed at maxFeedBytes, the package at the signed length and
// at most maxPackageBytes); the feed is checked and read, the package checked and written on a
// worker thread. It checks only when asked (checkForUpdates()); the switches for automatic checks
// and downloads exist only to be turned off.
//
// Headers set with setHttpHeaders() go only to `headerOrigin` (same scheme, host and port); the
// feed and the package may lie elsewhere and then get none. Main thread.
class UpdateController : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        idle,
        checking,    // reading the feed
        downloading, // loading the package
        verifying,
        opened,   // handed to the desktop's handler
        saved,    // verified and kept, but the desktop could not open it: the text says where
        noUpdate, // the feed offers nothing newer
        failed,   // feed or package could not be loaded or read
        refused,  // signature missing or wrong: never offered for install
    };

    using FeedURL = std::function<std::optional<QString>()>;
    using Open = std::function<bool(const QString& path)>;

    struct Parts {
        zenthaccess::SendFunction send;
        // The address of the feed (the delegate's answer); nothing: no check.
        FeedURL feedURL;
        qint64 installedBuild = 0;
        // The key downloads must be signed with; UpdateSignature::builtInKey() in the program.
        QByteArray publicKey;
        // Where verified packages are written (0700); privateFolder() when empty.
        QString folder;
        // Hands a verified package to the desktop; false when nothing could open it.
        Open open;
        // Plain http is accepted only to this machine, and only with this set (tests).
        bool allowLoopback = false;
    };

    explicit UpdateController(Parts parts, QObject* parent = nullptr);

    static constexpr qint64 maxFeedBytes = 4ll << 20;
    static constexpr qint64 maxPackageBytes = 512ll << 20;
    // However steadily it trickles, the feed's request ends after a minute, the package's after an
    // hour (besides their idle time-outs of 15 and 60 seconds).
    static constexpr std::chrono::seconds feedDeadline{60};
    static constexpr std::chrono::seconds packageDeadline{3600};

    void setAutomaticallyChecksForUpdates(bool on) { automaticChecks_ = on; }
    void setAutomaticallyDownloadsUpdates(bool on) { automaticDownloads_ = on; }
    bool automaticallyChecksForUpdates() const { return automaticChecks_; }
    bool automaticallyDownloadsUpdates() const { return automaticDownloads_; }

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // Replaces the headers sent with this facility's requests to `origin`.
    void setHttpHeaders(const Headers& headers, const QUrl& origin);
    const Headers& httpHeaders() const { return headers_; }

    // The interactive check: feed, download, signature, hand-over. Ignored while one runs.
    void checkForUpdates();
    // Back to idle (another release is offered); nothing while a check runs.
    void reset();

    Phase phase() const { return phase_; }
    bool working() const;
    // The German line that says where the check stands (empty while idle).
    QString text() const { return text_; }
    // The package handed over or kept, once there is one.
    QString packagePath() const { return packagePath_; }

    // Same scheme, host and port (the scheme's default port when none is given).
    static bool sameOrigin(const QUrl& a, const QUrl& b);
    // $XDG_RUNTIME_DIR/veskara, else the cache location + "/tmp"; made 0700 when missing.
    static QString privateFolder();

signals:
    void changed();

private:
    void setPhase(Phase phase, QString text = {});
    zenthaccess::HttpRequest request(const QUrl& url, std::chrono::milliseconds timeout) const;
    bool admitted(const QUrl& url) const;
    // What a feed offers, read off the GUI thread.
    struct FeedReading {
        enum class Kind { notSigned, unreadable, nothingNewer, offered } kind;
        AppcastItem item;
    };
    // A verified package and where it was written (nothing: it could not be written).
    struct Kept {
        std::optional<QString> path;
    };
    static FeedReading readFeed(const QByteArray& bytes, const QByteArray& publicKey, qint64 installedBuild);
    static std::optional<QString> keep(const QString& folder, const AppcastItem& item, const QByteArray& bytes);
    void feedArrived(const zenthaccess::TransportOutcome& outcome);
    void feedRead(const FeedReading& reading);
    void packageArrived(const AppcastItem& item, const zenthaccess::TransportOutcome& outcome);
    void packageChecked(const std::optional<Kept>& kept);

    Parts parts_;
    bool automaticChecks_ = true;
    bool automaticDownloads_ = true;
    Headers headers_;
    QUrl headerOrigin_;
    Phase phase_ = Phase::idle;
    QString text_;
    QString packagePath_;
};

} // namespace keltoui
