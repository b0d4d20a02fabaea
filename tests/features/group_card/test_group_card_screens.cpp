// The group notice page and the add-members page in the app's own window (the engine as the
// app starts it, signed in against the demo backend), phone-wide. With VT_SCREENSHOT_DIR
// set, pictures are saved there in VT_SCREENSHOT_LANG (English by default).
#include "../../app/app_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/ws/ws_service.h"
#include "data/repo/conversation_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "waits.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// The picker step creates a group with kDave in it, which leaves kCarol among the friends still on
// offer.
const QString kCarol = QStringLiteral("10003");
const QString kDave = QStringLiteral("10004");

// The first visible item of that name under `item`.
QQuickItem* findNamed(QQuickItem* item, const QString& name)
{
    // A hidden item ends the search of its whole subtree, so a null result means "not on screen",
    // not "never created". The check that the read-only page has no save button relies on this.
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

class TestGroupCardScreens : public QObject {
    Q_OBJECT
private:
    // Declared before m_app, which is built on a reference to it, so that the backend also
    // outlives the app if the members are destroyed without cleanup().
    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<AppFixture> m_app;

    // Searches the window afresh on each call and does not wait, so items that appear late are
    // polled for with QTRY_VERIFY.
    [[nodiscard]] QQuickItem* find(const QString& name) const
    {
        return findNamed(m_app->window->contentItem(), name);
    }

    void screenshot(const QString& name)
    {
        // With the variable unset nothing is grabbed. With it set, "group_notice_en_420" is saved
        // as group_notice_en_420.png in that directory.
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            settledGrab(*m_app->window).save(dir + QLatin1Char('/') + name + u".png"_qs);
        }
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->loadDefaultSeed());
        QVERIFY(m_demo->start());
        m_app = std::make_unique<AppFixture>(*m_demo);
    }
    void cleanup()
    {
        // The app goes first because it was built on the backend.
        m_app.reset();
        m_demo.reset();
    }

    void pages_data()
    {
        QTest::addColumn<int>("width");
        // The wide frame's pane is shown by test_features_group_card's harness.
        QTest::newRow("narrow") << 420;
    }
    void pages()
    {
        QFETCH(int, width);
        const QString lang = qEnvironmentVariable("VT_SCREENSHOT_LANG", u"en"_qs);
        const QString tag = lang + u"_"_qs + QString::number(width);
        m_app->storeSession(QStringLiteral("alice"));
        m_app->start(QSize(width, 800));
        m_app->get<AppI18n>().loadNow(lang);
        // The pages are opened only once the socket has its client id and group-1 is in the local
        // store.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->get<WsService>().clientId().has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(m_app->get<ConversationRepository>().find(u"group-1"_qs)), 10000);
        AppRouter& router = m_app->get<AppRouter>();

        router.push(u"/message/group/notice?id=group-1&auth=1"_qs);
        QTRY_VERIFY(find(u"group-notice-input"_qs));
        // The field can appear before its text does, so the text is waited for separately. The
        // wait above ensures there is an item to read from.
        QTRY_VERIFY(!find(u"group-notice-input"_qs)->property("text").toString().isEmpty());
        QVERIFY(find(u"group-notice-save"_qs));
        QVERIFY(!find(u"group-notice-input"_qs)->property("readOnly").toBool());
        screenshot(u"group_notice_"_qs + tag);
        router.pop();

        router.push(u"/message/group/notice?id=group-1&auth=0"_qs);
        // Waiting for readOnly as well as the name keeps the editable page just popped from
        // passing for this one, and the && guards against a null item.
        QTRY_VERIFY(find(u"group-notice-input"_qs)
            && find(u"group-notice-input"_qs)->property("readOnly").toBool());
        QVERIFY(!find(u"group-notice-save"_qs));
        router.pop();

        // group-1 already holds all of alice's friends, so its picker would be empty; a new group
        // with only kDave added leaves a row to tick.
        const QString group
            = vt::test::await(m_app->get<GroupAdminRepository>().createGroup({ kDave }));
        router.push(u"/message/group/addUser?group_id="_qs + group);
        QTRY_VERIFY_WITH_TIMEOUT(find(u"pickerRow_"_qs + kCarol), 10000);
        QQuickItem* row = find(u"pickerRow_"_qs + kCarol);
        // Ticked through the page's controller; test_features_group_card taps the row itself.
        QObject* controller = nullptr;
        // Climbs from the row to the nearest ancestor whose "controller" property holds an object.
        // Items without that property give null and the climb goes on.
        for (QQuickItem* item = row; item && !controller; item = item->parentItem()) {
            controller = item->property("controller").value<QObject*>();
        }
        QVERIFY(controller);
        // Called by name, so this file needs no controller header; invokeMethod returns false if
        // no matching toggle(QString) can be invoked.
        QVERIFY(QMetaObject::invokeMethod(controller, "toggle", Q_ARG(QString, kCarol)));
        QTRY_VERIFY(find(u"pickerCount"_qs));
        screenshot(u"group_picker_"_qs + tag);
    }
};

VT_TEST_MAIN(TestGroupCardScreens)
#include "test_group_card_screens.moc"
