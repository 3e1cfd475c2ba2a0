#include "App/Sources/MeetingPage/MarkdownBlocks.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"

namespace app {

MarkdownBlocks::MarkdownBlocks(QObject* parent) : QAbstractListModel(parent) {
    connect(this, &MarkdownBlocks::compactChanged, this, &MarkdownBlocks::rebuild);
}

void MarkdownBlocks::setMarkdown(const QString& markdown) {
    if (markdown_ == markdown) return;
    markdown_ = markdown;
    rebuild();
}

void MarkdownBlocks::setDateLinks(bool on) {
    if (dateLinks_ == on) return;
    dateLinks_ = on;
    rebuild();
    emit dateLinksChanged();
}

void MarkdownBlocks::setContacts(const QList<storage::Contact>& contacts) {
    if (contacts_ == contacts) return;
    contacts_ = contacts;
    rebuild();
    emit contactsChanged();
}

void MarkdownBlocks::setContactsVariant(const QVariant& contacts) {
    setContacts(contacts.canConvert<QList<storage::Contact>>() ? contacts.value<QList<storage::Contact>>()
                                                               : QList<storage::Contact>());
}

QString MarkdownBlocks::shownText(int index) const {
    return std::visit(
        [this](const auto& block) -> QString {
            using T = std::decay_t<decltype(block)>;
            if constexpr (std::is_same_v<T, MarkdownView::Rule>) return {};
            else if constexpr (std::is_same_v<T, MarkdownView::Heading>)
                return compact_ ? MarkdownView::withoutLeadingNumber(block.text) : block.text;
            else return block.text;
        },
        blocks_[index]);
}

void MarkdownBlocks::rebuild() {
    beginResetModel();
    blocks_ = MarkdownView::blocks(markdown_);
    lines_ = MarkdownView::sourceLines(markdown_);
    marked_.clear();
    for (int i = 0; i < blocks_.size(); ++i) marked_ << MarkdownView::marked(shownText(i), contacts_, dateLinks_);
    endResetModel();
    emit markdownChanged();
}

int MarkdownBlocks::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(blocks_.size()); }

QVariantList MarkdownBlocks::runsForQml(const MarkdownView::MarkedText& marked) {
    static const char* styles[] = {"", "meeting", "person", "newPerson"};
    QVariantList runs;
    for (const auto& run : marked.runs) {
        runs << QVariantMap{{"start", run.start},
                            {"length", run.length},
                            {"style", QString::fromLatin1(styles[int(run.style)])},
                            {"link", run.link},
                            {"strong", run.strong},
                            {"emphasis", run.emphasis},
                            {"code", run.code},
                            {"date", run.date}};
    }
    return runs;
}

QVariant MarkdownBlocks::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= blocks_.size()) return {};
    const int i = index.row();
    const auto& block = blocks_[i];
    switch (role) {
    case KindRole: {
        static const char* kinds[] = {"heading", "bullet", "paragraph", "rule"};
        return QString::fromLatin1(kinds[block.index()]);
    }
    case TextRole:
        return marked_[i].text;
    case LevelRole:
        return std::holds_alternative<MarkdownView::Heading>(block) ? std::get<MarkdownView::Heading>(block).level : 0;
    case DepthRole:
        return std::holds_alternative<MarkdownView::Bullet>(block) ? std::get<MarkdownView::Bullet>(block).depth : 0;
    case RunsRole:
        return runsForQml(marked_[i]);
    case EditableRole:
        return canEdit(i);
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownBlocks::roleNames() const {
    return {{KindRole, "kind"},   {TextRole, "text"}, {LevelRole, "level"},
            {DepthRole, "depth"}, {RunsRole, "runs"}, {EditableRole, "editable"}};
}

bool MarkdownBlocks::canEdit(int index) const {
    return editable_ && index >= 0 && index < lines_.size() && MarkdownView::editableText(lines_[index]).has_value();
}

QString MarkdownBlocks::editableText(int index) const {
    if (!canEdit(index)) return {};
    return *MarkdownView::editableText(lines_[index]);
}

bool MarkdownBlocks::commitLine(int index, const QString& draft) {
    if (!editable_ || index < 0 || index >= lines_.size()) return false;
    const QString old = lines_[index];
    const auto replacement = MarkdownView::committedLine(old, draft);
    if (!replacement) return false;
    emit lineEdited(old, *replacement);
    return true;
}

int MarkdownBlocks::dateNumber(const QString& link) {
    const QUrl url(link);
    if (url.scheme() != u"veskara-date") return -1;
    bool ok = false;
    const int n = url.host(QUrl::FullyEncoded).toInt(&ok);
    if (ok) return n;
    // QUrl lower-cases and drops a sign from the host; read what was written.
    const QString written = link.mid(QStringLiteral("veskara-date://").size());
    const int m = written.toInt(&ok);
    return ok ? m : -1;
}

bool MarkdownBlocks::isOwnLink(const QString& link) { return MarkdownView::isOwnLink(QUrl(link)); }

QString MarkdownBlocks::blockText(int index) const {
    return index >= 0 && index < blocks_.size() ? shownText(index) : QString();
}

bool MarkdownBlocks::openLink(const QString& link) {
    const QUrl url(link);
    LibraryModel* library = MeetingPageServices::installed().library;
    return url.scheme() == u"veskara" && library && library->open(url);
}

QString MarkdownBlocks::dateText(int index, int number) const {
    if (index < 0 || index >= blocks_.size()) return {};
    return MarkdownView::dateText(shownText(index), number);
}

} // namespace app
