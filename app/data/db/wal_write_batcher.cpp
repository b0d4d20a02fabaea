#include "data/db/wal_write_batcher.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace vt {

namespace {

constexpr const char* kName = "vt-wal-batch";
// Frame header size in the log's file format; no page is ever this small.
constexpr int kFrameHeader = 24;
// At most this many bytes per write call: no more than SQLite itself ever writes at once.
constexpr std::size_t kMaxWrite = 65536;

sqlite3_vfs* g_base = nullptr;

// One open file: ours first (SQLite sees this), the base layer's file right after it.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool isLog;
    File* log; // on a database file: its write-ahead log, while open
    File* database; // on a log: its database file
    std::vector<char> held; // log bytes not yet written, starting at heldAt
    sqlite3_int64 heldAt;
    bool heldEndsWithHeader; // the last piece held is a frame header whose page follows
};

File* fileOf(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}

const sqlite3_io_methods* realMethods(File* f)
{
    return f->real->pMethods;
}

int flush(File* f)
{
    if (!f || f->held.empty()) {
        return SQLITE_OK;
    }
    const int rc = realMethods(f)->xWrite(f->real, f->held.data(), int(f->held.size()), f->heldAt);
    f->held.clear();
    f->heldEndsWithHeader = false;
    return rc;
}

// The database size field of a frame header: non-zero only in a transaction's commit frame.
bool isCommitHeader(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

void hold(File* f, const void* p, int n, sqlite3_int64 offset)
{
    if (f->held.empty()) {
        f->heldAt = offset;
    }
    const auto* bytes = static_cast<const char*>(p);
    f->held.insert(f->held.end(), bytes, bytes + n);
}

int logWrite(File* f, const void* p, int n, sqlite3_int64 offset)
{
    const bool header = n == kFrameHeader;
    const bool follows = !f->held.empty() && offset == f->heldAt + sqlite3_int64(f->held.size());
    const bool pageOfHeldHeader = !header && follows && f->heldEndsWithHeader;
    if (header && (f->held.empty() || follows)) {
        if (f->held.size() + std::size_t(n) > kMaxWrite) {
            if (const int rc = flush(f); rc != SQLITE_OK) {
                return rc;
            }
        }
        hold(f, p, n, offset);
        if (isCommitHeader(p)) {
            // Everything before the commit goes now, and a failure fails the commit.
            return flush(f);
        }
        f->heldEndsWithHeader = true;
        return SQLITE_OK;
    }
    if (pageOfHeldHeader && f->held.size() + std::size_t(n) <= kMaxWrite) {
        hold(f, p, n, offset);
        f->heldEndsWithHeader = false;
        return SQLITE_OK;
    }
    if (const int rc = flush(f); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(f)->xWrite(f->real, p, n, offset);
}

// On a log, every call but a write first sends what is held.
int sendHeld(sqlite3_file* file)
{
    File* f = fileOf(file);
    return f->isLog ? flush(f) : SQLITE_OK;
}

int xClose(sqlite3_file* file)
{
    File* f = fileOf(file);
    const int held = sendHeld(file);
    if (f->isLog && f->database) {
        f->database->log = nullptr;
    }
    if (!f->isLog && f->log) {
        f->log->database = nullptr;
    }
    const int rc = realMethods(f)->xClose(f->real);
    f->~File();
    return held != SQLITE_OK ? held : rc;
}

int xRead(sqlite3_file* file, void* p, int n, sqlite3_int64 offset)
{
    if (const int rc = sendHeld(file); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(fileOf(file))->xRead(fileOf(file)->real, p, n, offset);
}

int xWrite(sqlite3_file* file, const void* p, int n, sqlite3_int64 offset)
{
    File* f = fileOf(file);
    if (f->isLog) {
        return logWrite(f, p, n, offset);
    }
    return realMethods(f)->xWrite(f->real, p, n, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (const int rc = sendHeld(file); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(fileOf(file))->xTruncate(fileOf(file)->real, size);
}

int xSync(sqlite3_file* file, int flags)
{
    if (const int rc = sendHeld(file); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(fileOf(file))->xSync(fileOf(file)->real, flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (const int rc = sendHeld(file); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(fileOf(file))->xFileSize(fileOf(file)->real, size);
}

int xLock(sqlite3_file* file, int level)
{
    return realMethods(fileOf(file))->xLock(fileOf(file)->real, level);
}

int xUnlock(sqlite3_file* file, int level)
{
    return realMethods(fileOf(file))->xUnlock(fileOf(file)->real, level);
}

int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return realMethods(fileOf(file))->xCheckReservedLock(fileOf(file)->real, out);
}

int xFileControl(sqlite3_file* file, int op, void* arg)
{
    if (const int rc = sendHeld(file); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(fileOf(file))->xFileControl(fileOf(file)->real, op, arg);
}

int xSectorSize(sqlite3_file* file)
{
    return realMethods(fileOf(file))->xSectorSize(fileOf(file)->real);
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return realMethods(fileOf(file))->xDeviceCharacteristics(fileOf(file)->real);
}

// The shared-memory calls come on the database file. A log header is published, and the
// writer's lock given up (after a commit or a rollback), only through them: what the log of
// this connection holds is written first, so no other connection reads or writes past it.
int xShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out)
{
    File* f = fileOf(file);
    if (realMethods(f)->iVersion < 2) {
        return SQLITE_IOERR;
    }
    return realMethods(f)->xShmMap(f->real, page, size, extend, out);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    File* f = fileOf(file);
    if (realMethods(f)->iVersion < 2) {
        return SQLITE_IOERR;
    }
    if (const int rc = flush(f->log); rc != SQLITE_OK) {
        return rc;
    }
    return realMethods(f)->xShmLock(f->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    File* f = fileOf(file);
    // A commit frame has already sent everything; this only covers a writer that publishes
    // without one, which SQLite does not do.
    (void)flush(f->log);
    if (realMethods(f)->iVersion >= 2) {
        realMethods(f)->xShmBarrier(f->real);
    }
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    File* f = fileOf(file);
    if (realMethods(f)->iVersion < 2) {
        return SQLITE_OK;
    }
    (void)flush(f->log);
    return realMethods(f)->xShmUnmap(f->real, deleteFlag);
}

int xFetch(sqlite3_file* file, sqlite3_int64 offset, int n, void** out)
{
    File* f = fileOf(file);
    if (realMethods(f)->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return realMethods(f)->xFetch(f->real, offset, n, out);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* p)
{
    File* f = fileOf(file);
    if (realMethods(f)->iVersion < 3) {
        return SQLITE_OK;
    }
    return realMethods(f)->xUnfetch(f->real, offset, p);
}

const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

constexpr std::size_t kRealOffset = (sizeof(File) + alignof(std::max_align_t) - 1)
    / alignof(std::max_align_t) * alignof(std::max_align_t);

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = new (file) File {};
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
    std::memset(f->real, 0, std::size_t(g_base->szOsFile));
    const int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        if (f->real->pMethods) {
            f->real->pMethods->xClose(f->real);
        }
        f->~File();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    if (f->isLog && name) {
        sqlite3_file* database = sqlite3_database_file_object(name);
        if (database && database->pMethods == &kMethods) {
            f->database = fileOf(database);
            f->database->log = f;
        }
    }
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

} // namespace

const char* WalWriteBatcher::vfsName()
{
    static const char* registered = [] {
        g_base = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs = *g_base;
        vfs.zName = kName;
        vfs.szOsFile = int(kRealOffset) + g_base->szOsFile;
        vfs.xOpen = xOpen;
        vfs.pNext = nullptr;
        if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
            return static_cast<const char*>(nullptr); // the base layer is used as it is
        }
        return kName;
    }();
    return registered;
}

} // namespace vt
