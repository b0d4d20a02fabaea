/*
 * Fetches the custom stickers from the repository and serves them as a list model. ensureLoaded
 * starts the first fetch in the background; refresh can be awaited and hands its failure to the
 * caller. Both end in publish, which swaps the rows and moves the state. A generation counter
 * decides which of several overlapping fetches may change anything.
 */
#include "features/chat_panels/custom_sticker_list.h"

#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/emoji_repository.h"

namespace vt {

CustomStickerList::CustomStickerList(EmojiRepository& repository, QObject* parent)
    : QAbstractListModel(parent)
    , m_repository(repository)
{
}

int CustomStickerList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CustomStickerList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const text::CustomEmoji& e = m_rows.at(index.row());
    switch (role) {
    case SrcRole:
        return e.src;
    case IdRole:
        return e.id;
    case FileIdRole:
        return e.fileId;
    case NameRole:
        return e.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomStickerList::roleNames() const
{
    return { { SrcRole, "src" }, { IdRole, "stickerId" }, { FileIdRole, "fileId" },
        { NameRole, "name" } };
}

void CustomStickerList::ensureLoaded()
{
    // The flag stays set after a failure, so a later call here does not retry; that takes a
    // refresh.
    if (m_started) {
        return;
    }
    m_started = true;
    // The list goes in as an argument, not a capture: a coroutine copies its parameters into its
    // frame, whereas captures live in the lambda object, which is gone after this statement.
    spawn(
        [](CustomStickerList* list) -> OwnedTask<> {
            try {
                co_await list->refresh();
            } catch (const std::exception& e) {
                // Shown by the REST layer; the panel shows the failed state.
                log::warn(u"表情", u"加载自定义表情失败：", QString::fromUtf8(e.what()));
            }
        }(this),
        QStringLiteral("表情"), QStringLiteral("加载自定义表情失败："));
}

OwnedTask<> CustomStickerList::refresh()
{
    m_started = true;
    // Each fetch remembers its number. If fetch 1 is still waiting when fetch 2 starts, the
    // counter is 2, so the late answer of fetch 1 fails the comparison and is dropped.
    const quint64 generation = ++m_generation;
    // This applies to a retry after a failure. The first fetch starts out in Loading already, and
    // a list with a value keeps showing it while it is fetched again.
    if (!m_hasValue && m_state != State::Loading) {
        m_state = State::Loading;
        Q_EMIT stateChanged();
    }
    QList<text::CustomEmoji> rows;
    try {
        rows = co_await m_repository.list();
    } catch (...) {
        // An outdated failure must not cover a newer fetch that is still running, and a list
        // already shown is kept. The exception goes on to the caller in either case.
        if (generation == m_generation && !m_hasValue) {
            m_state = State::Failed;
            Q_EMIT stateChanged();
        }
        throw;
    }
    // A newer refresh publishes its own answer.
    if (generation == m_generation) {
        publish(std::move(rows));
    }
}

void CustomStickerList::publish(QList<text::CustomEmoji> rows)
{
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Worked out before the members change. The signal also serves hasValue, so the first list
    // must raise it.
    const bool stateMoved = m_state != State::Loaded || !m_hasValue;
    m_state = State::Loaded;
    m_hasValue = true;
    if (stateMoved) {
        Q_EMIT stateChanged();
    }
    if (before != m_rows.size()) {
        Q_EMIT countChanged();
    }
}

} // namespace vt
