#pragma once

#include "core/util/owned_task.h"
#include "data/model/message.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class MessageRepository;

// The messages that mention the user in one conversation, newest first, read once each time
// the mention panel opens.
class MentionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY loadingChanged)
public:
    enum Role {
        SenderNameRole = Qt::UserRole + 1, // the sender's display name
        TimeRole, // "Y-m-d H:i" of the send time
        PreviewRole, // one-line text, or "[photo]" for anything but text
        LastRole
    };
    Q_ENUM(Role)

    explicit MentionListModel(const AppI18n& i18n, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }

    OwnedTask<> load(MessageRepository& messages, QString conversationId, QString me);

Q_SIGNALS:
    void loadingChanged();

private:
    const AppI18n& m_i18n;
    QList<Message> m_rows;
    bool m_loading = false;
    bool m_failed = false;
    int m_generation = 0;
};

} // namespace vt
