/*
 * Assembles the delivery centre and the two callbacks through which it reads the library.
 * payloadSource() turns a stored meeting into the data to send, and attachmentLinks() turns its
 * attachments into download links, one upload at a time. Both callbacks share ownership of the
 * database but hold only references to the clock and the settings, so these two must outlive the
 * centre. Standard exceptions from database reads are caught inside the callbacks and become
 * missing or empty values.
 */
#include "DeliverySetup.h"

#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Storage/Database/KeltoIDs.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/HalvorexAccountService.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace app::DeliverySetup {

using delivery::DeliveryCenter;
using delivery::MeetingPayload;

QString applicationText() {
    const QCoreApplication* application = QCoreApplication::instance();
    const QString version = QCoreApplication::applicationVersion();
    const QString build = application ? application->property("buildVersion").toString() : QString();
    return QStringLiteral("veskara ") + version + QStringLiteral(" (") + build + u')';
}

// The returned callback reads the database on each call, so a payload shows the meeting as it is
// stored at that moment, not as it was when the centre was built.
DeliveryCenter::PayloadSource payloadSource(std::shared_ptr<storage::AppDatabase> database, QString app,
                                            support::Clock& clock) {
    return [database = std::move(database), app = std::move(app), &clock](
               const QUuid& meetingId, const delivery::DeliveryTarget& target,
               const QUuid& deliveryId) -> std::optional<DeliveryCenter::SourceAnswer> {
        std::optional<storage::MeetingDocument> document;
        try {
            document = database->meetingDocument(meetingId);
        } catch (const std::exception&) {
            // A failed read gives the same answer as a meeting that no longer exists.
            return std::nullopt;
        }
        if (!document) return std::nullopt;
        // The id goes into the answer even when no template carries it any more; just the name is
        // then absent from the payload.
        const std::optional<QUuid> templateId = document->meeting.templateId;
        std::optional<QString> templateName;
        if (templateId) {
            try {
                for (const auto& t : database->templates())
                    if (t.id == *templateId) {
                        templateName = t.name;
                        break;
                    }
            } catch (const std::exception&) {
            }
        }
        // Tasks, decisions and contacts are optional extras: if one read throws, that list is
        // empty and the payload is still built. The explicit return type lets the bare braces
        // stand for an empty result of whatever type the read returns.
        auto orEmpty = [](auto read) -> decltype(read()) {
            try {
                return read();
            } catch (const std::exception&) {
                return {};
            }
        };
        const auto tasks = orEmpty([&] { return database->tasks(meetingId); });
        const auto decisions = orEmpty([&] { return database->decisions(meetingId); });
        const auto contacts = orEmpty([&] { return database->allContacts(); });
        MeetingPayload payload = MeetingPayload::make(*document, tasks, decisions, contacts, templateName,
                                                      target.includeTranscript, MeetingPayload::Event::meetingSummarized,
                                                      deliveryId, app, clock.now());
        return DeliveryCenter::SourceAnswer{std::move(payload), templateId};
    };
}

namespace {

// Works through the list by calling itself from each upload's callback, so the next upload starts
// after the previous one has answered. With two attachments, the first two calls upload and the
// third finds nothing pending and replies with both links in their stored order.
void shareNext(std::shared_ptr<const zenthaccess::HalvorexAccountService> service, QList<storage::Attachment> pending,
               QUuid meetingId, QString credential, QList<MeetingPayload::Attachment> done,
               std::function<void(QList<MeetingPayload::Attachment>)> reply) {
    if (pending.isEmpty()) return reply(std::move(done));
    const storage::Attachment next = pending.takeFirst();
    // The callback holds the service, which keeps an account created just for this request alive
    // until the last link has arrived.
    service->shareAttachment(
        next.storedPath, next.fileName, meetingId, credential, 7,
        [service, pending, meetingId, credential, done, reply](zenthaccess::AttachmentLink link) mutable {
            // An upload that reports a problem is added like the others and does not stop the
            // chain. The values are matched by position, so their order must follow the fields of
            // the payload's attachment.
            done << MeetingPayload::Attachment{link.name, link.size, link.contentType, link.url, link.expiresAt, link.problem};
            shareNext(service, std::move(pending), meetingId, credential, std::move(done), std::move(reply));
        });
}

} // namespace

DeliveryCenter::AttachmentLinks attachmentLinks(std::shared_ptr<storage::AppDatabase> database,
                                                TranscriptionSettings& settings,
                                                std::shared_ptr<const zenthaccess::HalvorexAccountService> service) {
    return [database = std::move(database), &settings, service](
               const QUuid& meetingId, std::function<void(QList<MeetingPayload::Attachment>)> reply) {
        // If the read throws, the list stays empty and the request is answered as for a meeting
        // without attachments.
        QList<storage::Attachment> attachments;
        try {
            if (const auto document = database->meetingDocument(meetingId)) attachments = document->attachments;
        } catch (const std::exception&) {
        }
        if (attachments.isEmpty()) return reply({});
        // Read on each request, so signing in later takes effect without rebuilding the centre.
        // The value is then used for the whole chain of uploads.
        const std::optional<QString> credential = settings.zenth().zenthCredential();
        if (!credential) {
            QList<MeetingPayload::Attachment> list;
            for (const auto& a : attachments) {
                const QFileInfo file(a.storedPath);
                // Type, address and expiry stay empty, and a file that is gone from disk counts as
                // 0 bytes. The reply runs before this call returns, as it does for an empty list.
                list << MeetingPayload::Attachment{
                    a.fileName, file.exists() ? file.size() : 0, {}, {}, {},
                    QCoreApplication::translate("Delivery", "Für Download-Links bei deinem Konto anmelden.")};
            }
            return reply(list);
        }
        // Without a service passed in, a new one is built for each request, with "de" for a German
        // default locale and "en" for any other.
        auto account = service;
        if (!account) {
            const QString language = QLocale().language() == QLocale::German ? QStringLiteral("de") : QStringLiteral("en");
            account = std::make_shared<zenthaccess::HalvorexAccountService>(
                zenthaccess::ZenthDevice::shared(), zenthaccess::HalvorexAPI::base(), language,
                zenthaccess::HalvorexAccountService::defaultApp(), zenthaccess::NetworkTransport::shared().sender());
        }
        shareNext(account, attachments, meetingId, *credential, {}, std::move(reply));
    };
}

std::unique_ptr<DeliveryCenter> make(std::shared_ptr<storage::AppDatabase> database, TranscriptionSettings& settings,
                                     const QString& dataDirectory, bool queueRunning, support::Clock& clock) {
    // The same text goes to the centre and into each payload, so both name the application alike.
    const QString app = applicationText();
    auto center = std::make_unique<DeliveryCenter>(
        QDir(dataDirectory).filePath(QStringLiteral("delivery.json")),
        storage::KeychainStore(QString(storage::KeltoIDs::veskara)),
        std::make_shared<delivery::NetworkDeliveryTransport>(clock), app, delivery::DeliveryRequest::retryDelays,
        delivery::NotionAPI::defaultBase(), payloadSource(database, app, clock), clock);
    center->setQueueRunning(queueRunning);
    // No service is passed, so requests from this centre build their own.
    center->attachmentLinks = attachmentLinks(database, settings);
    return center;
}

} // namespace app::DeliverySetup
