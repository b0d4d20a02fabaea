// The custom sticker page against the demo backend: uploads with the 2 MiB rule, move to
// front in selection order, deletion behind its confirmation, the panel's list refreshed.
// Also reached through the engine's route table.
#include "panels_fixture.h"
#include "test_main.h"

#include "composition/chat_panels_factory.h"
#include "core/media/media_picker.h"
#include "core/router/app_router.h"
#include "core/util/service_container.h"
#include "data/repo/emoji_repository.h"
#include "features/chat_panels/custom_sticker_list.h"
#include "features/chat_panels/emoji_manage_controller.h"

#include <QUrl>

using namespace vt;
using namespace vt::test;

namespace {

// Returns `files` exactly as a case filled it, ignoring the argument and applying no limit of its
// own. The nine-file cap and the size rule are therefore exercised in the code that asks for the
// files.
class PickedFilesChooser final : public FileChooser {
public:
    QList<QUrl> files;
    QCoro::Task<QList<QUrl>> chooseFiles(QString) override { co_return files; }
};

} // namespace

// One object runs all the cases, so its fields survive from case to case and init() has to reset
// them. The fixture is rebuilt for each case, and with it the demo backend, the request log the
// counts are read from, and the sticker list.
class TestEmojiManage : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatSyncFixture> f;
    // Owned by the container inside `f`; valid only from init() until cleanup() resets the
    // fixture.
    PickedFilesChooser* chooser = nullptr;
    ToastLog toasts;
    // Lives as long as the test object, so a name used again in a later case overwrites the
    // earlier file.
    QTemporaryDir files;
    QList<bool> answers; // what the confirmation answers, in turn
    int asked = 0;

    // Builds the controller by hand from the container's services so that the confirmation can be
    // scripted, then waits for the sticker list's first state change if it has no value yet. The
    // caller owns the page and can destroy it in the middle of a case.
    [[nodiscard]] std::unique_ptr<EmojiManageController> page()
    {
        ServiceContainer& s = *f->container;
        EmojiManageController::Confirm confirm = [this](QString) -> QCoro::Task<bool> {
            ++asked;
            // With no answers queued the reply is no, so a case has to queue a `true` before
            // anything is deleted.
            co_return answers.isEmpty() ? false : answers.takeFirst();
        };
        auto c = std::make_unique<EmojiManageController>(s.get<CustomStickerList>(),
            s.get<EmojiRepository>(), s.get<MediaPicker>(), s.get<NoticeBus>(), s.get<AppI18n>(),
            s.get<AppRouter>(), std::move(confirm));
        // The spy is in place before hasValue() is checked, so a change after the check is
        // counted.
        QSignalSpy loaded(c->stickers(), &CustomStickerList::stateChanged);
        if (!c->stickers()->hasValue()) {
            loaded.wait(10000);
        }
        return c;
    }
    // Writes `bytes` copies of one letter: only the name and the size count here, not a real
    // picture. A failed open ends the run through qFatal, as QVERIFY cannot return from a function
    // with a result.
    QUrl makeFile(const QString& name, qint64 bytes)
    {
        QFile file(files.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write %s", qPrintable(name));
        }
        file.write(QByteArray(bytes, 'p'));
        return QUrl::fromLocalFile(file.fileName());
    }
    [[nodiscard]] QString t(const char* key) const
    {
        return f->container->get<AppI18n>().t(QString::fromLatin1(key));
    }
    // Reads the container's list rather than a page's, so it also works after the page is
    // destroyed.
    [[nodiscard]] QStringList names() const
    {
        QStringList out;
        for (const text::CustomEmoji& e : f->container->get<CustomStickerList>().stickers()) {
            out << e.name;
        }
        return out;
    }
    // Three stickers on the server: a, b, c.
    void seed()
    {
        // Goes straight to the repository, past the controller and its toasts. Cases seed before
        // page(), so the list's first load already has the three stickers. These uploads stay in
        // the request log and count in later totals.
        EmojiRepository& repo = f->container->get<EmojiRepository>();
        for (const char* name : { "a.png", "b.png", "c.png" }) {
            vt::test::await(repo.upload(makeFile(QString::fromLatin1(name), 100).toLocalFile()));
        }
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        // The chooser is replaced before page() asks for the MediaPicker, so that picks end up in
        // `files`.
        chooser = &f->container->override<FileChooser, PickedFilesChooser>(
            std::make_unique<PickedFilesChooser>());
        f->container->get<AppI18n>().loadNow(QStringLiteral("en"));
        toasts = {};
        answers.clear();
        asked = 0;
        // Each case has a new notice bus, so following it again does not log a toast twice. The
        // log is emptied in place above, which keeps the address the handler writes to.
        toasts.follow(f->container->get<NoticeBus>(), this);
        f->startSignedIn();
    }
    void cleanup() { f.reset(); }

    // 2 097 153 bytes is refused with its name and the too-large text; exactly 2 MiB and the
    // small one are uploaded in order, and the list shows them.
    void uploadKeepsTheLimit()
    {
        // 2 MiB is 2 * 1024 * 1024 = 2 097 152 bytes, so big.png is one byte over. It stands
        // between the two accepted files to show that a refusal does not stop the ones after it.
        chooser->files = { makeFile(u"small.png"_qs, 1000), makeFile(u"big.png"_qs, 2'097'153),
            makeFile(u"exact.png"_qs, 2'097'152) };
        auto c = page();
        QVERIFY(c->stickers()->hasValue());
        QCOMPARE(c->title(),
            t("common.nameNote")
                .replace(u"{name}"_qs, t("message.emojiManage"))
                .replace(u"{note}"_qs, u"0"_qs));
        vt::test::await(c->uploadNow());
        // The whole log is compared: one uploading toast for the batch, not one per file, then the
        // refusal.
        QCOMPARE(toasts.texts,
            (QStringList { t("common.uploading"), u"big.png "_qs + t("message.emojiTooLarge") }));
        const QList<RecordedRequest> uploads
            = f->demo.loopback().requestsTo(QStringLiteral("/common/upload/uploadEmoji"));
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads.at(0).part(u"file"_qs).fileName, u"small.png"_qs);
        QCOMPARE(uploads.at(1).part(u"file"_qs).fileName, u"exact.png"_qs);
        QCOMPARE(names(), (QStringList { u"small.png"_qs, u"exact.png"_qs }));
        QCOMPARE(c->title(),
            t("common.nameNote")
                .replace(u"{name}"_qs, t("message.emojiManage"))
                .replace(u"{note}"_qs, u"2"_qs));
        QVERIFY(!c->busy());
    }

    // Uploads the user chose go on when the page closes during them, and the sticker list
    // still gets them.
    void uploadsOutliveThePage()
    {
        chooser->files = { makeFile(u"one.png"_qs, 100), makeFile(u"two.png"_qs, 100) };
        auto c = page();
        const QObject scope; // the hook ends with the test
        // Destroys the page as the first upload reaches the backend; at the second request `c` is
        // already null and the reset does nothing. `scope` is declared after `c` and so goes
        // first, which disconnects the hook before its captured reference dies.
        connect(&f->demo.loopback(), &LoopbackBackend::requestReceived, &scope,
            [&c](const RecordedRequest& r) {
                if (r.path == QLatin1String("/common/upload/uploadEmoji")) {
                    c.reset();
                }
            });
        // Started without awaiting, so the upload has to carry on by itself once the page is gone.
        c->upload();
        QTRY_COMPARE(names(), (QStringList { u"one.png"_qs, u"two.png"_qs }));
        QVERIFY(!c);
        QCOMPARE(
            f->demo.loopback().requestsTo(QStringLiteral("/common/upload/uploadEmoji")).size(), 2);
    }

    // Ten files chosen: the picker gives nine.
    void atMostNine()
    {
        for (int i = 0; i < 10; ++i) {
            chooser->files << makeFile(QStringLiteral("p%1.png").arg(i), 10);
        }
        auto c = page();
        vt::test::await(c->uploadNow());
        QCOMPARE(
            f->demo.loopback().requestsTo(QStringLiteral("/common/upload/uploadEmoji")).size(), 9);
    }

    // Move to front posts the ids in the order they were picked, refreshes the list the
    // panel shows and empties the selection; manage mode stays.
    void moveToFrontInSelectionOrder()
    {
        seed();
        auto c = page();
        QCOMPARE(names(), (QStringList { u"a.png"_qs, u"b.png"_qs, u"c.png"_qs }));
        const QList<text::CustomEmoji> list = c->stickers()->stickers();
        c->toggleSelected(list.at(2).id); // not in manage mode: ignored
        QVERIFY(c->selection().isEmpty());
        c->toggleManage();
        QVERIFY(c->manageMode());
        // Picks c, a and b, then b again, which takes it out; id 0 is ignored. The selection left
        // is c, a.
        c->toggleSelected(list.at(2).id);
        c->toggleSelected(list.at(0).id);
        c->toggleSelected(list.at(1).id);
        c->toggleSelected(list.at(1).id);
        c->toggleSelected(0);
        QCOMPARE(c->selection(), (QList<qint64> { list.at(2).id, list.at(0).id }));
        // Counted beforehand, as loading the page has already asked for the list; the move may add
        // exactly one more request.
        const qsizetype listed
            = f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/index")).size();
        vt::test::await(c->moveToFrontNow());
        const QJsonObject posted = f->demo.loopback()
                                       .requestsTo(QStringLiteral("/enterprise/emoji/move"))
                                       .constLast()
                                       .json();
        QVERIFY2(QJsonDocument(posted).toJson().contains(
                     QStringLiteral("%1").arg(list.at(2).id).toUtf8()),
            QJsonDocument(posted).toJson().constData());
        QCOMPARE(f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/index")).size(),
            listed + 1);
        // The picked stickers lead in picking order, c before a although a was listed first, and
        // the unpicked b follows.
        QCOMPARE(names(), (QStringList { u"c.png"_qs, u"a.png"_qs, u"b.png"_qs }));
        QVERIFY(c->selection().isEmpty());
        QVERIFY(c->manageMode());
        QVERIFY(!c->busy());

        // Leaving manage mode empties the selection.
        c->toggleSelected(list.at(1).id);
        c->toggleManage();
        QVERIFY(!c->manageMode());
        QVERIFY(c->selection().isEmpty());
    }

    // Deleting asks first: declined, nothing changes; confirmed, the stickers go.
    void deleteAsksFirst()
    {
        seed();
        auto c = page();
        const QList<text::CustomEmoji> list = c->stickers()->stickers();
        c->toggleManage();
        c->toggleSelected(list.at(1).id);
        // The first removal is declined and keeps b selected, so the second call acts on the same
        // sticker without selecting it again.
        answers = { false, true };
        vt::test::await(c->removeSelectedNow());
        QCOMPARE(asked, 1);
        QCOMPARE(f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/del")).size(), 0);
        QCOMPARE(c->selection(), QList<qint64> { list.at(1).id });
        QCOMPARE(names().size(), 3);

        vt::test::await(c->removeSelectedNow());
        QCOMPARE(asked, 2);
        QCOMPARE(f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/del")).size(), 1);
        QCOMPARE(names(), (QStringList { u"a.png"_qs, u"c.png"_qs }));
        QVERIFY(c->selection().isEmpty());
    }

    // While an upload runs, moves, deletes and further uploads do nothing.
    void busyBlocksTheRest()
    {
        seed();
        chooser->files = { makeFile(u"late.png"_qs, 100) };
        auto c = page();
        c->toggleManage();
        // With a sticker selected, the move and the delete would have something to act on, so only
        // the running upload can hold them back.
        c->toggleSelected(c->stickers()->stickers().at(0).id);
        QSignalSpy busy(c.get(), &EmojiManageController::busyChanged);
        c->upload();
        QTRY_VERIFY(c->busy());
        c->moveToFront();
        c->removeSelected();
        c->upload();
        QTRY_VERIFY(!c->busy());
        // No question was asked, so the delete stopped before its confirmation.
        QCOMPARE(asked, 0);
        QCOMPARE(f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/move")).size(), 0);
        // Three uploads from seed() plus late.png make 4; a second upload let through would make
        // it 5.
        QCOMPARE(
            f->demo.loopback().requestsTo(QStringLiteral("/common/upload/uploadEmoji")).size(), 4);
    }

    // The route gives the page its controller from the engine's services.
    void routeBuildsThePage()
    {
        AppRouter& router = f->container->get<AppRouter>();
        Q_UNUSED(router);
        auto* c = ChatPanelsFactory::emojiManage(*f->container, this);
        QVERIFY(c);
        // The very same list object, not an equal one: this is how changes on the page reach the
        // panel.
        QCOMPARE(c->stickers(), &f->container->get<CustomStickerList>());
        // Deleted before cleanup() frees the container whose list it points to; the test object
        // passed to the factory lives on past that.
        delete c;
    }
};

VT_TEST_MAIN(TestEmojiManage)
#include "test_emoji_manage.moc"
