#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vt {

class Clock;
class ClockTimer;

// The state behind ZavixToastLayer: at most one toast at a time. The same text while it is
// shown (or fading out) is ignored; another text replaces it at once. A toast stays 1800 ms,
// or 6 s when it has an action label or an action; then it fades out (at most 340 ms).
// Times run on the engine's Clock.
class ToastController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool showAction READ showAction NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool fading READ fading NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr qint64 kPlainMs = 1800;
    static constexpr qint64 kWithActionMs = 6000;
    static constexpr qint64 kFadeLimitMs = 340;

    ToastController(Clock& clock, QObject* parent);
    ~ToastController() override;

    static ToastController* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    void show(
        const QString& text, const QString& actionLabel = {}, std::function<void()> onAction = {});

    [[nodiscard]] QString text() const { return m_text.value_or(QString()); }
    [[nodiscard]] QString actionLabel() const { return m_actionLabel; }
    // A button only when both a label and an action were given.
    [[nodiscard]] bool showAction() const { return !m_actionLabel.isEmpty() && bool(m_onAction); }
    [[nodiscard]] bool shown() const { return m_text.has_value(); }
    [[nodiscard]] bool fading() const { return m_fading; }
    // Changes with every new toast: the key of its view.
    [[nodiscard]] int serial() const { return m_serial; }
    [[nodiscard]] bool hasOverlay() const { return !m_overlay.isNull(); }

    // The layer that shows toasts; without one, toasts are dropped.
    Q_INVOKABLE void attachOverlay(QObject* overlay);
    Q_INVOKABLE void detachOverlay(QObject* overlay);
    // The toast's button: removes the toast at once, then runs the action once.
    Q_INVOKABLE void triggerAction();
    // The view finished fading out the toast `serial`.
    Q_INVOKABLE void fadeFinished(int serial);

Q_SIGNALS:
    void changed();

private:
    void fadeOut();
    void removeEntry();

    QPointer<QObject> m_overlay;
    std::unique_ptr<ClockTimer> m_dismiss;
    std::unique_ptr<ClockTimer> m_fadeLimit;
    std::optional<QString> m_text;
    QString m_actionLabel;
    std::function<void()> m_onAction;
    bool m_fading = false;
    int m_serial = 0;
};

} // namespace vt
