// The group calls' side of the call module as the app loads it: one connection sending local
// test sources, offered but never answered (what is checked here needs no SFU).
#include "core/audio/sfu_rtc_backend.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

namespace {

// webrtcbin's work (a certificate made for the first offer, elements set up and torn down)
// took 7 s once on two cores beside CPU hogs.
constexpr int kRtcWaitMs = 30'000;

} // namespace

class TestSfuModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A source swapped out (the camera for a screen share) or a sender ended before the
    // transport is up: each returns, and the source let go is freed at once, not when the call
    // ends. Nothing of the connection outlives it.
    void sourcesLetGoAreFreed()
    {
        av::SfuRtcBackend& backend = av::sfuRtcBackend();
        QString error;
        std::unique_ptr<av::SfuRtcConnection> connection
            = backend.createSfuConnection(av::RtcConfig {}, error);
        QVERIFY2(connection, qPrintable(error));
        const int index
            = connection->addSendOnly({ QStringLiteral("camera"), QStringLiteral("video"),
                                          QStringLiteral("videotestsrc is-live=true"), true },
                &error);
        QVERIFY2(index >= 0, qPrintable(error));
        const int voice
            = connection->addSendOnly({ QStringLiteral("microphone"), QStringLiteral("audio"),
                                          QStringLiteral("audiotestsrc is-live=true"), true },
                &error);
        QVERIFY2(voice >= 0, qPrintable(error));
        QCOMPARE(backend.liveSources(), 2);

        // The sender's mid comes with the local description. No answer follows: the swap
        // comes while the call is still being set up (a share started as the user joins).
        QString described;
        connection->createOffer([&](const QString& sdp, const QString& failed) {
            if (!failed.isEmpty()) {
                described = failed;
                return;
            }
            connection->setLocalDescription(u"offer"_qs, sdp,
                [&](const QString& result) { described = result.isEmpty() ? u"ok"_qs : result; });
        });
        QTRY_VERIFY_WITH_TIMEOUT(!described.isEmpty(), kRtcWaitMs);
        QCOMPARE(described, u"ok"_qs);
        const QList<av::RtcTransceiver> senders = connection->transceivers(&error);
        const QString mid = senders.value(index).mid;
        const QString voiceMid = senders.value(voice).mid;
        QVERIFY2(!mid.isEmpty() && !voiceMid.isEmpty(), qPrintable(error));

        QCOMPARE(connection->replaceSource(mid,
                     { QStringLiteral("screen"), QStringLiteral("video"),
                         QStringLiteral("videotestsrc is-live=true pattern=ball"), true }),
            QString());
        QTRY_COMPARE_WITH_TIMEOUT(backend.liveSources(), 2, kRtcWaitMs);
        // A sender ended as well (the microphone off for good).
        QVERIFY(connection->stop(voiceMid));
        QTRY_COMPARE_WITH_TIMEOUT(backend.liveSources(), 1, kRtcWaitMs);

        connection.reset();
        QTRY_COMPARE_WITH_TIMEOUT(backend.liveSources(), 0, kRtcWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(backend.livePipelines(), 0, kRtcWaitMs);
    }

    // Requests still owed when the connection goes are answered anyway, each once, on the
    // loop: the descriptions with their result or an error, the statistics (empty or not).
    void owedCompletionsComeAfterTheConnection()
    {
        av::SfuRtcBackend& backend = av::sfuRtcBackend();
        QString error;
        std::unique_ptr<av::SfuRtcConnection> source
            = backend.createSfuConnection(av::RtcConfig {}, error);
        QVERIFY2(source, qPrintable(error));
        QVERIFY(source->addSendOnly({ QStringLiteral("microphone"), QStringLiteral("audio"),
                                        QStringLiteral("audiotestsrc is-live=true"), true },
                    &error)
            >= 0);
        QString offer;
        source->createOffer([&](const QString& sdp, const QString&) { offer = sdp; });
        QTRY_VERIFY_WITH_TIMEOUT(!offer.isEmpty(), kRtcWaitMs);
        source.reset();

        std::unique_ptr<av::SfuRtcConnection> connection
            = backend.createSfuConnection(av::RtcConfig {}, error);
        QVERIFY2(connection, qPrintable(error));
        QStringList offers;
        QStringList remotes;
        QStringList answers;
        int stats = 0;
        connection->createOffer([&](const QString& sdp, const QString& failed) {
            offers << (failed.isEmpty() ? (sdp.isEmpty() ? u"empty"_qs : u"sdp"_qs) : failed);
        });
        connection->setRemoteDescription(
            u"offer"_qs, offer, [&](const QString& failed) { remotes << failed; });
        connection->createAnswer([&](const QString&, const QString& failed) { answers << failed; });
        connection->stats([&](const QList<av::RtcStatsReport>&) { ++stats; });
        // Gone before the loop turned once: nothing it owed may be lost with it.
        connection.reset();
        QTRY_COMPARE_WITH_TIMEOUT(stats, 1, kRtcWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(offers.size(), 1, kRtcWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(remotes.size(), 1, kRtcWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, kRtcWaitMs);
        // The offer either came or did not: "closed", or webrtcbin's own word for it.
        QVERIFY(!offers.first().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(offers.size() + remotes.size() + answers.size() + stats, 4);
        QTRY_COMPARE_WITH_TIMEOUT(backend.livePipelines(), 0, kRtcWaitMs);
    }

    // An offer asked for before the sender's source has produced anything (a pipeline slow
    // to start on a loaded machine; here a source whose first buffer takes three seconds)
    // waits for the encoder's format: it names the SSRC that flows, without which the SFU
    // drops the sender's media.
    void offerWaitsForTheSendersFormat()
    {
        av::SfuRtcBackend& backend = av::sfuRtcBackend();
        QString error;
        std::unique_ptr<av::SfuRtcConnection> connection
            = backend.createSfuConnection(av::RtcConfig {}, error);
        QVERIFY2(connection, qPrintable(error));
        QVERIFY2(connection->addSendOnly({ QStringLiteral("microphone"), QStringLiteral("audio"),
                                             QStringLiteral("audiotestsrc is-live=true "
                                                            "! identity sleep-time=3000000"),
                                             true },
                     &error)
                >= 0,
            qPrintable(error));
        QString offer;
        QString failed;
        connection->createOffer([&](const QString& sdp, const QString& e) {
            offer = sdp;
            failed = e.isEmpty() ? QStringLiteral("ok") : e;
        });
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 30'000);
        QCOMPARE(failed, QStringLiteral("ok"));
        QVERIFY2(offer.contains(QStringLiteral("a=ssrc:")), qPrintable(offer));
    }
};

VT_TEST_MAIN(TestSfuModule)
#include "test_sfu_module.moc"
