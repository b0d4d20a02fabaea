/*
 * Tests the choice of files through the desktop's portal and through the toolkit's own dialog.
 * main() starts a private D-Bus daemon and points the session bus at it; FakePortal then plays the
 * portal on that bus, and each test sets how and when it answers. A pick runs as a coroutine: the
 * chooser calls OpenFile, gets a request path back and waits for a Response signal on it.
 * CountingChooser stands behind the chooser to show whether it fell back. The last tests drive the
 * real picker and a real dialog in a window.
 */
#include "../ui_kit/kit_fixture.h"
#include "await.h"
#include "child_guard.h"
#include "core/media/media_picker.h"
#include "core/media/portal_file_chooser.h"
#include "core/media/quick_file_chooser.h"
#include "test_env.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>

// Pulls in the statically linked plugin of the QML module, which the scenes below import by name.
Q_IMPORT_QML_PLUGIN(Vantorell_UiPlugin)

using namespace vt;

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kPortalPath = s("/org/freedesktop/portal/desktop");

// A dbus-daemon of our own, so the portal this test offers is the only one on the bus: its
// configuration names no service folder but the test's own, so the desktop's portal (where
// one is installed) is never started beside the test's.
class PrivateBus {
public:
    // Writes the configuration, starts the daemon and waits until it has told its address. A step
    // that fails ends it with false, and main() then gives up.
    bool start()
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(s("services"))) {
            return false;
        }
        QFile config(m_dir.filePath(s("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            return false;
        }
        // The start limit is the desktop's usual one, longer than a call's own 25 s.
        config.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:tmpdir=%1</listen>\n"
            "  <servicedir>%2</servicedir>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "  <limit name=\"service_start_timeout\">120000</limit>\n"
            "</busconfig>\n")
                         .arg(m_dir.path(), servicesDir())
                         .toUtf8());
        // Closing flushes the text to disk before the daemon reads it.
        config.close();
        // With --nofork the daemon stays the very process that QProcess holds, so the destructor
        // can stop it. --print-address=1 sends the address to standard output, which the loop
        // below reads.
        m_daemon.start(s("dbus-daemon"),
            { s("--config-file=") + config.fileName(), s("--nofork"), s("--print-address=1") });
        if (!m_daemon.waitForStarted(10000)) {
            return false;
        }
        // The daemon picks its own socket name in the folder, so its output is the only way to
        // learn the address. The loop ends with a line read or after 10 s of silence.
        while (m_address.isEmpty() && m_daemon.waitForReadyRead(10000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
        return !m_address.isEmpty();
    }
    // Waits for the daemon to end, so that it is gone before the members are destroyed; the
    // folder, declared first, goes last.
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QString servicesDir() const { return m_dir.filePath(s("services")); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// Points to the bus in main() and is set before a test runs. FakePortal and StartingPortal use it
// without a check for null.
PrivateBus* g_bus = nullptr;

// A stand-in for the desktop's portal: answers OpenFile the way it is told to.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // When the Response signal comes: before the reply, on the path the caller can work out; again
    // and again on a path the caller learns only from the reply; not at all; or first from a
    // stranger and then from the portal.
    enum class Mode { answerAtOnce, ownRequestPath, never, impostorFirst };

    Mode mode = Mode::answerAtOnce;
    // 0 for files chosen, 1 for cancelled, 2 for ended in another way, as the rows of
    // portal_data() use them.
    uint response = 0;
    QStringList uris;
    QVariantMap lastOptions;
    int calls = 0;
    QStringList callers; // who asked, with which token: says where a call too many came from
    QDBusConnection bus;

    // A separate connection has a bus name of its own, so what it sends comes from a sender other
    // than the portal.
    QDBusConnection impostor;

    FakePortal()
        : bus(QDBusConnection::connectToBus(g_bus->address(), s("fake-portal")))
        , impostor(QDBusConnection::connectToBus(g_bus->address(), s("impostor")))
    {
        // Only the object is registered here. The service name is taken in join(), so a test can
        // let the portal appear late or not at all.
        bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots);
    }
    ~FakePortal() override
    {
        leave();
        bus.unregisterObject(kPortalPath);
        // Qt keeps connections by name. Left open, they would be handed to the next FakePortal
        // instead of new ones.
        QDBusConnection::disconnectFromBus(s("fake-portal"));
        QDBusConnection::disconnectFromBus(s("impostor"));
    }
    bool join() { return bus.registerService(QString::fromLatin1(PortalFileChooser::kService)); }
    void leave() { bus.unregisterService(QString::fromLatin1(PortalFileChooser::kService)); }

public Q_SLOTS:
    // Notes the call, works out the request path, answers as the mode says and returns the path.
    // QtDBus fills in the last parameter itself; the caller doesn't send it, and it is where the
    // sender's name comes from.
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& title,
        const QVariantMap& options, const QDBusMessage& message)
    {
        Q_UNUSED(parentWindow);
        Q_UNUSED(title);
        ++calls;
        lastOptions = options;
        callers << message.service() + u' ' + options.value(s("handle_token")).toString();
        // The path is made of the caller's bus name and its token, so the caller can listen on it
        // before it calls. Sender ":1.42" with token "t" gives ".../request/1_42/t": the colon is
        // cut off and the dot becomes an underscore.
        QString sender = message.service().mid(1).replace(u'.', u'_');
        QString path = kPortalPath + s("/request/") + sender + u'/'
            + options.value(s("handle_token")).toString();
        if (mode == Mode::ownRequestPath) {
            // The chooser listens on this path only once our reply has reached it, which
            // takes as long as the machine makes it: the answer comes again until it ends.
            path = kPortalPath + s("/request/elsewhere/r") + QString::number(calls);
            // The timer belongs to this object, so the repeated answers stop when the portal is
            // destroyed.
            auto* again = new QTimer(this);
            connect(again, &QTimer::timeout, this, [this, path] { answer(path); });
            again->start(20);
        } else if (mode == Mode::answerAtOnce) {
            // Sent before our reply: the chooser must already be listening.
            answer(path);
        } else if (mode == Mode::impostorFirst) {
            // Another program answers first, on the right path, with its own files.
            answer(path, impostor, { s("file:///etc/shadow") });
            // The portal's own answer follows 20 ms later. A chooser that looked only at the path
            // would have ended with the stranger's file by then.
            QTimer::singleShot(20, this, [this, path] { answer(path); });
        }
        // In the mode never, this reply is all the chooser gets, and it is left waiting for the
        // signal.
        return QDBusObjectPath(path);
    }

private:
    void answer(const QString& path) { answer(path, bus, uris); }
    void answer(const QString& path, QDBusConnection& from, const QStringList& files)
    {
        // A signal goes to whoever listens for it, so the receiver has to sort by path and sender.
        // The response code comes first and the map with the files second.
        QDBusMessage signal
            = QDBusMessage::createSignal(path, s("org.freedesktop.portal.Request"), s("Response"));
        QVariantMap results;
        results.insert(s("uris"), files);
        signal << response << results;
        from.send(signal);
    }
};

// While it lives, the bus has a desktop portal to start that never comes up: a call to the
// portal waits on the bus as it does for a portal slow to start.
class StartingPortal {
public:
    // The service file makes the bus run a shell once something calls the portal's name. The shell
    // writes down its process number, then exec turns it into sleep under that same number, so the
    // file names the process to stop. As it never takes the name, the bus holds the call back
    // until join() does or the start limit runs out.
    StartingPortal()
        : m_service(g_bus->servicesDir() + s("/org.freedesktop.portal.Desktop.service"))
        , m_pidFile(g_bus->servicesDir() + s("/starting.pid"))
    {
        QFile file(m_service);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("[D-BUS Service]\nName=%1\n"
                                      "Exec=/bin/sh -c 'echo $$ > %2; exec sleep 600'\n")
                           .arg(QString::fromLatin1(PortalFileChooser::kService), m_pidFile)
                           .toUtf8());
        }
        // The text has to be on disk before the daemon is told to read its folders again.
        file.close();
        reload();
    }
    // The service is withdrawn before the process is stopped, so that no further call can start
    // another.
    ~StartingPortal()
    {
        QFile::remove(m_service);
        reload();
        QFile pid(m_pidFile);
        if (pid.open(QIODevice::ReadOnly)) {
            const qint64 started = pid.readAll().trimmed().toLongLong();
            // An empty or unreadable file gives 0, and kill() with 0 would signal the test's own
            // process group.
            if (started > 0) {
                ::kill(pid_t(started), SIGTERM);
            }
        }
        QFile::remove(m_pidFile);
    }

private:
    // The call blocks until the daemon replies, so the code after it meets the new set of
    // services. The session bus is the private one by now, as main() has set its address.
    static void reload()
    {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(s("org.freedesktop.DBus"),
            s("/org/freedesktop/DBus"), s("org.freedesktop.DBus"), s("ReloadConfig")));
    }

    QString m_service;
    QString m_pidFile;
};

// The fallback in the portal tests: hands out nothing and remembers that it was asked.
class CountingChooser final : public FileChooser {
public:
    QStringList filters;
    QCoro::Task<QList<QUrl>> chooseFiles(QString filter) override
    {
        filters << filter;
        // This one URL is the single chosen file that portal_data() expects when no portal is
        // there.
        co_return QList<QUrl> { QUrl(s("file:///fallback.txt")) };
    }
};

// The first visible item showing `label` (a button, or the text of a file's row).
QQuickItem* itemLabelled(QQuickWindow& window, const QString& label)
{
    // Goes depth first, parent before children. A std::function is used because the lambda has to
    // call itself. An item without a text property reads as an empty string and so can't match a
    // real label.
    std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
        if (item->isVisible() && item->property("text").toString() == label) {
            return item;
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children) {
            if (QQuickItem* hit = walk(child)) {
                return hit;
            }
        }
        return nullptr;
    };
    return walk(window.contentItem());
}

QString writeFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Three bytes, which pickerThroughThePortal() checks as the file size.
    f.write("abc");
    return path;
}

} // namespace

class TestFileChooser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Makes sure that the tests talk to the private bus and not to the desktop's before a fake
        // portal is put on it.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QCOMPARE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), g_bus->address());
    }

    void filterOf_data()
    {
        QTest::addColumn<QString>("qtFilter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("globs");
        QTest::newRow("named") << s("Images (*.png *.JPG)") << s("Images")
                               << QStringList { s("*.png"), s("*.JPG") };
        QTest::newRow("spaces") << s("  Docs   ( *.pdf  )  ") << s("Docs")
                                << QStringList { s("*.pdf") };
        // Without brackets the whole text is the name and also the list of patterns.
        QTest::newRow("bare globs")
            << s("*.txt *.md") << s("*.txt *.md") << QStringList { s("*.txt"), s("*.md") };
    }
    void filterOf()
    {
        QFETCH(QString, qtFilter);
        QFETCH(QString, name);
        QFETCH(QStringList, globs);
        const auto filter = PortalFileChooser::filterOf(qtFilter);
        QCOMPARE(filter.name, name);
        QCOMPARE(filter.globs, globs);
    }

    void portal_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("present");
        QTest::addColumn<uint>("response");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("fellBack");
        using M = FakePortal::Mode;
        QTest::newRow("chosen, answer before the reply")
            << int(M::answerAtOnce) << true << 0u << 2 << false;
        QTest::newRow("chosen, request path of its own")
            << int(M::ownRequestPath) << true << 0u << 2 << false;
        QTest::newRow("chosen, another program answers first")
            << int(M::impostorFirst) << true << 0u << 2 << false;
        // The fake sends its two files with this response too, so the chooser has to drop them
        // because of the code.
        QTest::newRow("cancelled") << int(M::answerAtOnce) << true << 1u << 0 << false;
        QTest::newRow("ended otherwise") << int(M::answerAtOnce) << true << 2u << 0 << false;
        // The name has no owner and the bus knows no service to start for it, so the pick goes to
        // the fallback.
        QTest::newRow("no portal on the bus") << int(M::answerAtOnce) << false << 0u << 1 << true;
    }
    void portal()
    {
        QFETCH(int, mode);
        QFETCH(bool, present);
        QFETCH(uint, response);
        QFETCH(int, chosen);
        QFETCH(bool, fellBack);
        FakePortal fake;
        fake.mode = FakePortal::Mode(mode);
        fake.response = response;
        fake.uris = { s("file:///home/a/one.png"), s("file:///home/a/two%20words.jpg") };
        if (present) {
            QVERIFY(fake.join());
        }
        auto fallback = std::make_unique<CountingChooser>();
        // Taken before the move: the chooser owns the fallback from then on, and the pointer is
        // good as long as the chooser lives.
        CountingChooser* counting = fallback.get();
        PortalFileChooser chooser(QDBusConnection::sessionBus(), std::move(fallback));

        const QList<QUrl> urls = vt::test::await(chooser.chooseFiles(s("Images (*.png *.jpg)")));

        QCOMPARE(urls.size(), chosen);
        QCOMPARE(counting->filters.size(), fellBack ? 1 : 0);
        if (fellBack) {
            QCOMPARE(counting->filters.first(), s("Images (*.png *.jpg)"));
            return;
        }
        QVERIFY2(fake.calls == 1, qPrintable(fake.callers.join(u", ")));
        QVERIFY(fake.lastOptions.value(s("multiple")).toBool());
        QVERIFY(!fake.lastOptions.value(s("handle_token")).toString().isEmpty());
        // QtDBus leaves a nested list inside a variant packed, so it has to be unpacked by hand
        // into the chooser's own type.
        const auto filters = qdbus_cast<QList<PortalFileChooser::Filter>>(
            fake.lastOptions.value(s("filters")).value<QDBusArgument>());
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.first().name, s("Images"));
        QCOMPARE(filters.first().globs, QStringList({ s("*.png"), s("*.jpg") }));
        if (chosen > 0) {
            // The portal sends URIs, so "%20" has to come back as a space in the path.
            QCOMPARE(urls[1].toLocalFile(), s("/home/a/two words.jpg"));
        }
    }

    void anyFileSendsNoFilter()
    {
        FakePortal fake;
        QVERIFY(fake.join());
        PortalFileChooser chooser(
            QDBusConnection::sessionBus(), std::make_unique<CountingChooser>());
        vt::test::await(chooser.chooseFiles(QString()));
        QVERIFY2(fake.calls == 1, qPrintable(fake.callers.join(u", ")));
        // An empty filter means any file, and then the option is left out instead of being sent as
        // an empty list.
        QVERIFY(!fake.lastOptions.contains(s("filters")));
    }

    // A portal the bus is still starting gets the pick once it runs, however long that takes:
    // past a call's usual limit (25 s) the chooser neither gives up on it nor opens a dialog of
    // its own beside the portal's.
    void portalStillStartingGetsTheOnlyRequest()
    {
        StartingPortal starting;
        FakePortal fake;
        fake.uris = { s("file:///home/a/one.png") };
        auto fallback = std::make_unique<CountingChooser>();
        CountingChooser* counting = fallback.get();
        PortalFileChooser chooser(QDBusConnection::sessionBus(), std::move(fallback));
        // The task runs at once up to its first wait, so the call is already on its way while the
        // test waits below.
        auto task = chooser.chooseFiles(QString());
        // The portal comes up once a call's usual limit has passed, or as soon as the chooser
        // gave up on it.
        [[maybe_unused]] const bool gaveUp
            = QTest::qWaitFor([counting] { return !counting->filters.isEmpty(); }, 26000);
        // Taking the name makes the bus hand over the call it has been holding back, so the fake
        // sees the one original request.
        QVERIFY(fake.join());
        const QList<QUrl> urls = vt::test::await(std::move(task));
        QCOMPARE(counting->filters, QStringList());
        QVERIFY2(fake.calls == 1, qPrintable(fake.callers.join(u", ")));
        QCOMPARE(urls, QList<QUrl> { QUrl(s("file:///home/a/one.png")) });
    }

    void portalLeavingWithoutAnswerEndsThePick()
    {
        FakePortal fake;
        fake.mode = FakePortal::Mode::never;
        QVERIFY(fake.join());
        PortalFileChooser chooser(
            QDBusConnection::sessionBus(), std::make_unique<CountingChooser>());
        auto task = chooser.chooseFiles(QString());
        // The call must have arrived before the portal leaves; otherwise this would only test a
        // bus without a portal.
        QTRY_COMPARE(fake.calls, 1);
        fake.leave();
        // When the owner of the name goes away, the pick ends with an empty list, as if cancelled,
        // instead of waiting for a signal that can't come.
        QCOMPARE(vt::test::await(std::move(task)), QList<QUrl>());
    }

    // The picker as an engine builds it: the container's chooser over the session bus.
    void pickerThroughThePortal()
    {
        KitFixture kit;
        const QString dir = vt::test::freshDir(s("portal"));
        FakePortal fake;
        fake.uris = { QUrl::fromLocalFile(writeFile(dir + s("/a.png"))).toString(),
            QUrl::fromLocalFile(writeFile(dir + s("/b.gif"))).toString(),
            QUrl::fromLocalFile(writeFile(dir + s("/c.jpg"))).toString() };
        QVERIFY(fake.join());
        // The portal answers with three files, but the limit is two, so c.jpg is dropped and the
        // order of the others is kept.
        const auto picked = vt::test::await(kit.container->get<MediaPicker>().pickImages(2));
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked[0].path, dir + s("/a.png"));
        QCOMPARE(picked[1].fileName, s("b.gif"));
        QCOMPARE(picked[1].fileSize, 3);
        QCOMPARE(picked[1].kind, MediaKind::image);
    }

    // Without a portal the engine's chooser opens the toolkit's dialog over its window.
    void pickerFallsBackToTheToolkitDialog()
    {
        KitFixture kit;
        QVERIFY(kit.load("import QtQuick\nimport Vantorell.Ui\nItem { DialogLayer {} }", 420));
        const QString dir = vt::test::freshDir(s("quick"));
        const QString file = writeFile(dir + s("/notes.txt"));
        QSignalSpy opened(&kit.dialogs(), &Dialogs::popupOpened);

        auto task = kit.container->get<MediaPicker>().pickFiles();
        // The popup may open while pickFiles() is still running, and wait() only sees later
        // signals, so the count is looked at first.
        QVERIFY(opened.count() > 0 || opened.wait(10000));
        QObject* popup = opened.first().first().value<QObject*>();
        QObject* dialog = nullptr;
        for (QObject* child : popup->children()) {
            // The dialog is recognised among the popup's children by a property that the others
            // are taken not to have.
            if (child->property("fileMode").isValid()) {
                dialog = child;
            }
        }
        QVERIFY(dialog);
        QCOMPARE(popup->property("nameFilter").toString(), QString());
        // As a user would: into the folder, a click on the file, then Open.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir));
        QQuickItem* row = nullptr;
        // The folder is listed in the background, so the lookup is repeated until the row turns
        // up.
        QTRY_VERIFY((row = itemLabelled(*kit.window, s("notes.txt"))) != nullptr);
        kit.click(row);
        QQuickItem* openButton = itemLabelled(*kit.window, s("Open"));
        QVERIFY(openButton);
        kit.click(openButton);
        QTRY_VERIFY(task.isReady());
        const auto picked = vt::test::await(std::move(task));
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked[0].path, file);
        QCOMPARE(picked[0].kind, MediaKind::file);
    }

    void toolkitDialogCancelled()
    {
        KitFixture kit;
        QVERIFY(kit.load("import QtQuick\nimport Vantorell.Ui\nItem { DialogLayer {} }", 420));
        QSignalSpy opened(&kit.dialogs(), &Dialogs::popupOpened);
        // Built directly, without the picker, so that the filter text can be followed into the
        // popup unchanged.
        QuickFileChooser chooser(kit.dialogs());
        auto task = chooser.chooseFiles(s("Images (*.png)"));
        QVERIFY(opened.count() > 0 || opened.wait(10000));
        QObject* popup = opened.first().first().value<QObject*>();
        QCOMPARE(popup->property("nameFilter").toString(), s("Images (*.png)"));
        for (QObject* child : popup->children()) {
            if (child->property("fileMode").isValid()) {
                // Called by name because the dialog is only known as a QObject here.
                QMetaObject::invokeMethod(child, "reject");
            }
        }
        QCOMPARE(vt::test::await(std::move(task)), QList<QUrl>());
    }
};

// Has its own main() instead of the shared macro, because the bus must run and its address must be
// in the environment before the application object is made.
int main(int argc, char** argv)
{
    vt::test::guardChildren();
    // Declared before the application and the test object, so it is destroyed after both and the
    // daemon outlasts their connections.
    PrivateBus bus;
    if (!bus.start()) {
        qCritical("could not start a private dbus-daemon");
        return 1;
    }
    g_bus = &bus;
    // Before anything reads the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QGuiApplication app(argc, argv);
    vt::test::isolateStorage();
    TestFileChooser test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_chooser.moc"
