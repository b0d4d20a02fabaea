// A bare Qt Quick window started the way the host starts its window: the baseline of the
// start-up figures.
#include "start_probe.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

int main(int argc, char* argv[])
{
    vt::bench::prepareLikeHost();
    QApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1100, 760);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nRectangle { color: \"white\"; Text { text: \"bare\" } }", QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        return 1;
    }
    item->setParentItem(window.contentItem());
    vt::bench::reportFirstFrame(window, qEnvironmentVariableIntValue("VT_BENCH_SETTLE_MS"));
    window.show();
    return QApplication::exec();
}
