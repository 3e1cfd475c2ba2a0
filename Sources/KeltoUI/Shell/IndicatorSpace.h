#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace keltoui {

// The register through which the floating indicators of this application and of its sibling keep
// clear of each other: every application publishes the frame of its visible indicator into a JSON
// file of the family's shared folder, announces each change with the cross-process notification
// "indicatorChanged" (under both family prefixes), and moves a proposed frame of its own off the
// frames the others published.
//
// The register: "~/.config/kelto/app.kelto.shared.indicators.json" (read and written) and
// "de.kelto.shared.indicators.json" beside it (an earlier release's, read only); one member per
// application, keyed by its identifier, holding {"pid": <process id>, "frame": [x, y, width,
// height]} in global logical screen coordinates (Qt's: origin at the top left, y growing
// downwards). The file is 0600 and replaced in one step under an exclusive lock of
// "….indicators.lock", so writers of two processes never lose each other's member. Entries of
// ended processes stay until their application publishes again; readers skip them.
//
// Main thread.
class IndicatorSpace {
public:
    IndicatorSpace() = delete;

    // This application's key in the register: the start-up sets its identifier (KeltoIDs::veskara);
    // "kelto" until then.
    static void setIdentifier(const QString& identifier);
    static QString identifier();

    static QString currentPath();
    static QString legacyPath();

    // Records `frame` as this application's indicator, or removes its member when there is none;
    // then posts "indicatorChanged", also when the register could not be written.
    static void publish(const std::optional<QRectF>& frame);
    // The frames of the valid members of other running processes (the current register's member
    // wins over the earlier release's of the same key), in no particular order.
    static QList<QRectF> others();
    // Runs `handler` on the main thread's event loop after every "indicatorChanged" of any
    // application of the family, this one's own included; kept for the life of the process. A
    // sibling's change arrives under both prefixes, so handlers must tolerate repeated calls.
    static void observe(std::function<void()> handler);

    // `proposed` moved vertically off the others' frames (read afresh at each of at most four
    // attempts), `gap` away from them, towards the screen's middle, and kept on `screen`.
    static QRectF free(const QRectF& proposed, const QRectF& screen, double gap);
    // The same against the frames `others` gives.
    static QRectF free(const QRectF& proposed, const QRectF& screen, double gap,
                       const std::function<QList<QRectF>()>& others);
};

} // namespace keltoui
