#include "core/util/engine_settings.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

class TestEngineSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each setting fills in what the environment leaves open and never overrides a value
    // someone chose for a driver or a screen of their own.
    void fillOnlyWhatIsUnset()
    {
        const char* const names[]
            = { "QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT", "QV4_JIT_CALL_THRESHOLD" };
        struct Case {
            const char* name;
            QList<QByteArray> preset; // per name; empty: unset
            QList<QByteArray> want;
        };
        const QByteArray width = QByteArray::number(kAtlasWidth);
        const QByteArray height = QByteArray::number(kAtlasHeight);
        const QByteArray calls = QByteArray::number(kScriptCallsBeforeCompiling);
        const QList<Case> cases {
            { "nothing set", { {}, {}, {} }, { width, height, calls } },
            { "all set", { "4096", "2048", "0" }, { "4096", "2048", "0" } },
            { "width set", { "512", {}, {} }, { "512", height, calls } },
            { "height set", { {}, "256", {} }, { width, "256", calls } },
            { "compiling set", { {}, {}, "3" }, { width, height, "3" } },
        };
        for (const Case& c : cases) {
            for (int i = 0; i < 3; ++i) {
                qunsetenv(names[i]);
                if (!c.preset[i].isEmpty()) {
                    qputenv(names[i], c.preset[i]);
                }
            }
            // A second engine (a child window) leaves the first one's answer alone.
            for (int round = 0; round < 2; ++round) {
                capTextureAtlas();
                deferScriptCompiling();
                for (int i = 0; i < 3; ++i) {
                    QVERIFY2(qgetenv(names[i]) == c.want[i],
                        qPrintable(QStringLiteral("%1: %2").arg(c.name, names[i])));
                }
            }
        }
    }
};

VT_TEST_GUILESS_MAIN(TestEngineSettings)
#include "test_engine_settings.moc"
