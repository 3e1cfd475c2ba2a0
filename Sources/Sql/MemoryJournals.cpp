/*
 * Registers an SQLite file system layer that keeps statement journals in memory and passes
 * everything else to the default one. A journal starts as an empty buffer that grows with writes;
 * when a write or truncation would pass memoryJournalLimit, spill copies it into a real temporary
 * file, and from then on each method forwards there. Whether spilled is set decides between the
 * two in every journal method.
 */
#include "MemoryJournals.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace sql {

namespace {

// SQLite keeps a statement journal in memory up to 64 KiB only; a received transcript's
// statement journals are about 1 MiB each (its segments' random ids land all over the id index),
// so inside one transaction every statement journal after the first went through a file, a
// system call per page. SQLite's own way to keep more in memory (SQLITE_CONFIG_STMTJRNL_SPILL)
// loses a large DROP INDEX in 3.40 as "database or disk is full"; this file takes writes and
// truncations at any offset.
struct JournalFile {
    // Must stay the first member: SQLite holds a pointer to it, which journalOf casts back to the
    // whole struct.
    sqlite3_file base;
    sqlite3_vfs* real;
    // Kept from the open call because spill needs them to open the real file much later.
    int flags;
    unsigned char* data;
    // size <= capacity <= memoryJournalLimit holds while in memory. Bytes from size up to capacity
    // are garbage, so whoever raises size must fill them first.
    sqlite3_int64 size;
    sqlite3_int64 capacity;
    sqlite3_file* spilled; // the real temporary file past the limit; lives behind this struct
};

// Next multiple of 8, so that the real file's struct placed behind JournalFile is aligned: 61
// gives 68 & ~7 = 64, and 64 stays 64.
constexpr int roundedUp(int bytes) {
    return (bytes + 7) & ~7;
}

sqlite3_vfs* realOf(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

JournalFile* journalOf(sqlite3_file* file) {
    return reinterpret_cast<JournalFile*>(file);
}

// Leaves an empty buffer, so calling it again, as closing after a spill does, frees nothing twice.
void release(JournalFile* f) {
    sqlite3_free(f->data);
    f->data = nullptr;
    f->size = f->capacity = 0;
}

// Moves the content into a real temporary file; from then on every call goes there.
int spill(JournalFile* f) {
    auto* file = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + roundedUp(sizeof(JournalFile)));
    // Zeroed so that pMethods tells after a failed xOpen whether the file must still be closed;
    // SQLite's rules ask for xClose whenever it was set.
    std::memset(file, 0, std::size_t(f->real->szOsFile));
    int rc = f->real->xOpen(f->real, nullptr, file, f->flags, nullptr);
    if (rc != SQLITE_OK) {
        if (file->pMethods) file->pMethods->xClose(file);
        return rc;
    }
    // The unix file system writes at most 128 KiB a call and calls a shorter write a full disk.
    constexpr sqlite3_int64 piece = 64 * 1024;
    // 150 KiB go out as 64, 64 and 22 KiB.
    for (sqlite3_int64 at = 0; rc == SQLITE_OK && at < f->size; at += piece)
        rc = file->pMethods->xWrite(file, f->data + at, int(std::min(piece, f->size - at)), at);
    // On failure the buffer is still whole and spilled still null, so the journal stays readable
    // and a later write can try again.
    if (rc != SQLITE_OK) {
        file->pMethods->xClose(file);
        return rc;
    }
    // Set only once all content has arrived; the buffer is freed last because the loop above reads
    // from it.
    f->spilled = file;
    release(f);
    return SQLITE_OK;
}

// Makes room without changing size. Callers must have spilled anything past the limit, since
// growth is capped there. At least 64 KiB, then doubling: 100 bytes reserve 65536, and needing
// 65537 makes it 131072. When memory runs out, the old buffer and its content remain.
bool reserve(JournalFile* f, sqlite3_int64 bytes) {
    if (bytes <= f->capacity) return true;
    const sqlite3_int64 grown =
        std::min<sqlite3_int64>(std::max<sqlite3_int64>({bytes, f->capacity * 2, 64 * 1024}), sqlite3_int64(memoryJournalLimit));
    auto* data = static_cast<unsigned char*>(sqlite3_realloc64(f->data, sqlite3_uint64(grown)));
    if (!data) return false;
    f->data = data;
    f->capacity = grown;
    return true;
}

// Grows the content to `end` bytes, the new ones zero.
bool extend(JournalFile* f, sqlite3_int64 end) {
    if (end <= f->size) return true;
    if (!reserve(f, end)) return false;
    std::memset(f->data + f->size, 0, std::size_t(end - f->size));
    f->size = end;
    return true;
}

// SQLite frees the struct itself, so only the real file, if there is one, and the buffer are given
// up here.
int journalClose(sqlite3_file* file) {
    JournalFile* f = journalOf(file);
    int rc = SQLITE_OK;
    if (f->spilled) rc = f->spilled->pMethods->xClose(f->spilled);
    f->spilled = nullptr;
    release(f);
    return rc;
}

int journalRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    JournalFile* f = journalOf(file);
    if (f->spilled) return f->spilled->pMethods->xRead(f->spilled, out, amount, offset);
    // With size 1000, reading 200 bytes at 900 finds 100; at 1200 the difference is -200 and is
    // clamped to 0.
    const sqlite3_int64 available = std::clamp<sqlite3_int64>(f->size - offset, 0, amount);
    if (available > 0) std::memcpy(out, f->data + offset, std::size_t(available));
    if (available == amount) return SQLITE_OK;
    // SQLite relies on the missing part being zero.
    std::memset(static_cast<char*>(out) + available, 0, std::size_t(amount - available));
    return SQLITE_IOERR_SHORT_READ;
}

int journalWrite(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
    JournalFile* f = journalOf(file);
    const sqlite3_int64 end = offset + amount;
    // A write that ends exactly at the limit still stays in memory.
    if (!f->spilled && end > sqlite3_int64(memoryJournalLimit)) {
        const int rc = spill(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (f->spilled) return f->spilled->pMethods->xWrite(f->spilled, in, amount, offset);
    if (!reserve(f, end)) return SQLITE_IOERR_NOMEM;
    // A write past the end leaves a gap: with size 100 and offset 300, bytes 100 to 299 are
    // zeroed, as they may hold leftovers from before a truncation or fresh, unset memory.
    if (offset > f->size) std::memset(f->data + f->size, 0, std::size_t(offset - f->size));
    std::memcpy(f->data + offset, in, std::size_t(amount));
    // Overwriting in the middle must not shorten the journal.
    f->size = std::max(f->size, end);
    return SQLITE_OK;
}

int journalTruncate(sqlite3_file* file, sqlite3_int64 size) {
    JournalFile* f = journalOf(file);
    if (!f->spilled && size > sqlite3_int64(memoryJournalLimit)) {
        const int rc = spill(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (f->spilled) return f->spilled->pMethods->xTruncate(f->spilled, size);
    // Shrinking keeps the capacity for the next writes, and extend then has nothing to do. A
    // larger size falls through to extend, which zeroes the new part.
    if (size < f->size) f->size = size;
    return extend(f, size) ? SQLITE_OK : SQLITE_IOERR_NOMEM;
}

int journalSync(sqlite3_file* file, int flags) {
    JournalFile* f = journalOf(file);
    // Content in memory has nothing to flush.
    return f->spilled ? f->spilled->pMethods->xSync(f->spilled, flags) : SQLITE_OK;
}

int journalFileSize(sqlite3_file* file, sqlite3_int64* size) {
    JournalFile* f = journalOf(file);
    if (f->spilled) return f->spilled->pMethods->xFileSize(f->spilled, size);
    *size = f->size;
    return SQLITE_OK;
}

int journalLock(sqlite3_file* file, int level) {
    JournalFile* f = journalOf(file);
    return f->spilled ? f->spilled->pMethods->xLock(f->spilled, level) : SQLITE_OK;
}

int journalUnlock(sqlite3_file* file, int level) {
    JournalFile* f = journalOf(file);
    return f->spilled ? f->spilled->pMethods->xUnlock(f->spilled, level) : SQLITE_OK;
}

int journalCheckReservedLock(sqlite3_file* file, int* reserved) {
    JournalFile* f = journalOf(file);
    if (f->spilled) return f->spilled->pMethods->xCheckReservedLock(f->spilled, reserved);
    *reserved = 0;
    return SQLITE_OK;
}

int journalFileControl(sqlite3_file* file, int op, void* argument) {
    JournalFile* f = journalOf(file);
    // SQLITE_NOTFOUND is SQLite's answer for an operation that a file does not handle.
    return f->spilled ? f->spilled->pMethods->xFileControl(f->spilled, op, argument) : SQLITE_NOTFOUND;
}

int journalSectorSize(sqlite3_file* file) {
    JournalFile* f = journalOf(file);
    return f->spilled ? f->spilled->pMethods->xSectorSize(f->spilled) : 0;
}

int journalDeviceCharacteristics(sqlite3_file* file) {
    JournalFile* f = journalOf(file);
    return f->spilled ? f->spilled->pMethods->xDeviceCharacteristics(f->spilled) : 0;
}

// Version 1 means SQLite uses nothing after xDeviceCharacteristics, so the shared-memory and
// mapping entries can be null. Database files are unaffected, as they carry the real file system's
// methods.
const sqlite3_io_methods journalMethods = {
    1,
    journalClose,
    journalRead,
    journalWrite,
    journalTruncate,
    journalSync,
    journalFileSize,
    journalLock,
    journalUnlock,
    journalCheckReservedLock,
    journalFileControl,
    journalSectorSize,
    journalDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Takes over only sub-journals without a name. Nothing is allocated, so opening one cannot fail;
// the first write reserves memory. The struct arrives uninitialised, so every field must be set
// here.
int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* real = realOf(vfs);
    // Every other file is the real file system's own, with its methods: no layer in between.
    if (!(flags & SQLITE_OPEN_SUBJOURNAL) || name) return real->xOpen(real, name, file, flags, outFlags);
    JournalFile* f = journalOf(file);
    f->real = real;
    f->flags = flags;
    f->data = nullptr;
    f->size = f->capacity = 0;
    f->spilled = nullptr;
    f->base.pMethods = &journalMethods;
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
}

// This and the forwarders below pass the real vfs as first argument, not this one, because its
// functions may rely on their own pAppData.
int deleteFile(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    return realOf(vfs)->xDelete(realOf(vfs), name, syncDirectory);
}

int access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    return realOf(vfs)->xAccess(realOf(vfs), name, flags, result);
}

int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return realOf(vfs)->xFullPathname(realOf(vfs), name, size, out);
}

void* dlOpen(sqlite3_vfs* vfs, const char* name) {
    return realOf(vfs)->xDlOpen(realOf(vfs), name);
}

void dlError(sqlite3_vfs* vfs, int size, char* out) {
    realOf(vfs)->xDlError(realOf(vfs), size, out);
}

void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return realOf(vfs)->xDlSym(realOf(vfs), handle, symbol);
}

void dlClose(sqlite3_vfs* vfs, void* handle) {
    realOf(vfs)->xDlClose(realOf(vfs), handle);
}

int randomness(sqlite3_vfs* vfs, int size, char* out) {
    return realOf(vfs)->xRandomness(realOf(vfs), size, out);
}

int sleep(sqlite3_vfs* vfs, int microseconds) {
    return realOf(vfs)->xSleep(realOf(vfs), microseconds);
}

int currentTime(sqlite3_vfs* vfs, double* now) {
    return realOf(vfs)->xCurrentTime(realOf(vfs), now);
}

int lastError(sqlite3_vfs* vfs, int size, char* out) {
    return realOf(vfs)->xGetLastError ? realOf(vfs)->xGetLastError(realOf(vfs), size, out) : 0;
}

int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* real = realOf(vfs);
    // The member exists only from version 2 on. Otherwise the Julian day number is turned into
    // milliseconds: 2460000.5 days become 212544043200000.
    if (real->iVersion >= 2 && real->xCurrentTimeInt64) return real->xCurrentTimeInt64(real, now);
    double days = 0;
    const int rc = real->xCurrentTime(real, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

sqlite3_vfs make() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    // SQLite allocates this many bytes per file, enough for a journal plus the real file it may
    // spill into, and so also for a file opened directly by the real one.
    vfs.szOsFile = roundedUp(sizeof(JournalFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "veskaraMemoryJournals";
    vfs.pAppData = real;
    vfs.xOpen = open;
    vfs.xDelete = deleteFile;
    vfs.xAccess = access;
    vfs.xFullPathname = fullPathname;
    vfs.xDlOpen = dlOpen;
    vfs.xDlError = dlError;
    vfs.xDlSym = dlSym;
    vfs.xDlClose = dlClose;
    vfs.xRandomness = randomness;
    vfs.xSleep = sleep;
    vfs.xCurrentTime = currentTime;
    vfs.xGetLastError = lastError;
    vfs.xCurrentTimeInt64 = currentTimeInt64;
    return vfs;
}

} // namespace

const char* memoryJournalsVfs() {
    // Static because SQLite keeps the pointer after registration; it is also set up just once,
    // even when several threads call at the same time.
    static sqlite3_vfs vfs = make();
    // The 0 keeps the default file system as it is, so only connections that ask for this name use
    // the layer. When registration fails, the null returned stands for the default in
    // sqlite3_open_v2.
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : nullptr;
}

} // namespace sql
