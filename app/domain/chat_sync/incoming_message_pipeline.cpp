#include "domain/chat_sync/incoming_message_pipeline.h"

#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/log_excerpt.h"
#include "data/db/app_database.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/session_store.h"
#include "domain/chat_sync/message_notifier.h"

#include <QPointer>
#include <QScopeGuard>

#include <QCoroFuture>

#include <QThread>

#include <algorithm>
#include <latch>
#include <vector>

namespace vt {

namespace {

using Kind = IncomingOutcome::Kind;

// Reads one frame into its item: the decoding threads' share of the work, the extra column
// included, so the database worker only binds it.
void readPush(const IncomingMessagePipeline::Input& input, const ClearedChatMarks& cleared,
    IncomingItem& item)
{
    item.me = input.me;
    item.connection = input.connection;
    const QJsonObject& data = input.event.data();
    const QString conversationId
        = data.isEmpty() ? QString() : Message::conversationIdFor(data, input.me);
    if (conversationId.isEmpty()) {
        item.dropped = true;
        return;
    }
    item.message = Message::fromServerJson(data, conversationId);
    item.extraJson = item.message.extraJson();
    item.contactInfo = json::asMap(data.value(u"contactInfo"));
    item.cleared = MessageRepository::isClearedBy(cleared, item.message);
}

// Frames a helper thread takes at least: fewer are not worth the hand-over.
constexpr qsizetype kMinShare = 64;

// Reads a batch's frames into items, in order. The frames are split between this thread and
// the helpers (each frame is read on its own, into its own item), and this thread waits for
// all of them, so a batch leaves here whole and batches leave in the order they came.
QList<IncomingItem> readPushes(const QList<IncomingMessagePipeline::Input>& inputs,
    const ClearedChatMarks& cleared, QThreadPool& helpers)
{
    const qsizetype n = inputs.size();
    QList<IncomingItem> items(n);
    IncomingItem* const out = items.data(); // detached here, before any helper writes
    const qsizetype shares
        = std::clamp<qsizetype>(n / kMinShare, 1, qsizetype(helpers.maxThreadCount()) + 1);
    const auto readRange = [&inputs, &cleared, out](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            readPush(inputs[i], cleared, out[i]);
        }
    };
    if (shares == 1) {
        readRange(0, n);
        return items;
    }
    const qsizetype per = (n + shares - 1) / shares;
    std::latch done(shares - 1);
    std::vector<std::exception_ptr> errors(std::size_t(shares), nullptr);
    for (qsizetype s = 1; s < shares; ++s) {
        const qsizetype from = std::min(n, s * per);
        const qsizetype to = std::min(n, from + per);
        helpers.start([&readRange, &done, &errors, s, from, to] {
            try {
                readRange(from, to);
            } catch (...) {
                errors[std::size_t(s)] = std::current_exception();
            }
            done.count_down();
        });
    }
    try {
        readRange(0, std::min(n, per));
    } catch (...) {
        errors[0] = std::current_exception();
    }
    done.wait(); // the helpers read `inputs` and write `items`: both outlive them
    for (const auto& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    return items;
}

} // namespace

IncomingMessagePipeline::IncomingMessagePipeline(const Services& services, QObject* parent)
    : QObject(parent)
    , m_messages(services.messages)
    , m_conversations(services.conversations)
    , m_notifier(services.notifier)
    , m_session(services.session)
    , m_hidden(services.hidden)
    , m_db(services.db)
    , m_clock(services.clock)
{
    m_decoder.setMaxThreadCount(1);
    m_disposer.setMaxThreadCount(1);
    // The decoding thread and its helpers share a batch; the database worker, the thread
    // reading the socket and the rest of the machine keep the other cores.
    m_helpers.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2 - 1, 1, 3));
}

IncomingMessagePipeline::~IncomingMessagePipeline()
{
    // Handlers still waiting for their batch end without touching the service.
    m_gone->store(true);
    Result gone;
    gone.aborted = true;
    for (const Batch& b : std::exchange(m_inFlight, {})) {
        for (const auto& slot : b.waiting) {
            resolve(slot, gone);
        }
    }
    for (const Pending& p : std::exchange(m_queue, {})) {
        resolve(p.slot, gone);
    }
}

QCoro::Task<> IncomingMessagePipeline::onMessage(const WsEvent& event)
{
    co_await handleIncoming(event, true);
}

QCoro::Task<bool> IncomingMessagePipeline::handleIncoming(WsEvent event, bool alert)
{
    const QString me = m_session.userId();
    auto slot = std::make_shared<Slot>();
    m_queue.append(Pending { Input { event, me, m_db.wipes(), m_connection }, slot });
    if (!m_draining) {
        auto task = drain();
    } else if (m_queue.size() >= kMaxBatch) {
        // A full batch goes on now: while this thread is still reading a burst of frames, the
        // batches before are decoded and stored meanwhile. Batches are decoded and stored in
        // the order they were made, and the drain answers them in order.
        submitBatch();
    }
    QPointer<IncomingMessagePipeline> self(this);
    SlotAwaiter answer { slot }; // named: GCC 12 destroys an awaiter temporary twice
    const Result& result = co_await answer;
    if (result.aborted || !self) {
        co_return false;
    }
    // The frame and the answer go to the leftovers when the handler is done with them; the
    // router's copy of the frame is gone by the time they are freed.
    const auto leave = qScopeGuard([&] {
        if (self) {
            self->m_leftovers.events.append(std::move(event));
            self->m_leftovers.answered.append(std::move(slot));
        }
    });
    if (result.dropped) {
        if (event.malformed()) {
            // Refused as the socket's reader refuses a frame it cannot read.
            log::warn(u"[WS]", u"无法解析的报文", log::excerpt(event.text()));
        } else if (event.data().isEmpty()) {
            log::line(QStringLiteral("[聊天] ") + log::clip(event.type, 32)
                + QStringLiteral(" 事件没有 data 字段，已跳过"));
        } else {
            // Type and size only: the frame carries the message text.
            log::line(QStringLiteral("[聊天] 消息没有归属会话，已跳过：")
                + log::clip(json::asText(event.data().value(u"type"), QStringLiteral("text")), 32)
                + QStringLiteral("，%1 个字段").arg(event.data().size()));
        }
        co_return false;
    }
    const Message& message = result.message;
    const QString& conversationId = message.conversationId();

    switch (result.kind) {
    case Kind::duplicate:
        log::line(QStringLiteral("[聊天] 重复推送，让界面重读一遍：")
            + json::asText(event.data().value(u"id")) + QStringLiteral(" / ")
            + json::asText(event.data().value(u"msg_id")));
        m_messages.notifyExternalChange();
        co_return false;
    case Kind::skipped:
        co_return false;
    case Kind::cleared:
        // Hidden by the user's clear: no preview, no count, no alert.
        co_return true;
    case Kind::deferred: // answered by storeOne
    case Kind::inserted:
        break;
    }
    if (!result.conversation) {
        // Merged into a stored row (counted when it was first stored), or a system notice.
        if (conversationId == u"system" && result.kind == Kind::inserted && alert) {
            std::optional<Conversation> none;
            const AppSetting setting = m_session.state().setting;
            co_await m_notifier.onIncoming(std::move(none), message, me, setting);
        }
        co_return true;
    }
    if (m_hidden.contains(conversationId)) {
        co_await m_hidden.show(conversationId);
        if (!self) {
            co_return true;
        }
    }
    if (log::lcChat().isInfoEnabled()) {
        log::line(QStringLiteral("[聊天] ") + log::clip(conversationId, 64)
            + QStringLiteral(" 收到 ")
            + log::clip(json::asText(event.data().value(u"type"), QStringLiteral("text")), 32)
            + QStringLiteral(" 消息"));
    }
    if (alert) {
        co_await m_notifier.onIncoming(result.conversation, message, me, m_session.state().setting);
    }
    co_return true;
}

void IncomingMessagePipeline::resolve(const std::shared_ptr<Slot>& slot, Result result)
{
    slot->result = std::move(result);
    wake(*slot);
}

void IncomingMessagePipeline::wake(Slot& slot)
{
    slot.done = true;
    if (const auto waiter = std::exchange(slot.waiter, nullptr)) {
        waiter.resume();
    }
}

void IncomingMessagePipeline::submitBatch()
{
    Batch batch;
    // One batch holds frames of one account's store: it ends where the wipe count changes.
    const quint64 wipes = m_queue.constFirst().input.wipes;
    qsizetype n = 1;
    while (n < std::min(m_queue.size(), kMaxBatch) && m_queue.at(n).input.wipes == wipes) {
        ++n;
    }
    batch.waiting.reserve(n);
    batch.items = std::make_shared<QList<IncomingItem>>();
    QList<Input> inputs;
    inputs.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        batch.waiting << m_queue[i].slot;
        inputs << std::move(m_queue[i].input);
    }
    m_queue.remove(0, n);
    QFutureInterface<AppDatabaseOutcome> answer;
    answer.reportStarted();
    batch.stored = answer.future();
    batch.wipes = wipes;
    m_inFlight.append(std::move(batch));

    const qint64 now = m_clock.nowMs();
    auto cache = m_ingestCache;
    auto items = m_inFlight.constLast().items;
    AppDatabase* db = &m_db;
    QThreadPool* helpers = &m_helpers;
    const ClearedChatMarks cleared = m_messages.clearedMarks();
    auto marks = m_marks;
    m_decoder.start([inputs = std::move(inputs), cleared, items, cache, marks, now, db, helpers,
                        answer, wipes, gone = m_gone]() mutable {
        const auto finish = [&answer](AppDatabaseOutcome out) {
            answer.reportAndMoveResult(std::move(out));
            answer.reportFinished();
        };
        if (gone->load()) {
            finish({}); // nobody waits for it, and the store may be closing
            return;
        }
        try {
            *items = readPushes(inputs, cleared, *helpers);
        } catch (...) {
            finish({ {}, std::current_exception() });
            return;
        }
        inputs.clear();
        // The worker runs batches in order; each is one transaction.
        db->submit(
            [items, cache, marks, now, db, wipes](SqlConnection& c) {
                if (db->wipes() != wipes) {
                    return QList<IncomingOutcome>(); // each frame answers as skipped
                }
                try {
                    auto out = c.transaction(
                        [&] { return ingestIncomingOn(c, *items, now, cache.get(), marks.get()); });
                    marks->commit();
                    return out;
                } catch (...) {
                    *cache = IncomingIngestCache(); // it saw rows that were rolled back
                    // And gaps that were not written: the next message of each of these
                    // conversations carries the gap below it instead.
                    marks->pending.clear();
                    for (const IncomingItem& item : std::as_const(*items)) {
                        marks->marked.remove(item.message.conversationId());
                    }
                    throw;
                }
            },
            [answer](AppDatabase::Outcome<QList<IncomingOutcome>> out) mutable {
                answer.reportAndMoveResult(AppDatabaseOutcome {
                    std::move(out.value).value_or(QList<IncomingOutcome>()), out.error });
                answer.reportFinished();
            });
    });
}

QCoro::Task<> IncomingMessagePipeline::drain()
{
    m_draining = true;
    QPointer<IncomingMessagePipeline> self(this);
    // Shared by the batches of this run only, so it never outlives a burst.
    m_ingestCache = std::make_shared<IncomingIngestCache>();
    while (!m_queue.isEmpty() || !m_inFlight.isEmpty()) {
        // Two batches on the worker: it starts the next one while this thread answers the
        // last, and frames read meanwhile wait in the queue.
        while (m_inFlight.size() < 2 && !m_queue.isEmpty()) {
            submitBatch();
        }
        QFuture<AppDatabaseOutcome> stored = m_inFlight.constFirst().stored;
        const AppDatabaseOutcome answer = co_await stored;
        if (!self) {
            co_return; // the destructor has answered the batch
        }
        Batch batch = m_inFlight.takeFirst();
        if (!m_queue.isEmpty()) {
            submitBatch();
        }
        // Shared with the answer's future: written only for deferred messages, read const
        // otherwise, so the list is not copied whole on this thread.
        QList<IncomingOutcome> outcomes = answer.outcomes;
        if (answer.error) {
            try {
                std::rethrow_exception(answer.error);
            } catch (const std::exception& e) {
                log::warn(u"[聊天]", u"收到的消息存不进数据库", QString::fromUtf8(e.what()));
            } catch (...) {
            }
        }
        // Messages that the full upsert must see go one by one, in order. A copy of one of
        // them in a later batch is deferred as well, so it meets the stored row here.
        for (qsizetype i = 0; i < outcomes.size() && self; ++i) {
            if (std::as_const(outcomes)[i].kind != Kind::deferred) {
                continue;
            }
            if (m_db.wipes() != batch.wipes) {
                outcomes[i].kind = Kind::skipped; // the account that got it has left
                continue;
            }
            try {
                const Result r = co_await storeOne((*batch.items)[i]);
                if (!self) {
                    co_return;
                }
                outcomes[i].kind = r.kind;
                outcomes[i].conversation = r.conversation;
            } catch (const std::exception& e) {
                if (!self) {
                    co_return;
                }
                log::warn(u"[聊天]", u"收到的消息存不进数据库", QString::fromUtf8(e.what()));
                outcomes[i].kind = Kind::skipped;
            }
        }
        for (qsizetype i = 0; i < batch.waiting.size(); ++i) {
            // Written in place: the waiter reads it there.
            Slot& slot = *batch.waiting[i];
            Result& r = slot.result;
            if (i < outcomes.size()) {
                const IncomingOutcome& outcome = std::as_const(outcomes)[i];
                r.kind = outcome.kind;
                r.conversation = outcome.conversation;
            }
            if (i < batch.items->size()) {
                IncomingItem& item = (*batch.items)[i];
                r.dropped = item.dropped;
                r.message = std::move(item.message);
            }
            wake(slot);
            if (!self) {
                co_return;
            }
        }
        m_leftovers.items.append(std::move(batch.items));
        releaseLeftovers();
    }
    m_ingestCache.reset();
    m_draining = false;
}

void IncomingMessagePipeline::releaseLeftovers()
{
    if (m_leftovers.isEmpty()) {
        return;
    }
    auto leftovers = std::make_shared<Leftovers>(std::exchange(m_leftovers, {}));
    // The next batch is likely as big as this one (a burst): room for it at once, instead of
    // growing step by step.
    m_leftovers.events.reserve(leftovers->events.size());
    m_leftovers.answered.reserve(leftovers->answered.size());
    m_disposer.start([leftovers] {
        // Freed here, whoever lets go of the last reference to the holder.
        [[maybe_unused]] const Leftovers freed = std::exchange(*leftovers, {});
    });
}

QCoro::Task<IncomingMessagePipeline::Result> IncomingMessagePipeline::storeOne(IncomingItem item)
{
    // The written steps, for messages that may merge with a stored row of their own.
    const Message& m = item.message;
    const QString id = m.conversationId();
    // The repositories go with this pipeline: nothing more once it went away meanwhile.
    QPointer<IncomingMessagePipeline> self(this);
    Result r;
    const bool stored = co_await m_messages.has(id, m.msgId().value_or(QString()), m.serverId());
    if (!self) {
        r.aborted = true;
        co_return r;
    }
    if (stored) {
        r.kind = Kind::duplicate;
        co_return r;
    }
    const bool inserted = co_await m_messages.saveOne(m);
    if (!self) {
        r.aborted = true;
        co_return r;
    }
    r.kind = Kind::inserted; // when merged into a stored row: stored, not counted again
    if (!inserted || id == u"system") {
        co_return r;
    }
    if (!item.contactInfo.isEmpty()) {
        co_await m_conversations.ensureFromContactInfo(item.contactInfo);
        if (!self) {
            r.aborted = true;
            co_return r;
        }
    }
    r.conversation = co_await m_conversations.applyIncomingMessage(m, item.me);
    co_return r;
}

} // namespace vt
