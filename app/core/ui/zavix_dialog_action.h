#pragma once

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vt {

// The tone of a dialog action, which decides its label colour.
namespace ZavixDialogTone {
Q_NAMESPACE
QML_ELEMENT
enum Tone { Plain, Primary, Danger };
Q_ENUM_NS(Tone)

[[nodiscard]] QColor colorOf(Tone tone);
} // namespace ZavixDialogTone

// One action cell of a ZavixDialogBox. Tapping an action with a tap callback runs the
// callback and leaves the dialog open; tapping one without closes the dialog with `result`
// (undefined when not set).
class ZavixDialogAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QVariant result READ result WRITE setResult NOTIFY resultChanged)
    Q_PROPERTY(vt::ZavixDialogTone::Tone tone READ tone WRITE setTone NOTIFY toneChanged)
    Q_PROPERTY(QColor color READ color NOTIFY toneChanged)
    // A JavaScript function without arguments.
    Q_PROPERTY(QJSValue tap READ tap WRITE setTap NOTIFY tapChanged)
    Q_PROPERTY(bool hasTap READ hasTap NOTIFY tapChanged)
public:
    explicit ZavixDialogAction(QObject* parent = nullptr);

    [[nodiscard]] QString label() const { return m_label; }
    void setLabel(const QString& label);
    [[nodiscard]] QVariant result() const { return m_result; }
    void setResult(const QVariant& result);
    [[nodiscard]] ZavixDialogTone::Tone tone() const { return m_tone; }
    void setTone(ZavixDialogTone::Tone tone);
    [[nodiscard]] QColor color() const { return ZavixDialogTone::colorOf(m_tone); }
    [[nodiscard]] QJSValue tap() const { return m_tap; }
    void setTap(const QJSValue& tap);
    // C++ callers: a tap callback of their own.
    void setTapHandler(std::function<void()> handler);
    [[nodiscard]] bool hasTap() const { return m_tap.isCallable() || bool(m_tapHandler); }

    // Runs the tap callback; answers false when there is none (the dialog then closes).
    Q_INVOKABLE bool trigger();

Q_SIGNALS:
    void labelChanged();
    void resultChanged();
    void toneChanged();
    void tapChanged();

private:
    QString m_label;
    QVariant m_result;
    ZavixDialogTone::Tone m_tone = ZavixDialogTone::Plain;
    QJSValue m_tap;
    std::function<void()> m_tapHandler;
};

} // namespace vt
