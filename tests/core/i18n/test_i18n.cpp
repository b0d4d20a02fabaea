/*
 * Tests the choice of the interface language and the tables of texts behind it. A container is
 * filled with the real services, but with a preferences file in a temporary folder and a fixed
 * list of system languages, so that the starting choice depends on the test alone. The tests then
 * switch languages through LocaleController and check that the choice, the table in AppI18n and
 * the stored preference agree. Others drive AppI18n alone on small tables written for the purpose,
 * and one compares the shipped tables with each other.
 */
#include "await.h"
#include "composition/services/services.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/i18n/system_locales.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "prefs.h"
#include "test_env.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vt;

namespace {

// The order counts: labelsAndPicker() expects the picker to list the languages just so. A language
// added here also needs a shipped table, because shippedTablesAgree() reads one for each entry.
const QStringList kCodes { QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
    QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("es"), QStringLiteral("fr"),
    QStringLiteral("de") };

// The system's languages as a test sets them; a list of "!" stands for a platform that
// cannot say.
class FixedLocales : public SystemLocales {
public:
    explicit FixedLocales(QStringList names)
        : m_names(std::move(names))
    {
    }
    QStringList preferred() const override
    {
        if (m_names == QStringList { QStringLiteral("!") }) {
            throw std::runtime_error("no locale service");
        }
        return m_names;
    }
    // Open to the tests and not const, so that systemChanges() can swap the list after the
    // container has taken the object over.
    QStringList m_names;
};

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // By default a failed QVERIFY returns from this helper only: the test is marked as failed, but
    // its caller still runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Collects the names in braces as a set, so order and repeats don't count: "{n} and {n}" gives
// just n. Only ASCII letters and underscores make a name, so "{a1}" is not found.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z_]+)\\}"));
    QSet<QString> out;
    for (const auto& m : re.globalMatch(text)) {
        out.insert(m.captured(1));
    }
    return out;
}

} // namespace

class TestI18n : public QObject {
    Q_OBJECT

    // Own temporary folders: the shared test-mode folders may be emptied by other programs.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept so that a test can open the same file a second time and see what was really written.
    QString m_ini;
    // Owned here. The container gets a bare pointer to it, so the store has to outlive every
    // container made in a test.
    std::unique_ptr<CredentialStore> m_prefs;

    // Returns an empty folder of that name, dropping whatever an earlier call left in it.
    QString freshDir(const QString& name)
    {
        const QString path = m_dir->filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    CredentialStore& openStore()
    {
        // The old store is let go first, so that two stores never have the same file open through
        // this member.
        m_prefs.reset();
        m_prefs = vt::test::openPrefs(m_ini);
        return *m_prefs;
    }

    // A container whose system languages are `system`, with the table of the starting
    // choice loaded as the start-up does.
    std::unique_ptr<ServiceContainer> makeContainer(const QStringList& system)
    {
        auto c = std::make_unique<ServiceContainer>();
        vt::registerServices(*c);
        // The store and the fixed languages have to be in place before the controller is asked
        // for, since its starting choice is drawn from both. The store stays with m_prefs, while
        // the FixedLocales object is handed over.
        c->provide<CredentialStore>(m_prefs.get());
        c->override<SystemLocales>(std::make_unique<FixedLocales>(system));
        auto& controller = c->get<LocaleController>();
        // loadNow() needs no awaiting, so the texts can be read as soon as the container is
        // returned.
        c->get<AppI18n>().loadNow(controller.code());
        return c;
    }

private Q_SLOTS:
    // QTest runs this before each test function and again before each data row, so no row sees a
    // preference saved by another.
    void init()
    {
        vt::test::isolateStorage();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_ini = m_dir->filePath(QStringLiteral("prefs.ini"));
        openStore();
    }

    // The store goes before the next init() replaces the temporary folder, which deletes the file
    // beneath it.
    void cleanup() { m_prefs.reset(); }

    void codeOfLocaleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain Chinese") << "zh"
                                       << "zh-Hans";
        QTest::newRow("mainland") << "zh-CN"
                                  << "zh-Hans";
        // With no script in the name, the country picks between the two Chinese tables.
        QTest::newRow("Hong Kong, no script") << "zh-HK"
                                              << "zh-Hant";
        QTest::newRow("Taiwan") << "zh-TW"
                                << "zh-Hant";
        // Two things differ in this form: the underscore as separator and the character set after
        // the dot.
        QTest::newRow("Macau, POSIX form") << "zh_MO.UTF-8"
                                           << "zh-Hant";
        QTest::newRow("script Hant") << "zh-Hant"
                                     << "zh-Hant";
        QTest::newRow("script Hans in Taiwan: the country decides") << "zh-Hans-TW"
                                                                    << "zh-Hant";
        // SG alone gives zh-Hans, as the next row shows, so here it is the script that decides, in
        // whatever case it is written.
        QTest::newRow("script in another case") << "ZH-hant-SG"
                                                << "zh-Hant";
        QTest::newRow("Singapore") << "zh-SG"
                                   << "zh-Hans";
        QTest::newRow("English") << "en-GB"
                                 << "en";
        QTest::newRow("French POSIX") << "fr_CA"
                                      << "fr";
        QTest::newRow("German upper case") << "DE-de"
                                           << "de";
        QTest::newRow("Japanese") << "ja"
                                  << "ja";
        // A region written in digits is passed over like one in letters.
        QTest::newRow("Spanish") << "es-419"
                                 << "es";
        // An empty code stands for no result: the test reads the optional through
        // value_or(QString()).
        QTest::newRow("Korean") << "ko-KR"
                                << "";
        QTest::newRow("Portuguese") << "pt"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void codeOfLocaleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(LocaleController::codeOf(name).value_or(QString()), code);
    }

    void systemCodeWalksThePreferredList_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("code");
        // ko-KR maps to none of the tables, so the walk goes on to the second entry instead of
        // falling back at once.
        QTest::newRow("Korean then French") << QStringList { "ko-KR", "fr-FR" } << "fr";
        QTest::newRow("only Korean") << QStringList { "ko" } << "en";
        QTest::newRow("nothing") << QStringList {} << "en";
        QTest::newRow("Hong Kong first") << QStringList { "zh-HK", "en-US" } << "zh-Hant";
        // Both entries have a table, so this row shows that the order of the list decides.
        QTest::newRow("first match wins") << QStringList { "de-DE", "ja-JP" } << "de";
    }
    void systemCodeWalksThePreferredList()
    {
        QFETCH(QStringList, system);
        QFETCH(QString, code);
        QCOMPARE(LocaleController::systemLocaleCode(FixedLocales(system)), code);
    }

    void unreadableSystemLocalesFallBackToEnglish()
    {
        // Has to come before the call. It keeps the expected warning out of the log and also fails
        // the test if the warning doesn't arrive, so the text is checked too, with the exception's
        // own message in the brackets.
        QTest::ignoreMessage(
            QtWarningMsg, "[i18n] 读系统语言失败（no locale service），先按英语加载");
        QCOMPARE(LocaleController::systemLocaleCode(FixedLocales({ QStringLiteral("!") })),
            QStringLiteral("en"));
    }

    void initialChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("follows");
        QTest::newRow("stored choice wins") << "ja" << QStringList { "fr" } << "ja" << false;
        // The language is the same either way, but a stored code counts as an explicit choice, so
        // the flag has to be false.
        QTest::newRow("stored equals system") << "fr" << QStringList { "fr" } << "fr" << false;
        QTest::newRow("nothing stored") << "" << QStringList { "ko", "fr" } << "fr" << true;
        QTest::newRow("nothing stored, nothing maps") << "" << QStringList { "ko" } << "en" << true;
        // There is no table for ko, so the stored value is passed over and zh-TW decides. The
        // choice then counts as following the system, although something is stored.
        QTest::newRow("stored code not ours reads as absent")
            << "ko" << QStringList { "zh-TW" } << "zh-Hant" << true;
    }
    void initialChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, system);
        QFETCH(QString, code);
        QFETCH(bool, follows);
        if (!stored.isEmpty()) {
            // Saved before the container is built, because makeContainer() already settles the
            // starting choice.
            QVERIFY(vt::test::await(m_prefs->saveLanguage(stored)));
        }
        auto c = makeContainer(system);
        const LocaleChoice expected { code, follows };
        QCOMPARE(c->get<LocaleController>().choice(), expected);
        QCOMPARE(c->get<AppI18n>().code(), code);
    }

    void choiceText()
    {
        QCOMPARE((LocaleChoice { QStringLiteral("ja"), true }).toString(),
            QStringLiteral("LocaleChoice(ja, followsSystem: true)"));
        QVERIFY((LocaleChoice { QStringLiteral("ja"), true })
            != (LocaleChoice { QStringLiteral("ja"), false }));
    }

    void choosingTheSystemsLanguageStopsFollowing()
    {
        auto c = makeContainer({ QStringLiteral("fr") });
        auto& controller = c->get<LocaleController>();
        auto& i18n = c->get<AppI18n>();
        // The language is fr before and after, so the code can't show that anything happened; the
        // revision and the follow flag can.
        const int revision = i18n.revision();
        QVERIFY(controller.followsSystem());

        vt::test::await(controller.setLocale(QStringLiteral("fr")));
        QCOMPARE(controller.choice(), (LocaleChoice { QStringLiteral("fr"), false }));
        QCOMPARE(m_prefs->language(), std::optional(QStringLiteral("fr")));
        QVERIFY(i18n.revision() > revision);

        // The same explicit choice again does nothing.
        const int after = i18n.revision();
        vt::test::await(controller.setLocale(QStringLiteral("fr")));
        QCOMPARE(i18n.revision(), after);
    }

    void tableIsCurrentBeforeTheChoiceChanges()
    {
        auto c = makeContainer({ QStringLiteral("en") });
        auto& controller = c->get<LocaleController>();
        auto& i18n = c->get<AppI18n>();
        QString seen;
        // The text is looked up inside the handler on purpose. A listener that redraws on this
        // signal must already get the new table, or it would show the old language until the next
        // change.
        connect(&controller, &LocaleController::choiceChanged, this,
            [&] { seen = i18n.t(QStringLiteral("common.ok")); });
        vt::test::await(controller.setLocale(QStringLiteral("zh-Hans")));
        QCOMPARE(seen, QStringLiteral("确定"));
        QCOMPARE(i18n.code(), QStringLiteral("zh-Hans"));
    }

    void followingTheSystemAgainRemovesThePreference()
    {
        QVERIFY(vt::test::await(m_prefs->saveLanguage(QStringLiteral("de"))));
        auto c = makeContainer({ QStringLiteral("ja-JP") });
        auto& controller = c->get<LocaleController>();
        QCOMPARE(controller.choice(), (LocaleChoice { QStringLiteral("de"), false }));

        // "system" is a word of its own to setLocale(), not a language code: the stored preference
        // is erased and the code comes from the system's list, here ja-JP to ja.
        vt::test::await(controller.setLocale(QStringLiteral("system")));
        QCOMPARE(controller.choice(), (LocaleChoice { QStringLiteral("ja"), true }));
        QCOMPARE(c->get<AppI18n>().code(), QStringLiteral("ja"));
        QCOMPARE(m_prefs->language(), std::nullopt);
        // The removal is persisted: a new run follows the system too.
        QCOMPARE(vt::test::openPrefs(m_ini)->language(), std::nullopt);
    }

    void systemChanges_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("following the system: follows") << ""
                                                       << "fr";
        QTest::newRow("explicit choice: stays") << "de"
                                                << "de";
    }
    void systemChanges()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        if (!stored.isEmpty()) {
            QVERIFY(vt::test::await(m_prefs->saveLanguage(stored)));
        }
        auto c = makeContainer({ QStringLiteral("en-US") });
        auto& controller = c->get<LocaleController>();
        // The cast holds because makeContainer() put a FixedLocales there. Swapping the list sends
        // no signal, so syncWithSystem() has to be called for the controller to look again.
        static_cast<FixedLocales&>(c->get<SystemLocales>()).m_names = { QStringLiteral("fr-FR") };
        vt::test::await(controller.syncWithSystem());
        QCOMPARE(controller.code(), expected);
        QCOMPARE(c->get<AppI18n>().code(), expected);
        // An empty stored value in the table means that nothing was saved, which is the same as
        // following.
        QCOMPARE(controller.followsSystem(), stored.isEmpty());
        // The preference is never touched by a system change.
        QCOMPARE(m_prefs->language().value_or(QString()), stored);
    }

    void failedLoadChangesNothing()
    {
        auto c = makeContainer({ QStringLiteral("en") });
        auto& controller = c->get<LocaleController>();
        // A copy, so that it still holds the earlier state after the failed call.
        const LocaleChoice before = controller.choice();
        // The name is none of the language codes, so the load throws, and await() has to pass the
        // exception on to here. Choice, table and preference are then checked one by one, since a
        // switch that stopped halfway could leave them apart.
        QVERIFY_THROWS_EXCEPTION(
            I18nLoadError, vt::test::await(controller.setLocale(QStringLiteral("../images/logo"))));
        QCOMPARE(controller.choice(), before);
        QCOMPARE(c->get<AppI18n>().code(), QStringLiteral("en"));
        QCOMPARE(m_prefs->language(), std::nullopt);
    }

    void labelsAndPicker()
    {
        QVERIFY(vt::test::await(m_prefs->saveLanguage(QStringLiteral("ja"))));
        auto c = makeContainer({ QStringLiteral("en") });
        auto& controller = c->get<LocaleController>();
        auto& i18n = c->get<AppI18n>();
        QCOMPARE(controller.labelOf(i18n), QStringLiteral("日本語"));
        // A code without a label answers itself, so there is always something to show.
        QCOMPARE(LocaleController::languageLabelOf(QStringLiteral("xx")), QStringLiteral("xx"));

        const QList<LocaleOption> items = LocaleController::pickerItems(i18n);
        // One row for following the system plus the seven entries of kCodes.
        QCOMPARE(items.size(), 8);
        QCOMPARE(items.first(),
            (LocaleOption { QStringLiteral("system"), i18n.t("common.followSystem") }));
        QStringList codes;
        for (qsizetype i = 1; i < items.size(); ++i) {
            codes << items.at(i).code;
        }
        QCOMPARE(codes, kCodes);

        // The system list holds en, so the table changes from Japanese to English along with the
        // choice, and the label is read from the new table.
        vt::test::await(controller.setSystem());
        QCOMPARE(controller.labelOf(i18n), QStringLiteral("Follow system"));
    }

    void uiLocales()
    {
        // The script has to be set as well: the language alone is Chinese for both tables and
        // wouldn't tell them apart.
        const QLocale hans = LocaleController::uiLocaleOf(QStringLiteral("zh-Hans"));
        QCOMPARE(hans.language(), QLocale::Chinese);
        QCOMPARE(hans.script(), QLocale::SimplifiedHanScript);
        const QLocale hant = LocaleController::uiLocaleOf(QStringLiteral("zh-Hant"));
        QCOMPARE(hant.script(), QLocale::TraditionalHanScript);
        QCOMPARE(LocaleController::uiLocaleOf(QStringLiteral("fr")).language(), QLocale::French);
    }

    void lookUp_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("text");
        // Without parameters the placeholder stays in the text as it is.
        QTest::newRow("plain") << "greet" << QVariantMap {} << "Hello {name}";
        QTest::newRow("one parameter")
            << "greet" << QVariantMap { { "name", "Ana" } } << "Hello Ana";
        QTest::newRow("twice") << "twice" << QVariantMap { { "n", 3 } } << "3 and 3";
        // The text is gone through once: a becomes "{b}", and that inserted piece is not looked at
        // again even though b has a value. Replacing one name after the other would give "x-x".
        QTest::newRow("value holding a placeholder stays as it is")
            << "pair" << QVariantMap { { "a", "{b}" }, { "b", "x" } } << "{b}-x";
        QTest::newRow("value holding its own placeholder")
            << "greet" << QVariantMap { { "name", "{name}" } } << "Hello {name}";
        QTest::newRow("unknown placeholder kept")
            << "pair" << QVariantMap { { "b", "x" } } << "{a}-x";
        // Only a name directly between braces is a placeholder. In "{ {{a}} }" the inner {a}
        // becomes 1 and the other braces stay.
        QTest::newRow("stray braces") << "braces" << QVariantMap { { "a", "1" } } << "{ {1} }";
        QTest::newRow("missing key answers the key") << "no.such" << QVariantMap {} << "no.such";
        // With no entry found, the key itself serves as the text, and so it goes through the same
        // replacement.
        QTest::newRow("parameters apply to a missing key too")
            << "{x} missing" << QVariantMap { { "x", 7 } } << "7 missing";
        QTest::newRow("number and boolean values") << "nums" << QVariantMap {} << "5 true";
    }
    void lookUp()
    {
        QFETCH(QString, key);
        QFETCH(QVariantMap, params);
        QFETCH(QString, text);
        const QString root = freshDir(QStringLiteral("tables"));
        writeFile(root + "/en.json",
            R"({"greet": "Hello {name}", "twice": "{n} and {n}", "pair": "{a}-{b}",
                "braces": "{ {{a}} }", "nums": 5, "nested": {"x": "y"}})");
        AppI18n i18n(root);
        i18n.loadNow(QStringLiteral("en"));
        // A number in the table reads as its text, and an object inside the table is reached by
        // joining the names with a dot: "nested" holding "x" answers to nested.x.
        if (key == u"nums") {
            QCOMPARE(
                i18n.t(key) + u' ' + i18n.t(QStringLiteral("nested.x")), QStringLiteral("5 y"));
            return;
        }
        QCOMPARE(i18n.t(key, params), text);
    }

    void badTablesFailAndKeepTheCurrentOne_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << "fr" << QByteArray("{oops");
        QTest::newRow("a list") << "fr" << QByteArray("[1, 2]");
        // Empty content tells the test below to write no file at all.
        QTest::newRow("missing file") << "de" << QByteArray();
        // The file exists and is a valid empty table, so it is the code itself that is refused.
        QTest::newRow("not one of ours") << "ko" << QByteArray("{}");
    }
    void badTablesFailAndKeepTheCurrentOne()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, content);
        const QString root = freshDir(QStringLiteral("tables"));
        // Here the dotted name is one flat key, while lookUp() reaches such a name through a
        // nested object; t() takes both.
        writeFile(root + "/en.json", R"({"common.ok": "OK"})");
        if (!content.isEmpty()) {
            writeFile(root + '/' + code + ".json", content);
        }
        AppI18n i18n(root);
        i18n.loadNow(QStringLiteral("en"));
        // Set up after loadNow(), so that the load of the English table can't be counted as a
        // change.
        QSignalSpy changed(&i18n, &AppI18n::changed);
        QVERIFY_THROWS_EXCEPTION(I18nLoadError, vt::test::await(i18n.load(code)));
        QCOMPARE(i18n.code(), QStringLiteral("en"));
        QCOMPARE(i18n.t(QStringLiteral("common.ok")), QStringLiteral("OK"));
        QCOMPARE(changed.count(), 0);
    }

    void notLoadedYet()
    {
        AppI18n i18n;
        QVERIFY(!i18n.isLoaded());
        // Before a load, t() falls back to the key, while ensureLoaded() is the strict way and
        // throws.
        QCOMPARE(i18n.t(QStringLiteral("common.ok")), QStringLiteral("common.ok"));
        // Caught by hand because the message is compared as well as the type.
        try {
            i18n.ensureLoaded();
            QFAIL("no state error");
        } catch (const std::logic_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                QStringLiteral("AppI18n 尚未初始化：请在 main() 中先 await AppI18n.load(...)"));
        }
    }

    // The seven shipped tables: the same keys, the same placeholders per key, no empty text,
    // keys kept in sorted order in the files.
    void shippedTablesAgree()
    {
        QHash<QString, QHash<QString, QString>> tables;
        for (const QString& code : kCodes) {
            const QString path = QStringLiteral(":/assets/i18n/%1.json").arg(code);
            tables.insert(code, AppI18n::readTable(path));

            // The parsed table is a hash and has lost the order of its keys, so the file is read a
            // second time as plain text.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // Relies on one key to a line: the pattern is tied to the start of a line, so a second
            // key on the same line would go unseen.
            static const QRegularExpression keyLine(
                QStringLiteral("^\\s*\"([^\"]+)\"\\s*:"), QRegularExpression::MultilineOption);
            QStringList order;
            for (const auto& m : keyLine.globalMatch(text)) {
                order << m.captured(1);
            }
            QStringList sorted = order;
            // This sorts by character code, not by the rules of a language, so capitals come
            // first: "a.Z" stands before "a.b".
            sorted.sort();
            QVERIFY2(order == sorted, qPrintable(code + QStringLiteral(" is not sorted by key")));
        }
        const auto& reference = tables.value(QStringLiteral("zh-Hans"));
        // Without this, seven empty tables would agree with each other and the test would pass on
        // nothing.
        QVERIFY(reference.size() >= 100);
        const QSet<QString> keys(reference.keyBegin(), reference.keyEnd());
        for (const QString& code : kCodes) {
            const auto& table = tables.value(code);
            const QSet<QString> own(table.keyBegin(), table.keyEnd());
            // The message joins the keys this table has too many with those it lacks, so one run
            // names all the differences.
            QVERIFY2(own == keys,
                qPrintable(code + QStringLiteral(": differs in ")
                    + ((own - keys) + (keys - own)).values().join(u", ")));
            for (auto it = table.begin(); it != table.end(); ++it) {
                QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(code + ' ' + it.key()));
                // The key sets were found equal above, so the reference has an entry for this key.
                QVERIFY2(placeholders(it.value()) == placeholders(reference.value(it.key())),
                    qPrintable(code + QStringLiteral(": placeholders of ") + it.key()));
            }
        }
    }

    void shippedTableLoadsThroughTheService()
    {
        // No folder is given, so the tables come from the default place, not from one written by a
        // test.
        AppI18n i18n;
        vt::test::await(i18n.load(QStringLiteral("zh-Hans")));
        QCOMPARE(i18n.t(QStringLiteral("time.minAgo"), { { QStringLiteral("min"), 5 } }),
            QStringLiteral("5分钟前"));
        vt::test::await(i18n.load(QStringLiteral("de")));
        QCOMPARE(i18n.t(QStringLiteral("common.cancel")), QStringLiteral("Abbrechen"));
    }
};

VT_TEST_GUILESS_MAIN(TestI18n)
#include "test_i18n.moc"
