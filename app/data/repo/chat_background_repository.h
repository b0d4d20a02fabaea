#pragma once

#include "core/store/credential_store.h"
#include "core/util/owned_task.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vt {

class MediaPicker;

// A picture per conversation shown behind its chat: copied into "chat-bg" of the documents
// folder, its path kept in the preference "chat-bg-info" + conversation id. `version` rises
// after every change so an open chat redraws its background.
class ChatBackgroundRepository : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
public:
    using Choice = CredentialStore::ChatBackground;

    // `documentsDir` empty: the user's documents folder.
    ChatBackgroundRepository(CredentialStore& store, MediaPicker& picker, QString documentsDir = {},
        QObject* parent = nullptr);

    [[nodiscard]] int version() const { return m_version; }
    [[nodiscard]] QString folder() const;
    // The file name of a conversation's picture without its extension: a hash of the id, so
    // ids that differ only in characters unsafe for file names never share a file.
    [[nodiscard]] static QString fileStemOf(const QString& conversationId);

    // The stored choice; no filter and no image when none.
    [[nodiscard]] Choice load(const QString& conversationId) const;
    // Lets the user pick one picture and makes it the conversation's background. None when
    // nothing was picked or the picked file is gone (logged). A failing copy throws MediaError
    // and leaves the setting and the old picture as they were.
    QCoro::Task<std::optional<Choice>> pickImage(QString conversationId);
    // Deletes the conversation's pictures and clears its setting.
    OwnedTask<> remove(QString conversationId);
    // Every setting and the whole folder (the account's local data is reset).
    QCoro::Task<> clearAll();

Q_SIGNALS:
    void versionChanged();

private:
    // Deletes the conversation's pictures in the folder (any extension); failures are logged
    // and skipped.
    void deleteFilesOf(const QString& conversationId) const;
    void bump();

    CredentialStore& m_store;
    MediaPicker& m_picker;
    QString m_documentsDir;
    int m_version = 0;
};

} // namespace vt
