#pragma once

#include "Support/Error.h"

#include <QNetworkReply>
#include <QString>

namespace delivery {

// Why a delivery request could not be built or sent. The classification and the German texts
// are DeliveryRequest's; this only carries the facts.
class DeliveryError : public support::Error {
public:
    enum class Kind {
        missingURL,   // no address stored
        invalidURL,   // the stored address fails its kind's rule
        notConnected, // a Notion target without token or destination
        loading,      // no HTTP answer: `code`, and whether our time-out, the network or the size ended it
        notion,       // a NotionAPI failure: `notionCase`, `status`
        unreadable,   // a body or answer that could not be written or read
    };

    explicit DeliveryError(Kind kind) : kind(kind) {}
    static DeliveryError loadingError(QNetworkReply::NetworkError code, bool timedOut = false,
                                      bool noNetwork = false, bool tooLarge = false);
    static DeliveryError unreadableError(QString detail);

    QString description() const override;

    Kind kind;
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    bool timedOut = false;
    bool noNetwork = false;
    bool tooLarge = false;
    int notionCase = 0;
    int status = 0;
    QString detail; // English, for the log; never an address, secret or token
};

} // namespace delivery
