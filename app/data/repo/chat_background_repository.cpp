/*
 * Keeps a chat background per conversation as a picture file in one folder, with its path saved in
 * the credential store. pickImage copies the chosen picture in, removes the conversation's former
 * files, saves the path and returns what load then reads. File names come from a hash of the
 * conversation id, which is how deleteFilesOf finds them again. Changes end in bump, after the
 * store was written, so a listener that calls load on versionChanged reads the new setting.
 */
#include "data/repo/chat_background_repository.h"

#include "core/media/media_error.h"
#include "core/media/media_picker.h"
#include "core/util/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vt {

namespace {

const QStringList& pictureExtensions()
{
    static const QStringList list { QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
        QStringLiteral(".png"), QStringLiteral(".webp"), QStringLiteral(".gif"),
        QStringLiteral(".bmp") };
    return list;
}

// The lower-cased part from the last "." when it is a picture extension, else empty.
QString pictureExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        return {};
    }
    // Photo.JPG gives .jpg, while notes.txt gives an empty string.
    const QString ext = name.mid(dot).toLower();
    return pictureExtensions().contains(ext) ? ext : QString();
}

} // namespace

ChatBackgroundRepository::ChatBackgroundRepository(
    CredentialStore& store, MediaPicker& picker, QString documentsDir, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_picker(picker)
    , m_documentsDir(std::move(documentsDir))
{
}

QString ChatBackgroundRepository::folder() const
{
    const QString base = m_documentsDir.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        : m_documentsDir;
    return base + QStringLiteral("/chat-bg");
}

QString ChatBackgroundRepository::fileStemOf(const QString& conversationId)
{
    // Hex digits fit any file system whatever the id contains, and they hold no dot, which
    // deleteFilesOf needs when it cuts names at one. 40 of the 64 digits are kept.
    return QString::fromLatin1(
        QCryptographicHash::hash(conversationId.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(40));
}

ChatBackgroundRepository::Choice ChatBackgroundRepository::load(const QString& conversationId) const
{
    return m_store.chatBackground(conversationId);
}

void ChatBackgroundRepository::deleteFilesOf(const QString& conversationId) const
{
    const QString stem = fileStemOf(conversationId);
    const QDir dir(folder());
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    // Names are compared without their extension, because an earlier picture may have had another
    // one than the next.
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        // The cut is at the last dot, so stem.jpg gives the stem and is deleted, but stem.jpg.part
        // gives stem.jpg and stays. pickImage relies on this to keep its fresh copy.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString base = dot > 0 ? name.left(dot) : name;
        if (base != stem) {
            continue;
        }
        QFile file(info.absoluteFilePath());
        if (!file.remove()) {
            log::warn(u"[聊天背景]", u"旧背景删不掉", file.errorString());
        }
    }
}

void ChatBackgroundRepository::bump()
{
    // Counted up before the signal, so a slot already sees the new number.
    ++m_version;
    Q_EMIT versionChanged();
}

// The id is taken by value because it is used after the wait for the picker, when a caller's
// reference might be gone.
QCoro::Task<std::optional<ChatBackgroundRepository::Choice>> ChatBackgroundRepository::pickImage(
    QString conversationId)
{
    const QList<PickedMedia> picked = co_await m_picker.pickImages(1);
    if (picked.isEmpty()) {
        co_return std::nullopt;
    }
    const PickedMedia& media = picked.first();
    const QString source = media.localPath();
    if (!QFileInfo(source).isFile()) {
        log::warn(u"[聊天背景]", u"选中的文件已经不在了", source);
        co_return std::nullopt;
    }

    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        throw MediaError(QStringLiteral("cannot create ") + dir);
    }
    // The picked file's own name is asked first, then its path; .jpg is the last resort, so the
    // target has an extension in every case.
    QString ext = pictureExtensionOf(media.fileName);
    if (ext.isEmpty()) {
        ext = pictureExtensionOf(source);
    }
    if (ext.isEmpty()) {
        ext = QStringLiteral(".jpg");
    }
    const QString target = dir + u'/' + fileStemOf(conversationId) + ext;

    // Copy beside the target first: a failing copy leaves the old picture and its setting.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part file left by an interrupted run would make the
    // copy fail.
    QFile::remove(part);
    QFile in(source);
    if (!in.copy(part)) {
        const QString error = in.errorString();
        QFile::remove(part);
        throw MediaError(QStringLiteral("copy failed: ") + error);
    }
    // QFile::rename does not overwrite either: an old picture with the same extension has to go
    // before the new one takes its name.
    deleteFilesOf(conversationId);
    QFile copied(part);
    if (!copied.rename(target)) {
        const QString error = copied.errorString();
        QFile::remove(part);
        throw MediaError(QStringLiteral("rename failed: ") + error);
    }

    // Saved only once the file is in place, so a failed copy or rename never stores a path to a
    // missing picture.
    co_await m_store.saveChatBackground(conversationId, target);
    bump();
    co_return load(conversationId);
}

OwnedTask<> ChatBackgroundRepository::remove(QString conversationId)
{
    deleteFilesOf(conversationId);
    co_await m_store.saveChatBackground(conversationId, QString());
    bump();
}

QCoro::Task<> ChatBackgroundRepository::clearAll()
{
    co_await m_store.clearChatBackgrounds();
    QDir dir(folder());
    if (dir.exists() && !dir.removeRecursively()) {
        // A folder that cannot be removed is only logged: the settings are already cleared, and
        // listeners are still told.
        log::warn(u"[聊天背景]", u"清背景目录失败（已忽略）", dir.path());
    }
    bump();
}

} // namespace vt
