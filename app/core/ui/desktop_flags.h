#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vt {

// The desktop switches of one window's container: whether routed pages sit in the desktop
// shell, whether desktop-only behaviour (wide layouts, desktop dialogs, the desktop sign-in
// panel) is on, and how many desktop frames are mounted right now.
class DesktopFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(bool features READ features WRITE setFeatures NOTIFY featuresChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY frameCountChanged)
public:
    // A window is wide from this many logical pixels on (with desktop features on).
    static constexpr double kWideMinWidth = 900.0;

    // Not default-constructible on purpose: Qt 6.4 would then make the QML singleton with the
    // default constructor and never call create(), giving QML an instance of its own.
    explicit DesktopFlags(QObject* parent);

    static DesktopFlags* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // True when the process runs under the UI test runner (VANTORELL_UNDER_TEST=true).
    [[nodiscard]] static bool underTest();
    [[nodiscard]] static bool isWide(bool features, double realWindowWidth)
    {
        return features && realWindowWidth >= kWideMinWidth;
    }

    [[nodiscard]] bool shell() const { return m_shell; }
    [[nodiscard]] bool features() const { return m_features; }
    [[nodiscard]] int frameCount() const { return m_frameCount; }
    void setShell(bool on);
    void setFeatures(bool on);

    // Counted by DesktopFrameScope; the count never goes below 0.
    void addFrame();
    void removeFrame();

Q_SIGNALS:
    void shellChanged();
    void featuresChanged();
    void frameCountChanged();

private:
    bool m_shell;
    bool m_features;
    int m_frameCount = 0;
};

} // namespace vt
