#pragma once

#include "core/text/custom_emoji.h"
#include "core/util/owned_task.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class EmojiRepository;

// The user's custom stickers as the emoji panel and the sticker page show them, in the
// server's order. One per engine: fetched on first use and again only when refreshed, so a
// change made on the sticker page reaches the panel.
class CustomStickerList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum class State { Loading, Failed, Loaded };
    Q_ENUM(State)
    enum Role {
        SrcRole = Qt::UserRole + 1, // picture address
        IdRole, // the sticker's id; 0 when the server gave none
        FileIdRole, // the picture's file id
        NameRole, // the file name
        LastRole,
    };
    Q_ENUM(Role)

    explicit CustomStickerList(EmojiRepository& repository, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] State state() const { return m_state; }
    // A list has arrived at least once.
    [[nodiscard]] bool hasValue() const { return m_hasValue; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<text::CustomEmoji>& stickers() const { return m_rows; }

    // Starts the first fetch unless one ran or runs.
    void ensureLoaded();
    // Fetches the list again and publishes it. A failure passes on; the list then keeps what
    // it had (or shows the failure when it had nothing).
    OwnedTask<> refresh();

Q_SIGNALS:
    void stateChanged();
    void countChanged();

private:
    void publish(QList<text::CustomEmoji> rows);

    EmojiRepository& m_repository;
    QList<text::CustomEmoji> m_rows;
    State m_state = State::Loading;
    bool m_hasValue = false;
    bool m_started = false;
    quint64 m_generation = 0;
};

} // namespace vt
