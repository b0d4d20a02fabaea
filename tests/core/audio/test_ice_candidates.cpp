// Which local candidates leave in a description: an IPv6 link-local address has no zone a
// peer can use, and a peer that meets one rejects it (Janus counts it as not added).
#include "core/audio/ice_candidates.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

// Checks the candidate filter at two levels. The usable_data rows each give usable() one line and
// the verdict av::usableCandidate must return for it, and descriptionKeepsTheRest() then passes
// whole descriptions through av::withoutUnusableCandidates. Those results are compared as complete
// strings, so a lost line end fails as surely as a link-local line left in. The tests share no
// state and can run in any order.
class TestIceCandidates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usable_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("usable");
        QTest::newRow("ipv4 host")
            << QStringLiteral("candidate:1 1 UDP 2015363327 10.77.0.1 41234 typ host") << true;
        QTest::newRow("a= prefix")
            << QStringLiteral("a=candidate:1 1 UDP 2015363327 10.77.0.1 41234 typ host") << true;
        QTest::newRow("global ipv6")
            << QStringLiteral("candidate:2 1 UDP 2015363583 2001:db8::5 41234 typ host") << true;
        QTest::newRow("ipv6 link-local") << QStringLiteral(
            "candidate:3 1 UDP 2015363583 fe80::a8bb:ccff:fedd:eeff 50123 typ host")
                                         << false;
        // The verdict must depend neither on letter case nor on the transport, and the "%veth0"
        // zone after the address must not hide the prefix.
        QTest::newRow("link-local upper case, zone") << QStringLiteral(
            "a=candidate:3 1 TCP 1015021823 FE80::1%veth0 9 typ host "
            "tcptype active") << false;
        // A /10 prefix fixes only the first ten bits, so the first group runs from fe80 to febf. A
        // check for the text "fe80" alone would let this one through.
        QTest::newRow("fe80::/10 end")
            << QStringLiteral("candidate:4 1 UDP 2015363583 febf::1 50123 typ host") << false;
        QTest::newRow("unique local")
            << QStringLiteral("candidate:5 1 UDP 2015363583 fd00::1 50123 typ host") << true;
        QTest::newRow("mdns name")
            << QStringLiteral("candidate:6 1 UDP 2015363583 3c1f5a2e-1111.local 50123 typ host")
            << true;
        QTest::newRow("relay on link-local base") << QStringLiteral(
            "candidate:7 1 UDP 16777215 10.77.0.1 3478 typ relay raddr fe80::1 rport 5000")
                                                  << true;
        // Lines with no address to judge count as usable: this one is no candidate, and the next
        // ends before its address field. So the filter drops only what it recognises as
        // link-local.
        QTest::newRow("not a candidate") << QStringLiteral("a=mid:0") << true;
        QTest::newRow("short") << QStringLiteral("candidate:8 1 UDP") << true;
    }
    void usable()
    {
        QFETCH(QString, line);
        QFETCH(bool, usable);
        QCOMPARE(av::usableCandidate(line), usable);
    }

    // Only the link-local lines go; everything else, the line ends included, stays as it was.
    void descriptionKeepsTheRest()
    {
        const QString sdp
            = QStringLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                             "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n"
                             "a=candidate:1 1 UDP 2015363327 10.77.0.1 41234 typ host\r\n"
                             "a=candidate:2 1 UDP 2015363583 fe80::1 50123 typ host\r\n"
                             "a=candidate:3 1 TCP 1015021823 fe80::1 9 typ host tcptype active\r\n"
                             "a=end-of-candidates\r\n");
        const QString expected
            = QStringLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                             "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n"
                             "a=candidate:1 1 UDP 2015363327 10.77.0.1 41234 typ host\r\n"
                             "a=end-of-candidates\r\n");
        // Candidates 2 and 3 go together with their own line ends; a leftover "\r\n" would put an
        // empty line into the description.
        QCOMPARE(av::withoutUnusableCandidates(sdp), expected);
        // A description written with bare line feeds keeps them.
        QString bare = sdp;
        QString bareExpected = expected;
        bare.replace(u"\r\n"_qs, u"\n"_qs);
        bareExpected.replace(u"\r\n"_qs, u"\n"_qs);
        QCOMPARE(av::withoutUnusableCandidates(bare), bareExpected);
        // Nothing to drop: the text stays byte for byte, however it was written.
        const QString usable = u"v=0\ns=-\nm=audio 9 UDP/TLS/RTP/SAVPF 111\n"
                               "a=candidate:1 1 UDP 2015363327 10.77.0.1 41234 typ host\n\n"_qs;
        // The blank line at the end matters: splitting the text and joining it again without its
        // empty parts would lose it.
        QCOMPARE(av::withoutUnusableCandidates(usable), usable);
        const QString plain = QStringLiteral("v=0\r\ns=-\r\n");
        QCOMPARE(av::withoutUnusableCandidates(plain), plain);
    }
};

VT_TEST_MAIN(TestIceCandidates)
#include "test_ice_candidates.moc"
