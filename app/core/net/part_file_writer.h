#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QFuture>
#include <QString>

#include <memory>

namespace vt {

// Writes a download's body into its part file on a pool thread, in the order it was handed
// over, so a slow disk never holds up the thread the reply arrives on. The file is opened
// at the first write with the mode given, or made beforehand by create(). The first failure
// to make, open or write the file is the one reported; what comes after it is dropped.
class PartFileWriter {
public:
    PartFileWriter(
        const QString& path, QIODevice::OpenMode mode, QFileDevice::Permissions permissions);
    // What was handed over is still written, then the file closes; nothing waits for it.
    ~PartFileWriter();
    PartFileWriter(const PartFileWriter&) = delete;
    PartFileWriter& operator=(const PartFileWriter&) = delete;
    PartFileWriter(PartFileWriter&&) = delete;
    PartFileWriter& operator=(PartFileWriter&&) = delete;

    // Makes the file, which must not exist yet, and keeps it open for the writes: the
    // failure's text, empty when it was made.
    [[nodiscard]] QFuture<QString> create();
    void write(QByteArray data);
    // Finishes at the first failure (and is cancelled when none comes).
    [[nodiscard]] QFuture<void> failed() const { return m_failed; }
    // Finishes once everything handed over is written and the file is closed: the first
    // failure's text, empty when none came.
    [[nodiscard]] QFuture<QString> close();

private:
    class Queue;
    std::shared_ptr<Queue> m_queue;
    QFuture<void> m_failed;
    bool m_closed = false;
};

} // namespace vt
