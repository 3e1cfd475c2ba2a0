/*
 * Lists one meeting's attachments by observing its document in the library. Each new document
 * replaces all rows, while the reading flag, error, sync problem and download state are asked of
 * the attachments model when a view reads them. Signals from that model and its file source only
 * tell views to ask again. User actions are passed on by row and do not touch the rows themselves.
 */
#include "App/Sources/Attachments/AttachmentsRowModel.h"

#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "Intelligence/AttachmentText.h"
#include "Storage/Meetings/AttachmentPolicy.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUuid>

namespace attachments {

// Takes the installed pointer once, at construction. A model built before the services are
// installed keeps a null pointer and stays empty, which is why the methods test attachments_.
AttachmentsRowModel::AttachmentsRowModel(QObject* parent)
    : AttachmentsRowModel(AttachmentServices::installed().attachments, parent) {}

AttachmentsRowModel::AttachmentsRowModel(MeetingAttachments* attachments, QObject* parent)
    : QAbstractListModel(parent), attachments_(attachments) {
    connectModel();
}

AttachmentsRowModel::~AttachmentsRowModel() = default;

void AttachmentsRowModel::connectModel() {
    if (!attachments_) return;
    // Passed on for every meeting, since reading() asks about the current one anyway.
    connect(attachments_, &MeetingAttachments::readingChanged, this, &AttachmentsRowModel::readingChanged);
    connect(attachments_, &MeetingAttachments::errorChanged, this, [this](const QUuid& meeting) {
        if (meeting != QUuid(meetingId_)) return;
        emit errorChanged();
        // problem() hides behind an error, so a change of the error can also show or hide the
        // problem.
        emit problemChanged();
    });
    // The file source is looked up once here, so it must be in place before this model is built
    // for its signals to arrive.
    if (AttachmentFileSource* files = attachments_->files()) {
        connect(files, &AttachmentFileSource::problemChanged, this, &AttachmentsRowModel::problemChanged);
        connect(files, &AttachmentFileSource::loadingChanged, this, [this] {
            // Download state is not kept per row, so all rows are told to read it again. With no
            // rows there would be no valid index range to report.
            if (!items_.isEmpty()) emit dataChanged(index(0), index(int(items_.size()) - 1), {LoadingRole});
        });
    }
}

void AttachmentsRowModel::setMeetingId(const QString& id) {
    if (meetingId_ == id) return;
    meetingId_ = id;
    emit meetingIdChanged();
    emit readingChanged();
    emit errorChanged();
    emit problemChanged();
    // The old meeting's observation is dropped and its rows cleared before the checks below, so a
    // null or unparsable id leaves an empty list instead of the previous meeting's attachments.
    observation_.reset();
    show({});
    const QUuid meeting(id);
    if (!attachments_ || meeting.isNull() || !attachments_->database()) return;
    observation_ = attachments_->database()->observeMeetingDocument(
        meeting, this,
        [this](const std::optional<storage::MeetingDocument>& document) {
            // A meeting without a document, like a failed observation below, shows as an empty
            // list.
            show(document ? document->attachments : QList<storage::Attachment>());
        },
        [this](std::exception_ptr) { show({}); });
}

// Resets the whole model even when little changed, so views rebuild their delegates. countChanged
// follows only when the number differs: swapping one file for another resets the rows without it.
// Whether a file is local is determined here and kept until the next document arrives.
void AttachmentsRowModel::show(const QList<storage::Attachment>& attachments) {
    const int before = count();
    beginResetModel();
    items_.clear();
    for (const storage::Attachment& attachment : attachments) items_.append({attachment, attachment.isLocal()});
    endResetModel();
    if (before != count()) emit countChanged();
}

bool AttachmentsRowModel::reading() const {
    return attachments_ && attachments_->isReading(QUuid(meetingId_));
}

QString AttachmentsRowModel::error() const {
    return attachments_ ? attachments_->errorText(QUuid(meetingId_)) : QString();
}

QString AttachmentsRowModel::problem() const {
    // An error of this meeting takes precedence, so the two texts never show together.
    if (!attachments_ || !attachments_->files() || attachments_->error(QUuid(meetingId_))) return {};
    return attachments_->files()->problem();
}

int AttachmentsRowModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant AttachmentsRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Item& item = items_.at(index.row());
    switch (role) {
    case AttachmentIdRole: return item.attachment.id.toString(QUuid::WithoutBraces);
    case FileNameRole:
    case Qt::DisplayRole: return item.attachment.fileName;
    case SymbolRole: return symbol(item.attachment.fileName, item.local);
    case HelpRole:
        return help(item.local, item.attachment.text.has_value(), item.attachment.size,
                    item.attachment.text && intelligence::AttachmentText::isPartial(*item.attachment.text));
    case LocalRole: return item.local;
    case LoadingRole:
        // Read live from the file source, unlike the other roles, which come from the stored item.
        // That is why loadingChanged needs to announce this role alone.
        return attachments_ && attachments_->files() && attachments_->files()->loading().contains(item.attachment.id);
    default: return {};
    }
}

QHash<int, QByteArray> AttachmentsRowModel::roleNames() const {
    return {{AttachmentIdRole, "attachmentId"}, {FileNameRole, "fileName"}, {SymbolRole, "symbol"},
            {HelpRole, "help"},                 {LocalRole, "local"},       {LoadingRole, "loading"}};
}

void AttachmentsRowModel::choose() {
    if (attachments_ && !QUuid(meetingId_).isNull()) attachments_->choose(QUuid(meetingId_));
}

void AttachmentsRowModel::open(int row) {
    if (attachments_ && row >= 0 && row < count()) attachments_->open(items_.at(row).attachment);
}

void AttachmentsRowModel::reveal(int row) {
    if (attachments_ && row >= 0 && row < count()) attachments_->reveal(items_.at(row).attachment);
}

// The row stays until the observed document arrives without the attachment.
void AttachmentsRowModel::remove(int row) {
    if (attachments_ && row >= 0 && row < count()) attachments_->remove(items_.at(row).attachment);
}

QString AttachmentsRowModel::fileName(int row) const {
    return row >= 0 && row < count() ? items_.at(row).attachment.fileName : QString();
}

QString AttachmentsRowModel::symbol(const QString& fileName, bool local) {
    // Tested before the extension: a PDF that is not here gets the cloud, and only a local one
    // gets its own symbol. Extensions in none of the lists fall through to the plain document.
    if (!local) return QStringLiteral("icloud.and.arrow.down");
    const QString extension = storage::AttachmentPolicy::extension(fileName);
    if (extension == QLatin1String("pdf")) return QStringLiteral("doc.richtext");
    static const QStringList slides{QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("key")};
    static const QStringList images{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("heic"), QStringLiteral("gif"), QStringLiteral("tiff")};
    static const QStringList tables{QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("csv"),
                                    QStringLiteral("numbers")};
    if (slides.contains(extension)) return QStringLiteral("rectangle.on.rectangle");
    if (images.contains(extension)) return QStringLiteral("photo");
    if (tables.contains(extension)) return QStringLiteral("tablecells");
    return QStringLiteral("doc.text");
}

QString AttachmentsRowModel::help(bool local, bool hasText, std::optional<qint64> size, bool partial) {
    // Looks texts up under the context "AttachmentsRow"; the inherited tr would use the class name
    // and miss translations filed there.
    const auto tr = [](const char* text) { return QCoreApplication::translate("AttachmentsRow", text); };
    // Partial counts only together with readable text; a local file without text gets the "not
    // read" message whatever partial says.
    if (local && hasText && partial)
        return tr("Öffnen. Nur ein Teil des Textes ließ sich lesen; dieser Teil fließt in die Zusammenfassung ein.");
    if (local)
        return hasText ? tr("Öffnen. Der Inhalt fließt in die Zusammenfassung ein.")
                       : tr("Öffnen. Text ließ sich nicht lesen, die Zusammenfassung nutzt die Datei nicht.");
    QString text = tr("Von einem anderen Gerät");
    // SI units count in thousands with one decimal: 1500000 bytes in a German locale give "Von
    // einem anderen Gerät, 1,5 MB. Ein Klick lädt und öffnet." An unknown size leaves out the
    // comma and the number.
    if (size) text += QStringLiteral(", ") + QLocale().formattedDataSize(*size, 1, QLocale::DataSizeSIFormat);
    return text + tr(". Ein Klick lädt und öffnet.");
}

} // namespace attachments
