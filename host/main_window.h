#pragma once

#include <QQuickWindow>

namespace vt {

// The main window: a Quick window that hosts the main engine.
class MainWindow : public QQuickWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 600;

    MainWindow();
};

} // namespace vt
