/*
 * Runs two QtTest classes in one process under a shared QCoreApplication and combines their
 * results, so the exit code is nonzero when either fails.
 */
#include "child_guard.h"
#include "test_method_channel.h"
#include "test_method_codec.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    QCoreApplication app(argc, argv);
    int rc = 0;
    {
        TestMethodCodec codec;
        rc |= QTest::qExec(&codec, argc, argv);
    }
    {
        TestMethodChannel channel;
        rc |= QTest::qExec(&channel, argc, argv);
    }
    return rc;
}
