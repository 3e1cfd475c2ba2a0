#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace delivery {

// Reads the records of a queue file too large to hold, a chunk at a time: each entry of the root
// object's "targets" and "deliveries" arrays is handed on as its own small JSON text, so memory
// stays bounded by one entry whatever the file's size. A string longer than `maxStringBytes` is
// handed on as {"\u0000": <its start>} instead, so that the reader decides whether a cut text is
// still of use (a name) or makes the record unreadable (an id, a property name).
class DeliveryFileScan {
public:
    enum class Section { targets, deliveries };
    static constexpr qsizetype maxStringBytes = 4096;
    // An entry's text beyond this (strings already cut) is not kept; the entry counts as unreadable.
    static constexpr qsizetype maxEntryBytes = 256 * 1024;
    static constexpr int maxDepth = 32;

    // `text` is empty when the entry was too large to keep.
    using EntryFound = std::function<void(Section section, const QByteArray& text)>;

    explicit DeliveryFileScan(EntryFound found) : found_(std::move(found)) {}

    // False once the bytes are no JSON of the file's shape; nothing after that point is read.
    bool feed(const char* data, qsizetype size);
    // The root object was closed: every entry of the file was seen.
    bool complete() const { return closed_; }
    // An entry of the arrays was begun but not ended where the reading stopped.
    bool entryOpen() const { return capturing_; }
    Section openSection() const { return section_; }
    // The root's "version" when it was a plain integer.
    std::optional<int> version() const;

    // The start of a raw JSON string's content, at most `maxBytes` long and never cut inside an
    // escape, a surrogate pair or a UTF-8 sequence.
    static QByteArray wholePrefix(const QByteArray& raw, qsizetype maxBytes);

private:
    struct Frame {
        bool object;
        bool expectKey;
    };
    bool byte(char c);
    void endString();
    void beginValue();
    void append(const QByteArray& bytes);
    void append(char c);
    void finishEntry();
    bool inEntries() const;

    EntryFound found_;
    std::vector<Frame> stack_;
    bool broken_ = false;
    bool closed_ = false;
    bool inString_ = false;
    bool escape_ = false;
    bool stringIsKey_ = false;
    bool stringCut_ = false;
    QByteArray string_;
    enum class Member { none, targets, deliveries, version, other } member_ = Member::none;
    Section section_ = Section::targets;
    bool capturing_ = false;
    bool entryTooLarge_ = false;
    QByteArray entry_;
    QByteArray versionText_;
};

} // namespace delivery
