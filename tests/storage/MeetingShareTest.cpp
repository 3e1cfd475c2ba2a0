/*
 * Checks that an address holding a control character gets into neither the recipient list nor the
 * mailto URL of a mail draft. A table of broken addresses runs through one loop: each goes to a
 * participant and an invitee of a sample document, followed by two usable invitees. The addressee
 * list, the draft made from the same document and the draft's URL must then show just those two.
 */
#include "ExportFixtures.h"
#include "Storage/Reports/MeetingExport.h"

using storage::MeetingExport;

namespace {

class MeetingShareTest : public fixtures::ExportTest {};

// An address with a line break or another control character in it would end up in the mail
// client's headers; such an entry is nobody's address, and it takes no address away from a
// later, clean entry.
TEST_F(MeetingShareTest, AddressesWithControlCharactersAreNoRecipients) {
    const struct {
        const char* what;
        QString address;
    } broken[] = {
        {"CR LF and a header", QStringLiteral("eve@x.de\r\nBcc: spy@evil.de")},
        {"trailing LF", QStringLiteral("eve@x.de\n")},
        {"lone CR", QStringLiteral("eve@x.de\rX")},
        {"tab inside", QStringLiteral("eve@\tx.de")},
        {"NUL", QStringLiteral("eve@x.de") + QChar(0) + QStringLiteral("y")},
        {"DEL", QStringLiteral("eve@x.de\x7f")},
        {"next line U+0085", QStringLiteral("eve@x.de") + QChar(0x85) + QStringLiteral("Bcc: a@b.de")},
        {"line separator U+2028", QStringLiteral("eve@x.de") + QChar(0x2028)},
        {"paragraph separator U+2029", QStringLiteral("eve@x.de") + QChar(0x2029)},
        {"escape", QStringLiteral("eve@x.de\x1b[2J")},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.what);
        storage::MeetingDocument d = fixtures::sampleDocument();
        d.participants = {fixtures::person(2, "Anna Berg", c.address)};
        d.invitees = {
            storage::Invitee{.name = QStringLiteral("Eve"), .email = c.address},
            storage::Invitee{.name = QStringLiteral("Eve"), .email = QStringLiteral("EVE@x.de")},
            storage::Invitee{.name = QStringLiteral("Cleo"), .email = QStringLiteral(" cleo@x.de\t")}};
        EXPECT_EQ(MeetingExport::addressees(d),
                  QList<MeetingExport::Addressee>({{QStringLiteral("Eve"), QStringLiteral("EVE@x.de")},
                                                   {QStringLiteral("Cleo"), QStringLiteral("cleo@x.de")}}));
        const MeetingExport::MailDraft draft = MeetingExport::mailDraft(d, false, std::nullopt);
        EXPECT_EQ(draft.recipients, QStringList({"EVE@x.de", "cleo@x.de"}));
        const std::optional<QUrl> url = draft.url();
        // A missing URL ends the test here, because the next line dereferences it.
        ASSERT_TRUE(url);
        EXPECT_TRUE(url->toEncoded().startsWith("mailto:EVE@x.de,cleo@x.de?subject="));
    }
}

} // namespace
