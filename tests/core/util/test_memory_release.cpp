#include "core/util/memory_release.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace vt;

class TestMemoryRelease : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pages that go away one after another are answered by one release, once the screens
    // have been quiet for the whole delay after the last of them.
    void releasesOnceAfterTheLastPageWentQuiet()
    {
        struct Case {
            const char* name;
            QList<qint64> gaps; // ms before each page goes away
            int releasesBeforeQuiet;
        };
        const QList<Case> cases {
            { "one page", { 0 }, 0 },
            { "a quick run of pages", { 0, 400, 400, MemoryRelease::kQuietMs - 1 }, 0 },
            { "two pages far apart", { 0, MemoryRelease::kQuietMs + 1 }, 1 },
        };
        for (const Case& c : cases) {
            test::ManualClock clock;
            MemoryRelease memory(clock);
            QSignalSpy released(&memory, &MemoryRelease::released);
            // Collectors run just before each trim, once per release.
            QList<qsizetype> releasedBeforeCollecting;
            connect(&memory, &MemoryRelease::releasing, this,
                [&] { releasedBeforeCollecting << released.size(); });
            for (const qint64 gap : c.gaps) {
                clock.advance(gap);
                memory.freed();
            }
            QVERIFY2(released.size() == c.releasesBeforeQuiet, c.name);
            clock.advance(MemoryRelease::kQuietMs - 1);
            QVERIFY2(released.size() == c.releasesBeforeQuiet, c.name);
            clock.advance(1);
            QVERIFY2(released.size() == c.releasesBeforeQuiet + 1, c.name);
            QCOMPARE(memory.releases(), c.releasesBeforeQuiet + 1);
            QList<qsizetype> inOrder;
            for (int i = 0; i <= c.releasesBeforeQuiet; ++i) {
                inOrder << i;
            }
            QVERIFY2(releasedBeforeCollecting == inOrder, c.name);
            // Nothing more goes away: nothing more is done.
            clock.advance(10 * MemoryRelease::kQuietMs);
            QCOMPARE(memory.releases(), c.releasesBeforeQuiet + 1);
        }
    }

    // The trim runs on a live heap: what was freed is given back and what is held stays
    // intact.
    void trimKeepsLiveMemory()
    {
        std::vector<QByteArray> kept;
        {
            std::vector<QByteArray> freed;
            for (int i = 0; i < 2000; ++i) {
                QByteArray block(4096, char('a' + i % 26));
                (i % 2 ? freed : kept).push_back(block);
            }
        }
#if defined(__GLIBC__)
        QVERIFY(MemoryRelease::trimHeap());
#else
        QVERIFY(!MemoryRelease::trimHeap());
#endif
        for (size_t i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i], QByteArray(4096, char('a' + (2 * i) % 26)));
        }
    }

    // A picture-sized block freed after the allocator was set up goes back to the system at
    // once, and so does the next one: the library does not start keeping such blocks in its
    // heaps after the first is freed.
    void largeBlocksGoBack()
    {
#if defined(__GLIBC__)
        MemoryRelease::keepLargeBlocksMapped();
        for (int round = 0; round < 3; ++round) {
            const size_t mappedBefore = mallinfo2().hblkhd;
            void* picture = std::malloc(1280 * 720 * 4);
            QVERIFY(picture);
            std::memset(picture, round, 1280 * 720 * 4);
            QVERIFY2(mallinfo2().hblkhd >= mappedBefore + 1280 * 720 * 4,
                qPrintable(QString::number(round)));
            std::free(picture);
            QCOMPARE(mallinfo2().hblkhd, mappedBefore);
        }
#else
        QSKIP("the C library has no such setting");
#endif
    }
};

VT_TEST_GUILESS_MAIN(TestMemoryRelease)
#include "test_memory_release.moc"
