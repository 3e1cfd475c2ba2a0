/*
 * Walks JSON byte by byte with a small state machine and cuts list entries out of it without
 * holding the whole text. feed() passes bytes to byte(), which tracks nesting in stack_ and the
 * root's current key in member_. A value directly inside one of the two lists starts a capture,
 * append() gathers its text, and the next comma or closing bracket of that list hands it to
 * found_. The state lives in members, so a chunk may end anywhere, even inside an escape.
 */
#include "DeliveryFileScan.h"

namespace delivery {

QByteArray DeliveryFileScan::wholePrefix(const QByteArray& raw, qsizetype maxBytes) {
    qsizetype end = 0;
    while (end < raw.size()) {
        const auto c = static_cast<unsigned char>(raw[end]);
        qsizetype step = 1;
        if (c == '\\') {
            step = 2;
            if (end + 1 < raw.size() && raw[end + 1] == 'u') {
                step = 6;
                // A high surrogate goes only with the low one after it.
                const char a = end + 2 < raw.size() ? raw[end + 2] : 0;
                const char b = end + 3 < raw.size() ? raw[end + 3] : 0;
                if ((a == 'd' || a == 'D') && QByteArrayView("89abAB").contains(b)) step = 12;
            }
        } else if (c >= 0xF0) {
            step = 4;
        } else if (c >= 0xE0) {
            step = 3;
        } else if (c >= 0xC0) {
            step = 2;
        }
        if (end + step > maxBytes || end + step > raw.size()) break;
        end += step;
    }
    return raw.left(end);
}

std::optional<int> DeliveryFileScan::version() const {
    bool ok = false;
    const int v = versionText_.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Also returns false on the byte that closes the root object, so false alone is no error;
// complete() tells the two apart.
bool DeliveryFileScan::feed(const char* data, qsizetype size) {
    for (qsizetype i = 0; i < size && !broken_ && !closed_; ++i)
        if (!byte(data[i])) broken_ = true;
    return !broken_ && !closed_;
}

bool DeliveryFileScan::inEntries() const {
    return stack_.size() == 2 && !stack_.back().object && (member_ == Member::targets || member_ == Member::deliveries);
}

// Runs at the start of a value; nested ones find capturing_ already set, so only the outermost
// opens an entry.
void DeliveryFileScan::beginValue() {
    if (capturing_ || !inEntries()) return;
    capturing_ = true;
    entryTooLarge_ = false;
    entry_.clear();
    section_ = member_ == Member::targets ? Section::targets : Section::deliveries;
}

// After an overflow the buffer is released and the rest of the entry ignored, until finishEntry()
// reports it with an empty text.
void DeliveryFileScan::append(const QByteArray& bytes) {
    if (!capturing_ || entryTooLarge_) return;
    if (entry_.size() + bytes.size() > maxEntryBytes) {
        entryTooLarge_ = true;
        entry_ = QByteArray();
        return;
    }
    entry_ += bytes;
}

void DeliveryFileScan::append(char c) { append(QByteArray(1, c)); }

void DeliveryFileScan::finishEntry() {
    if (!capturing_) return;
    capturing_ = false;
    found_(section_, entryTooLarge_ ? QByteArray() : entry_);
    entry_.clear();
}

// string_ holds the raw text with its escapes, so it can be quoted again unchanged. A cut key is
// only shortened, since an object cannot stand where JSON wants a property name.
void DeliveryFileScan::endString() {
    const bool over = stringCut_ || string_.size() > maxStringBytes;
    if (stack_.size() == 1 && stringIsKey_) {
        member_ = over                              ? Member::other
                  : string_ == "targets"    ? Member::targets
                  : string_ == "deliveries" ? Member::deliveries
                  : string_ == "version"    ? Member::version
                                            : Member::other;
        if (member_ == Member::version) versionText_.clear();
        return;
    }
    if (!capturing_) return;
    if (!over) {
        append('"' + string_ + '"');
    } else if (stringIsKey_) {
        append('"' + wholePrefix(string_, maxStringBytes) + '"');
    } else {
        append(QByteArrayLiteral("{\"\\u0000\":\"") + wholePrefix(string_, maxStringBytes) + QByteArrayLiteral("\"}"));
    }
}

bool DeliveryFileScan::byte(char c) {
    if (inString_) {
        if (escape_) {
            escape_ = false;
        } else if (c == '\\') {
            escape_ = true;
        } else if (c == '"') {
            inString_ = false;
            endString();
            return true;
        }
        // At most 4113 bytes are held, but the string is still walked to its closing quote.
        if (string_.size() <= maxStringBytes + 16) string_ += c;
        else stringCut_ = true;
        return true;
    }
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r': return true;
    case '"':
        if (stack_.empty()) return false;
        beginValue();
        inString_ = true;
        escape_ = false;
        stringCut_ = false;
        string_.clear();
        stringIsKey_ = stack_.back().object && stack_.back().expectKey;
        return true;
    case '{':
    case '[':
        if (stack_.empty()) {
            if (c != '{') return false;
            stack_.push_back({true, true});
            return true;
        }
        if (stack_.size() >= maxDepth) return false;
        beginValue();
        append(c);
        stack_.push_back({c == '{', c == '{'});
        return true;
    case '}':
    case ']':
        if (stack_.empty() || stack_.back().object != (c == '}')) return false;
        // Must run before the pop: inEntries() needs the list itself on top. An entry's own
        // closing bracket comes one level deeper and is appended below instead.
        if (inEntries()) finishEntry();
        stack_.pop_back();
        if (stack_.empty()) {
            closed_ = true;
            return true;
        }
        append(c);
        return true;
    case ':':
        if (stack_.empty()) return false;
        append(c);
        stack_.back().expectKey = false;
        return true;
    case ',':
        if (stack_.empty()) return false;
        if (inEntries()) finishEntry();
        else append(c);
        if (stack_.size() == 1) member_ = Member::none;
        stack_.back().expectKey = stack_.back().object;
        return true;
    default:
        if (stack_.empty()) return false;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
              c == '.'))
            return false;
        // Only the characters are checked here; whether they form a number or a literal is left to
        // the parser of the entry.
        beginValue();
        append(c);
        if (stack_.size() == 1 && member_ == Member::version && versionText_.size() < 32) versionText_ += c;
        return true;
    }
}

} // namespace delivery
