#include "core/util/texture_atlas.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

class TestTextureAtlas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cap fills in what the environment leaves open and never overrides a size someone
    // chose for a driver or a screen of their own.
    void capsOnlyWhatIsUnset()
    {
        struct Case {
            const char* name;
            const char* width; // nullptr: unset
            const char* height;
            QByteArray wantWidth;
            QByteArray wantHeight;
        };
        const QByteArray width = QByteArray::number(kAtlasWidth);
        const QByteArray height = QByteArray::number(kAtlasHeight);
        const QList<Case> cases {
            { "nothing set", nullptr, nullptr, width, height },
            { "both set", "4096", "2048", "4096", "2048" },
            { "width set", "512", nullptr, "512", height },
            { "height set", nullptr, "256", width, "256" },
        };
        for (const Case& c : cases) {
            qunsetenv("QSG_ATLAS_WIDTH");
            qunsetenv("QSG_ATLAS_HEIGHT");
            if (c.width) {
                qputenv("QSG_ATLAS_WIDTH", c.width);
            }
            if (c.height) {
                qputenv("QSG_ATLAS_HEIGHT", c.height);
            }
            capTextureAtlas();
            QVERIFY2(qgetenv("QSG_ATLAS_WIDTH") == c.wantWidth, c.name);
            QVERIFY2(qgetenv("QSG_ATLAS_HEIGHT") == c.wantHeight, c.name);
            // A second engine (a child window) leaves the first one's answer alone.
            capTextureAtlas();
            QVERIFY2(qgetenv("QSG_ATLAS_WIDTH") == c.wantWidth, c.name);
        }
    }
};

VT_TEST_GUILESS_MAIN(TestTextureAtlas)
#include "test_texture_atlas.moc"
