#include "main_window.h"

namespace vt {

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Vantorell"));
    setMinimumSize(QSize(kMinWidth, kMinHeight));
    resize(1100, 760);
    setColor(Qt::white);
}

} // namespace vt
