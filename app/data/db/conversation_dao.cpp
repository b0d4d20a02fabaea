#include "data/db/conversation_dao.h"

#include "core/util/clock.h"
#include "core/util/log.h"
#include "data/db/db_tables.h"
#include "data/db/message_dao.h"

#include <QDateTime>
#include <QHash>
#include <QStringView>

namespace vt {

namespace {

std::optional<DbConversation> byId(SqlConnection& c, const QString& id)
{
    auto st = c.prepare(
        "SELECT " + tables::kConversationColumns + " FROM db_conversations WHERE id = ?");
    st.bind(1, id);
    if (st.next()) {
        return tables::readConversation(st);
    }
    return std::nullopt;
}

void upsertConversationRow(SqlConnection& c, const DbConversationsCompanion& row)
{
    if (!row.hasRequired()) {
        throw InvalidDataException(QStringLiteral("db_conversations: id is required"));
    }
    tables::insert(c, "db_conversations", row, "id");
}

// The list as last read on a connection.
struct LastConversationList {
    QList<Conversation> rows;
};

} // namespace

ConversationDao::ConversationDao(AppDatabase& db, Clock* clock)
    : m_db(db)
    , m_clock(clock)
{
}

qint64 ConversationDao::nowMs() const
{
    return m_clock ? m_clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QList<Conversation> ConversationDao::allOn(SqlConnection& c)
{
    // A row equal to the one last read is taken from that list, so the list on screen and
    // the one that follows it after a change share the texts of every unchanged row instead
    // of holding two copies of a long list.
    QList<Conversation>& last = c.attached<LastConversationList>().rows;
    QHash<QStringView, qsizetype> lastAt;
    lastAt.reserve(last.size());
    for (qsizetype i = 0; i < last.size(); ++i) {
        lastAt.insert(QStringView(last.at(i).id()), i);
    }
    // Storage order feeds the stable list sort, so ties keep it.
    // Sized first: a long list grown step by step holds up to twice its size.
    auto count = c.prepare("SELECT count(*) FROM db_conversations");
    QList<Conversation> out;
    if (count.next()) {
        out.reserve(count.integer(0));
    }
    count.reset();
    auto st = c.prepare(
        "SELECT " + tables::kConversationColumns + " FROM db_conversations ORDER BY rowid");
    while (st.next()) {
        Conversation read = Conversation::fromRow(tables::readConversation(st));
        const auto known = lastAt.constFind(QStringView(read.id()));
        if (known != lastAt.cend() && last.at(*known) == read) {
            out << last.at(*known);
        } else {
            out << std::move(read);
        }
    }
    lastAt = {};
    out = pinnedFirst(std::move(out));
    last = out;
    return out;
}

QList<Conversation> ConversationDao::unreadOn(SqlConnection& c)
{
    // A subset in storage order keeps the same relative order after the list sort.
    auto st = c.prepare("SELECT " + tables::kConversationColumns
        + " FROM db_conversations WHERE unread >= 1 ORDER BY rowid");
    QList<Conversation> out;
    while (st.next()) {
        out << Conversation::fromRow(tables::readConversation(st));
    }
    return pinnedFirst(std::move(out));
}

QCoro::Task<std::optional<Conversation>> ConversationDao::findConversation(QString id)
{
    return m_db.run([=](SqlConnection& c) -> std::optional<Conversation> {
        if (auto row = byId(c, id)) {
            return Conversation::fromRow(*row);
        }
        return std::nullopt;
    });
}

QCoro::Task<> ConversationDao::patchConversation(QString id, DbConversationsCompanion patch)
{
    patch.updatedAt = nowMs();
    // A chat closed with no draft saves "" again: that writes nothing, rather than making
    // every watch of the list read all conversations again.
    return m_db.run([=](SqlConnection& c) {
        tables::updateChanged(c, "db_conversations", patch, "id", SqlValue(id), "updated_at");
    });
}

QCoro::Task<> ConversationDao::saveDraft(QString id, QString draft)
{
    DbConversationsCompanion patch;
    patch.draft = std::move(draft);
    return patchConversation(std::move(id), std::move(patch));
}

QCoro::Task<> ConversationDao::upsertConversation(Conversation conversation)
{
    const DbConversationsCompanion row = conversation.toCompanion(nowMs());
    return m_db.run([=](SqlConnection& c) { upsertConversationRow(c, row); });
}

QCoro::Task<> ConversationDao::clearUnread(QString id)
{
    return m_db.run([=](SqlConnection& c) {
        auto st = c.prepare("UPDATE db_conversations SET unread = 0 WHERE id = ?");
        st.bind(1, id).exec();
    });
}

QCoro::Task<> ConversationDao::deleteConversation(QString id)
{
    // All or nothing: a conversation gone with its messages left would come back with them
    // on its next message.
    return m_db.run([=](SqlConnection& c) {
        c.transaction([&] {
            auto st = c.prepare("DELETE FROM db_conversations WHERE id = ?");
            st.bind(1, id).exec();
            MessageDao::deleteMessagesOn(c, id);
        });
    });
}

std::unique_ptr<Watch<QList<Conversation>>> ConversationDao::watchConversations(QObject* parent)
{
    return std::make_unique<Watch<QList<Conversation>>>(
        m_db, maskOf(Table::Conversations), &ConversationDao::allOn, parent);
}

QCoro::Task<QList<Conversation>> ConversationDao::allConversations()
{
    return m_db.run(&ConversationDao::allOn);
}

QCoro::Task<QList<Conversation>> ConversationDao::unreadConversations()
{
    return m_db.run(&ConversationDao::unreadOn);
}

QCoro::Task<> ConversationDao::syncConversations(
    QList<Conversation> list, std::optional<qint64> requestedAtMs)
{
    const qint64 now = nowMs();
    QList<DbConversationsCompanion> rows;
    QStringList ids;
    rows.reserve(list.size());
    for (const Conversation& conv : std::as_const(list)) {
        rows << conv.toSyncCompanion(now);
        ids << conv.id();
    }
    return m_db.run(
        [rows = std::move(rows), ids = std::move(ids), requestedAtMs](SqlConnection& c) {
            if (rows.isEmpty()) {
                vt::log::line(
                    QStringLiteral("[会话] 服务端返回空列表，保留本地缓存（不清空聊天列表）"));
                return;
            }
            c.transaction([&] {
                for (const auto& row : rows) {
                    upsertConversationRow(c, row);
                }
                QByteArray sql = "DELETE FROM db_conversations WHERE id NOT IN ("
                    + tables::placeholders(ids.size()) + ")";
                if (requestedAtMs) {
                    sql += " AND updated_at < ?";
                }
                auto st = c.prepareOnce(sql);
                int i = 1;
                for (const QString& id : ids) {
                    st.bind(i++, id);
                }
                if (requestedAtMs) {
                    st.bind(i, *requestedAtMs);
                }
                st.exec();
            });
        });
}

QCoro::Task<> ConversationDao::clearConversations()
{
    m_db.noteWipe();
    return m_db.run([](SqlConnection& c) {
        c.prepare("DELETE FROM db_conversations").exec();
        c.markChanged(maskOf(Table::Conversations));
    });
}

std::optional<Conversation> ConversationDao::conversationOn(SqlConnection& c, const QString& id)
{
    if (auto row = byId(c, id)) {
        return Conversation::fromRow(*row);
    }
    return std::nullopt;
}

Conversation ConversationDao::insertMissingOn(
    SqlConnection& c, const Conversation& conversation, qint64 nowMs)
{
    if (auto stored = conversationOn(c, conversation.id())) {
        return *stored;
    }
    insertOn(c, conversation, nowMs);
    return conversation;
}

void ConversationDao::insertOn(SqlConnection& c, const Conversation& conversation, qint64 nowMs)
{
    tables::insert(c, "db_conversations", conversation.toCompanion(nowMs), "id");
}

void ConversationDao::writeMessageColumnsOn(
    SqlConnection& c, const Conversation& conversation, qint64 nowMs)
{
    // One fixed statement: a burst writes it once per conversation and batch.
    auto st = c.prepare("UPDATE db_conversations SET last_content = ?, last_send_time = ?, "
                        "last_type = ?, unread = ?, is_at = ?, updated_at = ? WHERE id = ?");
    st.bindText(1, conversation.lastContent())
        .bind(2, conversation.lastSendTime())
        .bindText(3, conversation.lastType())
        .bind(4, conversation.unread())
        .bind(5, conversation.isAt())
        .bind(6, nowMs)
        .bindText(7, conversation.id())
        .exec();
}

ConversationDao::ListWriter::ListWriter(SqlConnection& c, qint64 requestedAt)
    : m_c(c)
    , m_requestedAt(requestedAt)
{
    m_values.reserve(20);
}

void ConversationDao::ListWriter::write(const DbConversationsCompanion& row)
{
    quint32 mask = 0;
    QList<const char*> columns;
    m_values.clear();
    row.forEachPresent([&](int position, const char* column, SqlValue value) {
        mask |= 1u << position;
        columns << column;
        m_values << std::move(value);
    });
    if (m_sql.isEmpty() || mask != m_sqlMask) {
        m_sql = upsertSql(columns);
        m_sqlMask = mask;
    }
    auto st = m_c.prepare(m_sql);
    int i = 1;
    for (const SqlValue& value : std::as_const(m_values)) {
        st.bind(i++, value);
    }
    st.bind(i, m_requestedAt);
    st.exec();
}

void ConversationDao::ListWriter::dropOthers(const QStringList& ids)
{
    auto gone = m_c.prepareOnce("DELETE FROM db_conversations WHERE id NOT IN ("
        + tables::placeholders(ids.size()) + ") AND updated_at < ?");
    int i = 1;
    for (const QString& id : ids) {
        gone.bind(i++, id);
    }
    gone.bind(i, m_requestedAt);
    gone.exec();
}

QByteArray ConversationDao::ListWriter::upsertSql(const QList<const char*>& columns)
{
    QByteArray names;
    QByteArray marks;
    QByteArray sets;
    QByteArray differs;
    for (const char* column : columns) {
        const QByteArray name(column);
        names += (names.isEmpty() ? "" : ", ") + name;
        marks += marks.isEmpty() ? "?" : ", ?";
        if (name == "id") {
            continue;
        }
        sets += (sets.isEmpty() ? "" : ", ") + name + " = excluded." + name;
        if (name != "updated_at") {
            differs += (differs.isEmpty() ? "" : " OR ") + name + " IS NOT excluded." + name;
        }
    }
    return "INSERT INTO db_conversations (" + names + ") VALUES (" + marks
        + ") ON CONFLICT (id) DO UPDATE SET " + sets
        + " WHERE db_conversations.updated_at < ? AND (" + differs + ")";
}

} // namespace vt
