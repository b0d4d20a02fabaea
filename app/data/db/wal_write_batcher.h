#pragma once

namespace vt {

// A file layer over SQLite's default one that gathers the frames a transaction appends to its
// write-ahead log into few large writes instead of two small writes per page. A commit that
// touches many conversations dirties one index page per conversation, and the write calls for
// those frames were most of the cost of storing such a batch.
//
// What reaches the file, and in which order, is exactly what SQLite wrote; only the number of
// calls changes. Held back are only the frames before a transaction's commit frame: writing the
// commit frame sends everything held with it and reports any failure as the commit's own, so a
// commit is in the file before it is published, and as durable as without this layer. Any
// other operation on the log (read, sync, size, truncate, close) and every lock or barrier on
// the database's shared memory first sends what is held, so neither this connection nor
// another one ever sees the log without it.
class WalWriteBatcher {
public:
    // The name to open connections with; registered on first use (not as the default).
    static const char* vfsName();
};

} // namespace vt
