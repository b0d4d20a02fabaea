/*
 * Checks that a log line's leading tag selects its Qt logging category, and that filter rules on
 * those categories silence one area or the whole program. The first test maps tags to category
 * names; the second sets rules, writes through the log functions and compares what a capture
 * object received.
 */
#include "core/util/log.h"
#include "log_capture.h"
#include "test_main.h"

#include <QLoggingCategory>
#include <QtTest>

using namespace vt;

class TestLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Filter rules hold for the whole process, and Qt Test runs this after a failed test too, so
    // one test's rules cannot silence the next.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void tagsBelongToTheirArea_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("category");
        QTest::newRow("websocket") << "[WS]"
                                   << "vantorell.ws";
        QTest::newRow("network") << "[网络]"
                                 << "vantorell.net";
        QTest::newRow("database") << "[数据库]"
                                  << "vantorell.db";
        QTest::newRow("session") << "[会话]"
                                 << "vantorell.session";
        QTest::newRow("chat, another tag of it") << "[聊天背景]"
                                                 << "vantorell.chat";
        QTest::newRow("bare tag") << "WS"
                                  << "vantorell.ws";
        QTest::newRow("whole line") << "[路由] /mine（1 页）"
                                    << "vantorell.router";
        QTest::newRow("unknown tag") << "[别的]"
                                     << "vantorell";
        QTest::newRow("no tag") << "启动完成"
                                << "vantorell";
        // Without the closing bracket the text is no tag, so it falls to the general category.
        QTest::newRow("unclosed bracket") << "[WS 状态"
                                          << "vantorell";
    }
    void tagsBelongToTheirArea()
    {
        QFETCH(QString, tag);
        QFETCH(QString, category);
        QCOMPARE(QString::fromLatin1(log::areaOf(tag).categoryName()), category);
    }

    // One rule silences one area; the others keep writing in the same line format.
    void rulesSwitchOneArea()
    {
        // Switches off only the info level: the warning with the same tag still gets through
        // below.
        QLoggingCategory::setFilterRules(QStringLiteral("vantorell.ws.info=false"));
        test::LogCapture capture;
        log::info(u"[WS]", u"状态", u"已连接");
        log::line(QStringLiteral("[WS] 心跳"));
        log::info(u"[会话]", u"已清除本地会话");
        log::warn(u"[WS]", u"连接失败", u"timeout");
        QCOMPARE(capture.lines(),
            (QStringList { QStringLiteral("[会话] 已清除本地会话"),
                QStringLiteral("[WS] 连接失败：timeout") }));

        QLoggingCategory::setFilterRules(QStringLiteral("vantorell*=false"));
        log::warn(u"[数据库]", u"打开失败", u"locked");
        log::line(QStringLiteral("不带标签的一行"));
        // The capture still holds the two earlier lines, so an unchanged count means that neither
        // new line was written.
        QCOMPARE(capture.lines().size(), 2);
    }
};

VT_TEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
