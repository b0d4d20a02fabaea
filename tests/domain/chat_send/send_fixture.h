#pragma once

// A signed-in engine for the sender: the demo backend over real HTTPS, a real SQLite file in a
// temporary folder, an open credential store holding alice's token and a manual clock set
// to the real time (the demo backend stamps messages with it).

#include "await.h"
#include "composition/services/services.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "data/api/chat_api.h"
#include "data/db/app_database.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/model/user_info.h"
#include "demo_backend.h"
#include "domain/chat/message_sender.h"
#include "manual_clock.h"
#include "prefs.h"
#include "waits.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace vt::test {

// Every log line written while it lives.
class SendLog {
public:
    SendLog()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&SendLog::handle);
    }
    ~SendLog()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    SendLog(const SendLog&) = delete;
    SendLog& operator=(const SendLog&) = delete;

    [[nodiscard]] bool has(const QString& line) const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.contains(line);
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (SendLog* self = s_self) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines << msg;
        }
    }
    static inline SendLog* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Runs the event loop until `done` holds or about `ms` of real time passed.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

class SendEnv {
public:
    static inline const QString kAlice = QStringLiteral("10001");
    static inline const QString kBob = QStringLiteral("10002");
    static inline const QString kGroup = QStringLiteral("group-1");

    SendEnv()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!dir.isValid() || !demo.loadDefaultSeed() || !demo.start()) {
            qFatal("test environment");
        }
        qputenv("VANTORELL_CA_FILE", demo.loopback().caFile().toUtf8());
        prefs = vt::test::openPrefs(dir.path() + QStringLiteral("/prefs.ini"));
        vt::registerServices(c);
        c.provide<CredentialStore>(prefs.get());
        vt::test::await(prefs->saveAuthToken(QStringLiteral("demo-token-alice")));
        c.override<AppConfig>(std::make_unique<AppConfig>(demo.loopback().host(), QString()));
        clock = &c.override<Clock>(
            std::make_unique<ManualClock>(QDateTime::currentMSecsSinceEpoch()));
        db = &c.override<AppDatabase>(std::make_unique<AppDatabase>(dir.path()));
        alice = UserInfo::fromJson(demo.store().userInfoJson(*demo.store().user(kAlice)));

        bob = Conversation(kBob, QStringLiteral("王博"), QString(), QStringLiteral("旧消息"), 1000,
            QStringLiteral("text"), 0, 2, 0, 0, 1, 0, 0, 0, QString(), QJsonObject());
        group = Conversation(kGroup, QStringLiteral("产品小组"), QString(), QString(), 0,
            QStringLiteral("text"), 1, 0, 0, 0, 1, 1, 0, 0, QString(), QJsonObject());
        vt::test::await(ConversationDao(*db).upsertConversation(bob));
        vt::test::await(ConversationDao(*db).upsertConversation(group));
        sender = &c.get<MessageSender>();
    }
    ~SendEnv() = default;
    SendEnv(const SendEnv&) = delete;
    SendEnv& operator=(const SendEnv&) = delete;

    [[nodiscard]] MessageDao messages() const { return MessageDao(*db); }

    // Every stored row of a conversation, oldest first.
    [[nodiscard]] QList<Message> rows(const QString& conversationId) const
    {
        return vt::test::await(messages().messagesFor(conversationId, 1000));
    }

    // The rows that hold this client id (at most one is expected).
    [[nodiscard]] QList<Message> rowsWithClientId(
        const QString& conversationId, const QString& clientId) const
    {
        QList<Message> out;
        for (const Message& m : rows(conversationId)) {
            if (m.clientId() == clientId) {
                out << m;
            }
        }
        return out;
    }

    [[nodiscard]] QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // Runs a send to its end while the manual clock moves on, so the REST client's retry
    // pause (and, at worst, its deadline) pass without real waiting.
    SendResult runWithClock(QCoro::Task<SendResult> task)
    {
        std::optional<SendResult> result;
        auto runner = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
        auto running = runner();
        // The reply travels over a real socket: time moves on only when none has come.
        if (!advanceUntil(
                *clock, [&result] { return result.has_value(); }, ApiClient::kRetryDelayMs, 2000)) {
            qFatal("send did not finish");
        }
        return *result;
    }

    QTemporaryDir dir;
    SendLog log;
    DemoBackend demo;
    std::unique_ptr<CredentialStore> prefs;
    ServiceContainer c;
    ManualClock* clock = nullptr;
    AppDatabase* db = nullptr;
    MessageSender* sender = nullptr;
    UserInfo alice;
    Conversation bob;
    Conversation group;
};

// The translation tables the tests need (zh-Hans).
inline QString zh(const QString& key)
{
    static const QHash<QString, QString> table {
        { QStringLiteral("chat.userIDcard"), QStringLiteral("个人名片") },
        { QStringLiteral("group.callRecord"), QStringLiteral("通话时长 {time}") },
        { QStringLiteral("common.image"), QStringLiteral("图片") },
        { QStringLiteral("common.voice"), QStringLiteral("语音") },
    };
    return table.value(key, key);
}

} // namespace vt::test
