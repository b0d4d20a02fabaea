// The more panel and the contact card picker: which tiles a chat gets, files picked in the
// real picker (over a scripted file chooser) sent one after another through the real
// MessageSender, and a friend's card picked from the live friend list and sent.
#include "panels_fixture.h"
#include "test_main.h"

#include "composition/chat_panels_factory.h"
#include "core/media/media_picker.h"
#include "core/ui/desktop_flags.h"
#include "domain/contacts/contact_lists.h"
#include "features/chat_panels/contact_card_picker_controller.h"
#include "features/chat_panels/more_panel_controller.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QUrl>

using namespace vt;
using namespace vt::test;

namespace {

// Answers the open-file dialog with the files it was given, or fails as a refused access.
class ScriptedChooser final : public FileChooser {
public:
    QList<QUrl> files;
    bool fail = false;
    int asked = 0;
    QCoro::Task<QList<QUrl>> chooseFiles(QString) override
    {
        ++asked;
        if (fail) {
            throw std::runtime_error("access to the files was refused");
        }
        co_return files;
    }
};

} // namespace

class TestMorePanel : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatSyncFixture> f;
    std::unique_ptr<SendingTarget> target;
    ScriptedChooser* chooser = nullptr;
    ToastLog toasts;
    QTemporaryDir files;

    [[nodiscard]] std::unique_ptr<MorePanelController> panel(bool isGroup = false)
    {
        auto c = std::unique_ptr<MorePanelController>(
            ChatPanelsFactory::morePanel(*f->container, target.get(), isGroup, nullptr));
        new QAbstractItemModelTester(c->entries(), c.get());
        return c;
    }
    [[nodiscard]] QString t(const char* key) const
    {
        return f->container->get<AppI18n>().t(QString::fromLatin1(key));
    }
    QUrl makeFile(const QString& name, int bytes)
    {
        QFile file(files.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write %s", qPrintable(name));
        }
        file.write(QByteArray(bytes, 'v'));
        return QUrl::fromLocalFile(file.fileName());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        chooser = &f->container->override<FileChooser, ScriptedChooser>(
            std::make_unique<ScriptedChooser>());
        f->container->get<AppI18n>().loadNow(QStringLiteral("en"));
        toasts = {};
        toasts.follow(f->container->get<NoticeBus>(), this);
        f->startSignedIn();
        QVERIFY(f->conversation(bob));
        target = std::make_unique<SendingTarget>(*f, bob);
    }
    void cleanup()
    {
        target.reset();
        f.reset();
    }

    // The tiles by window mode, chat kind and the calls the page allows.
    void entries_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("isGroup");
        QTest::addColumn<bool>("call");
        QTest::addColumn<bool>("groupCall");
        QTest::addColumn<QStringList>("keys");
        const QStringList tail { u"video"_qs, u"file"_qs, u"card"_qs };
        QTest::newRow("desktop one-to-one, calls")
            << true << false << true << true
            << QStringList { u"album"_qs, u"videoCall"_qs, u"voiceCall"_qs } + tail;
        QTest::newRow("desktop one-to-one, no calls")
            << true << false << false << false << QStringList { u"album"_qs } + tail;
        QTest::newRow("desktop group")
            << true << true << true << true << QStringList { u"album"_qs, u"groupCall"_qs } + tail;
        QTest::newRow("desktop group, no group call")
            << true << true << true << false << QStringList { u"album"_qs } + tail;
        QTest::newRow("phone one-to-one")
            << false << false << true << false
            << QStringList { u"album"_qs, u"capture"_qs, u"videoCall"_qs, u"voiceCall"_qs } + tail;
    }
    void entries()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, isGroup);
        QFETCH(bool, call);
        QFETCH(bool, groupCall);
        QFETCH(QStringList, keys);
        f->container->get<DesktopFlags>().setFeatures(desktop);
        target->call = call;
        target->groupCall = groupCall;
        auto c = panel(isGroup);
        QCOMPARE(c->entries()->keys(), keys);
        QCOMPARE(c->entries()->data(c->entries()->index(0), MoreEntryModel::LabelRole).toString(),
            t("common.album"));
    }

    // Seven files chosen: the first five are sent, each after the previous one has finished,
    // in the dialog's order; the panel closes before the first. A picture named in capitals
    // goes as an image, an mkv as a video, the rest as files.
    void sevenFilesSendFive()
    {
        const QStringList names { u"a.JPG"_qs, u"b.mkv"_qs, u"c.txt"_qs, u"d.pdf"_qs, u"e.zip"_qs,
            u"f.txt"_qs, u"g.txt"_qs };
        for (const QString& name : names) {
            chooser->files << makeFile(name, 300);
        }
        auto c = panel();
        const qsizetype before = uploadedMessages(*f).size();
        vt::test::await(c->activateNow(u"file"_qs));
        QCOMPARE(target->panelClosed, 1);
        QCOMPARE(target->finished, names.mid(0, 5));
        QCOMPARE(target->maxInFlight, 1);
        const QList<QJsonObject> sent = uploadedMessages(*f).mid(before);
        QCOMPARE(sent.size(), 5);
        QStringList types;
        QStringList sentNames;
        for (const QJsonObject& m : sent) {
            types << m.value(u"type").toString();
            sentNames << m.value(u"_fileName").toString();
        }
        QCOMPARE(sentNames, names.mid(0, 5));
        QCOMPARE(
            types, (QStringList { u"image"_qs, u"video"_qs, u"file"_qs, u"file"_qs, u"file"_qs }));
    }

    // A failing picker: the log line, the access toast with its action, nothing sent and the
    // panel left open; cancelled: nothing at all; muted: the toast and no dialog.
    void pickerOutcomes()
    {
        auto c = panel();
        chooser->fail = true;
        vt::test::await(c->activateNow(u"album"_qs));
        QTRY_COMPARE(toasts.texts, QStringList { t("common.allowFileAuthfangemn") });
        QCOMPARE(toasts.actions, QStringList { t("common.gotoAuth") });
        QCOMPARE(target->panelClosed, 0);

        chooser->fail = false;
        vt::test::await(c->activateNow(u"video"_qs));
        QCOMPARE(target->panelClosed, 0);
        QVERIFY(target->started.isEmpty());

        target->speak = false;
        const int asked = chooser->asked;
        vt::test::await(c->activateNow(u"file"_qs));
        vt::test::await(c->activateNow(u"card"_qs));
        QVERIFY(!c->picker());
        QCOMPARE(chooser->asked, asked);
        QTRY_COMPARE(toasts.texts.size(), 3);
        QCOMPARE(toasts.texts.mid(1),
            (QStringList { t("group.noSpeakNoSend"), t("group.noSpeakNoSend") }));

        // Calls ignore the muted state and close the panel first.
        target->call = true;
        auto withCalls = panel();
        vt::test::await(withCalls->activateNow(u"videoCall"_qs));
        vt::test::await(withCalls->activateNow(u"voiceCall"_qs));
        QCOMPARE(target->calls, (QList<int> { 1, 0 }));
        QCOMPARE(target->panelClosed, 2);
    }

    // The picker filters the live friend list by name, pinyin or account in any case; words
    // of spaces show everyone; the pick survives a search that hides it and is what
    // complete sends. Without a pick complete shows the toast and stays.
    void contactCardPicker_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("spaces") << u"   "_qs << QStringList { bob, carol };
        QTest::newRow("pinyin in capitals") << u"LIKA"_qs << QStringList { carol };
        QTest::newRow("account") << u" bob"_qs << QStringList { bob };
        QTest::newRow("real name") << u"王"_qs << QStringList { bob };
        QTest::newRow("nobody") << u"zzz"_qs << QStringList {};
    }
    void contactCardPicker()
    {
        QFETCH(QString, words);
        QFETCH(QStringList, ids);
        auto c = panel();
        vt::test::await(c->activateNow(u"card"_qs));
        ContactCardPickerController* picker = c->picker();
        QVERIFY(picker);
        new QAbstractItemModelTester(picker->rows(), picker);
        QTRY_VERIFY(picker->loaded());
        QTRY_COMPARE(picker->rows()->count(), 2);

        picker->complete();
        QTRY_COMPARE(toasts.texts, QStringList { t("chat.chooseOne") });
        QCOMPARE(c->picker(), picker);

        const auto shownIds = [picker] {
            QStringList shown;
            for (const Contact& contact : picker->rows()->contacts()) {
                shown << contact.id();
            }
            return shown;
        };
        picker->select(int(shownIds().indexOf(carol)));
        QCOMPARE(picker->selectedId(), carol);
        picker->setSearch(words);
        QStringList shown = shownIds();
        shown.sort();
        QCOMPARE(shown, ids);
        QCOMPARE(picker->selectedId(), carol);

        const qsizetype before
            = f->demo.loopback().requestsTo(QStringLiteral("/enterprise/im/sendMessage")).size();
        picker->complete();
        QTRY_VERIFY(!c->picker());
        QTRY_COMPARE(target->results.size(), 1);
        QVERIFY(target->results.constFirst().ok);
        const QList<RecordedRequest> sends
            = f->demo.loopback().requestsTo(QStringLiteral("/enterprise/im/sendMessage"));
        QCOMPARE(sends.size(), before + 1);
        QCOMPARE(
            sends.constLast().json().value(u"extends").toObject().value(u"id").toString(), carol);
        // The panel stays open.
        QCOMPARE(target->panelClosed, 0);
    }

    // Cancelling (or dismissing) the sheet sends nothing.
    void contactCardCancelled()
    {
        auto c = panel();
        vt::test::await(c->activateNow(u"card"_qs));
        QVERIFY(c->picker());
        QTRY_COMPARE(c->picker()->rows()->count(), 2);
        c->picker()->select(0);
        c->picker()->cancel();
        QVERIFY(!c->picker());
        negativeCheckPause(200); // nothing is sent after a cancel
        QVERIFY(target->results.isEmpty());
    }
};

VT_TEST_MAIN(TestMorePanel)
#include "test_more_panel.moc"
