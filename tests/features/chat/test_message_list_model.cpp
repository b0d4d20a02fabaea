// The message window's model: rows laid over by diff (never reset), and what each row shows.
#include "data/db/message_dao.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "features/chat/message_list_model.h"
#include "manual_clock.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace vt;

namespace {

const QString kMe = QStringLiteral("10001");
const QString kBob = QStringLiteral("10002");

Message sample(qint64 localId, qint64 sendTime, const QString& from = kBob,
    const QString& content = QStringLiteral("hi"), const QString& type = QStringLiteral("text"))
{
    return Message(localId, localId + 1000, QStringLiteral("m%1").arg(localId), std::nullopt, kBob,
        from, QStringLiteral("Bob"), QString(), kMe, kMe, type, content, sendTime, {}, {}, 0, 0, 0,
        0, QStringLiteral("sent"), {});
}

QList<qint64> keys(const MessageListModel& model)
{
    QList<qint64> out;
    for (int i = 0; i < model.rowCount(); ++i) {
        out << model.data(model.index(i), MessageListModel::KeyRole).toLongLong();
    }
    return out;
}

} // namespace

class TestMessageListModel : public QObject {
    Q_OBJECT
private:
    AppI18n m_i18n;
    test::ManualClock m_clock;

    QVariant role(MessageListModel& model, const Message& m, int role)
    {
        model.setWindow({ m }, true);
        return model.data(model.index(0), role);
    }

private Q_SLOTS:
    void initTestCase() { m_i18n.loadNow(QStringLiteral("en")); }

    // Each change of the window is laid over the previous one: the rows end in the new
    // order, newest first, with exactly the structural changes it needs and no reset.
    void diffs_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::newRow("first window")
            << QList<qint64> {} << QList<qint64> { 1, 2, 3 } << 1 << 0 << 0;
        QTest::newRow("one new message")
            << QList<qint64> { 1, 2, 3 } << QList<qint64> { 1, 2, 3, 4 } << 1 << 0 << 0;
        QTest::newRow("older page")
            << QList<qint64> { 3, 4 } << QList<qint64> { 1, 2, 3, 4 } << 1 << 0 << 0;
        QTest::newRow("deleted in the middle")
            << QList<qint64> { 1, 2, 3, 4 } << QList<qint64> { 1, 4 } << 0 << 1 << 0;
        QTest::newRow("both ends")
            << QList<qint64> { 2, 3 } << QList<qint64> { 1, 3, 5 } << 2 << 1 << 0;
        QTest::newRow("same window")
            << QList<qint64> { 1, 2 } << QList<qint64> { 1, 2 } << 0 << 0 << 0;
        QTest::newRow("emptied") << QList<qint64> { 1, 2 } << QList<qint64> {} << 0 << 1 << 0;
    }
    void diffs()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        MessageListModel model(m_i18n, m_clock);
        model.setMe(kMe);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Message> start;
        for (qint64 id : before) {
            start << sample(id, id * 1000);
        }
        model.setWindow(start, true);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QList<Message> next;
        for (qint64 id : after) {
            next << sample(id, id * 1000);
        }
        model.setWindow(next, true);
        QList<qint64> expected(after.rbegin(), after.rend());
        QCOMPARE(keys(model), expected);
        QCOMPARE(inserts.count(), inserted);
        QCOMPARE(removes.count(), removed);
        QCOMPARE(moves.count(), moved);
        QCOMPARE(resets.count(), 0);
    }

    // A row whose send time changed when it settled moves; a changed status is one
    // dataChanged on that row.
    void movesAndChanges()
    {
        MessageListModel model(m_i18n, m_clock);
        model.setMe(kMe);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Message going = sample(3, 500, kMe);
        going = going.copyWith(3, QStringLiteral("going"));
        model.setWindow({ going, sample(1, 1000), sample(2, 2000) }, true);
        QCOMPARE(keys(model), (QList<qint64> { 2, 1, 3 }));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        Message settled = sample(3, 3000, kMe);
        model.setWindow({ sample(1, 1000), sample(2, 2000), settled }, true);
        QCOMPARE(keys(model), (QList<qint64> { 3, 2, 1 }));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(model.data(model.index(0), MessageListModel::StatusRole).toString(), u"sent"_qs);
        QVERIFY(changes.count() >= 1);
    }

    // Time lines: more than three minutes apart, and above the oldest once history ends.
    void dividers_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("newerHasDivider");
        QTest::addColumn<bool>("oldestHasDivider");
        QTest::newRow("exactly 180000") << qint64(180'000) << true << false << false;
        QTest::newRow("one more ms") << qint64(180'001) << true << true << false;
        QTest::newRow("history ended") << qint64(1000) << false << false << true;
    }
    void dividers()
    {
        QFETCH(qint64, gap);
        QFETCH(bool, hasMore);
        QFETCH(bool, newerHasDivider);
        QFETCH(bool, oldestHasDivider);
        MessageListModel model(m_i18n, m_clock);
        const qint64 t = m_clock.nowMs() - 3'600'000;
        model.setWindow({ sample(1, t), sample(2, t + gap) }, hasMore);
        QCOMPARE(!model.data(model.index(0), MessageListModel::DividerRole).toString().isEmpty(),
            newerHasDivider);
        QCOMPARE(!model.data(model.index(1), MessageListModel::DividerRole).toString().isEmpty(),
            oldestHasDivider);
    }

    // What a row shows of outside text, recalls, ranks and kinds without their own bubble.
    void rows()
    {
        MessageListModel model(m_i18n, m_clock);
        model.setMe(kMe);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Outside text never becomes markup: rich tags are read as plain text, and characters
        // that spell markup once decoded are shown as those characters. Links become anchors.
        const QString body = role(model,
            sample(1, 1, kBob, u"<b>hi</b> &lt;img src=x&gt; [!1f600] see example.com."_qs),
            MessageListModel::BodyRole)
                                 .toString();
        QVERIFY2(body.startsWith(u"hi &lt;img src=x&gt; \U0001F600 see "_qs), qPrintable(body));
        QVERIFY(!body.contains(u"<b>"_qs) && !body.contains(u"<img"_qs));
        QVERIFY(body.contains(u"<a href=\"http://example.com\""_qs));
        QVERIFY(body.contains(u">example.com</a>."_qs));
        QVERIFY(model.data(model.index(0), MessageListModel::LinksRole).toBool());
        // Without links the text stays plain and is shown as plain text.
        QCOMPARE(
            role(model, sample(1, 1, kBob, u"a &lt;b&gt; [!1f600]"_qs), MessageListModel::BodyRole)
                .toString(),
            u"a <b> \U0001F600"_qs);
        QVERIFY(!model.data(model.index(0), MessageListModel::LinksRole).toBool());

        // Recalled, anyone's: the recall line, never the text.
        for (const QString& from : { kMe, kBob }) {
            Message m(1, 1001, u"m1"_qs, std::nullopt, kBob, from, u"B"_qs, {}, kMe, kMe,
                u"text"_qs, u"secret words"_qs, 1, {}, {}, 0, 0, 1, 0, u"sent"_qs, {});
            QCOMPARE(role(model, m, MessageListModel::FormRole).toString(), u"system"_qs);
            QCOMPARE(model.data(model.index(0), MessageListModel::SystemTextRole).toString(),
                m_i18n.t(u"message.undoMsged"_qs));
            QCOMPARE(
                model.data(model.index(0), MessageListModel::ReeditRole).toBool(), from == kMe);
        }
        QCOMPARE(role(model, sample(2, 1, kBob, u"Bob joined"_qs, u"event"_qs),
                     MessageListModel::SystemTextRole)
                     .toString(),
            u"Bob joined"_qs);

        // Every kind keeps a label in words; kinds without a bubble of their own show the
        // unsupported one, never nothing.
        QCOMPARE(
            role(model, sample(3, 1, kBob, u"{}"_qs, u"image"_qs), MessageListModel::BoxLabelRole)
                .toString(),
            u"[%1]"_qs.arg(m_i18n.t(u"common.image"_qs)));
        for (const QString& type : { u"money"_qs, u"admin_notice"_qs }) {
            QCOMPARE(role(model, sample(4, 1, kBob, {}, type), MessageListModel::BoxLabelRole)
                         .toString(),
                m_i18n.t(u"common.nonsupportMsg"_qs));
            QCOMPARE(model.data(model.index(0), MessageListModel::FormRole).toString(),
                u"unsupported"_qs);
        }

        // Ranks: the local extra first, else the rank the server stamped in extends; a
        // value that is not a number, or none, is a plain member.
        const auto ranked = [&](const QJsonObject& ext, const QJsonObject& extra) {
            Message m(5, 1005, u"m5"_qs, std::nullopt, kBob, kBob, u"B"_qs, {}, kMe, kMe,
                u"text"_qs, u"x"_qs, 1, {}, ext, 1, 0, 0, 0, u"sent"_qs, extra);
            return role(model, m, MessageListModel::RoleTagRole).toInt();
        };
        const QJsonObject owner { { u"role"_qs, 1 } };
        QCOMPARE(ranked(owner, {}), 1);
        QCOMPARE(ranked(QJsonObject { { u"role"_qs, u"2"_qs } }, {}), 2);
        QCOMPARE(ranked(QJsonObject { { u"role"_qs, 2 } }, owner), 1);
        QCOMPARE(
            ranked(QJsonObject { { u"role"_qs, 1 } }, QJsonObject { { u"role"_qs, u"2"_qs } }), 2);
        QCOMPARE(ranked(QJsonObject { { u"role"_qs, u"boss"_qs } }, {}), 3);
        QCOMPARE(ranked({}, {}), 3);

        // A quote line only under text messages.
        Message quoting(6, 1006, u"m6"_qs, std::nullopt, kBob, kBob, u"B"_qs, {}, kMe, kMe,
            u"text"_qs, u"ok"_qs, 1, {}, QJsonObject { { u"content"_qs, u"Ann：hello"_qs } }, 0, 0,
            0, 0, u"sent"_qs, {});
        QCOMPARE(role(model, quoting, MessageListModel::QuoteRole).toString(), u"Ann：hello"_qs);
        // Avatars from anywhere but the web are not loaded.
        Message local2(7, 1007, u"m7"_qs, std::nullopt, kBob, kBob, u"B"_qs,
            u"file:///etc/x.png"_qs, kMe, kMe, u"text"_qs, u"x"_qs, 1, {}, {}, 0, 0, 0, 0,
            u"sent"_qs, {});
        QCOMPARE(role(model, local2, MessageListModel::AvatarRole).toString(), QString());
    }

    // The row as one value, as the chat page's list hands it over, says what each role says,
    // for every form a row takes.
    void rowValue()
    {
        MessageListModel model(m_i18n, m_clock);
        model.setMe(kMe);
        const QJsonObject owner { { u"role"_qs, 1 } };
        Message ownQuotedLink(1, 1001, u"m1"_qs, std::nullopt, kBob, kMe, u"Me"_qs,
            u"https://cdn.example/me.png"_qs, kMe, kMe, u"text"_qs, u"see example.com"_qs, 3000, {},
            QJsonObject { { u"content"_qs, u"Ann：hello"_qs } }, 0, 0, 0, 0, u"failed"_qs, {});
        Message recalledOwn(2, 1002, u"m2"_qs, std::nullopt, kBob, kMe, u"Me"_qs, {}, kMe, kMe,
            u"text"_qs, u"secret"_qs, 2000, {}, {}, 0, 0, 1, 0, u"sent"_qs, {});
        Message rankedImage(3, 1003, u"m3"_qs, std::nullopt, kBob, kBob, u"Bob"_qs, {}, kMe, kMe,
            u"image"_qs, u"{\"url\":\"https://cdn.example/p.png\",\"width\":20,\"height\":10}"_qs,
            1000, {}, owner, 1, 0, 0, 0, u"going"_qs, {});
        model.setWindow({ rankedImage, recalledOwn, ownQuotedLink,
                            sample(4, 4000, kBob, u"Bob joined"_qs, u"event"_qs),
                            sample(5, 5000, kBob, u"plain"_qs) },
            false);
        QCOMPARE(model.rowCount(), 5);
        for (int i = 0; i < model.rowCount(); ++i) {
            const QModelIndex at = model.index(i);
            const QVariant value = model.data(at, MessageListModel::RowRole);
            QVERIFY(value.canConvert<MessageRowData>());
            const auto row = value.value<MessageRowData>();
            const auto roleOf = [&](int role) { return model.data(at, role); };
            QCOMPARE(row.key, roleOf(MessageListModel::KeyRole).toLongLong());
            QCOMPARE(row.form, roleOf(MessageListModel::FormRole).toString());
            QCOMPARE(row.type, roleOf(MessageListModel::TypeRole).toString());
            QCOMPARE(row.mine, roleOf(MessageListModel::MineRole).toBool());
            QCOMPARE(row.senderName, roleOf(MessageListModel::SenderNameRole).toString());
            QCOMPARE(row.avatar, roleOf(MessageListModel::AvatarRole).toString());
            QCOMPARE(row.time, roleOf(MessageListModel::TimeRole).toString());
            QCOMPARE(row.divider, roleOf(MessageListModel::DividerRole).toString());
            QCOMPARE(row.systemText, roleOf(MessageListModel::SystemTextRole).toString());
            QCOMPARE(row.body, roleOf(MessageListModel::BodyRole).toString());
            QCOMPARE(row.links, roleOf(MessageListModel::LinksRole).toBool());
            QCOMPARE(row.quote, roleOf(MessageListModel::QuoteRole).toString());
            QCOMPARE(row.boxLabel, roleOf(MessageListModel::BoxLabelRole).toString());
            QCOMPARE(row.status, roleOf(MessageListModel::StatusRole).toString());
            QCOMPARE(row.roleTag, roleOf(MessageListModel::RoleTagRole).toInt());
            QCOMPARE(row.payload, roleOf(MessageListModel::PayloadRole));
        }
        // The forms are all there: text with a link and a quote, system lines, a kind's
        // bubble with its payload.
        const auto rowAt = [&](int i) {
            return model.data(model.index(i), MessageListModel::RowRole).value<MessageRowData>();
        };
        QCOMPARE(rowAt(2).quote, u"Ann：hello"_qs);
        QVERIFY(rowAt(2).links && rowAt(2).mine);
        QCOMPARE(rowAt(3).form, u"system"_qs);
        QCOMPARE(rowAt(4).form, u"image"_qs);
        QCOMPARE(rowAt(4).roleTag, 1);
        QVERIFY(!rowAt(4).payload.toMap().isEmpty());
        // The list's rows see the one value by name; the other roles stay readable by number.
        QCOMPARE(
            model.roleNames(), (QHash<int, QByteArray> { { MessageListModel::RowRole, "row" } }));
    }
};

VT_TEST_GUILESS_MAIN(TestMessageListModel)
#include "test_message_list_model.moc"
