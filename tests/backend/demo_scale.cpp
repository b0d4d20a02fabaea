/*
 * Adds a batch of group conversations for one user to a store, then deals a batch of messages out
 * to them in turn. An unknown user or a conversation count below one leaves the store unchanged.
 */
#include "demo_scale.h"

#include "demo_store.h"

#include <QDateTime>

namespace vt::test {

void addScaleData(DemoStore& store, const QString& userId, int conversations, int messages)
{
    if (!store.user(userId) || conversations <= 0) {
        return;
    }
    // The other member of every group: the first other user of the seed.
    QString peer;
    // Takes the smallest id in string order, so the order of users() doesn't matter.
    for (const DemoUser& u : store.users()) {
        if (u.id != userId && (peer.isEmpty() || u.id < peer)) {
            peer = u.id;
        }
    }
    QStringList groups;
    groups.reserve(conversations);
    for (int i = 0; i < conversations; ++i) {
        const DemoGroup& g = store.addGroup(QStringLiteral("规模群 %1").arg(i + 1), userId,
            peer.isEmpty() ? QStringList {} : QStringList { peer });
        groups.append(g.conversationId());
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    store.messages().reserve(store.messages().size() + messages);
    // With 3 groups, message 4 (i = 3) returns to the first. Times rise by a second and end one
    // second before now.
    for (int i = 0; i < messages; ++i) {
        DemoMessage m;
        m.from = (i % 2 == 0 || peer.isEmpty()) ? userId : peer;
        m.to = groups.at(i % conversations);
        m.isGroup = true;
        m.content = QStringLiteral("第 %1 条消息，规模测试").arg(i + 1);
        m.sendTime = now - qint64(messages - i) * 1000;
        m.readBy.insert(userId);
        store.addMessage(std::move(m));
    }
}

} // namespace vt::test
