#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The state of the letter bar beside the contact list: which slot a touch is over ("↑" for
// the top, then the section letters) and which slot it last acted on, so a drag over one
// slot acts once. The remembered slot is forgotten when a gesture ends, so tapping the same
// letter again (after scrolling away) jumps again.
class IndexBarTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList letters READ letters WRITE setLetters NOTIFY lettersChanged)
    Q_PROPERTY(QStringList cells READ cells NOTIFY lettersChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    static inline const QString kTop = QStringLiteral("↑");

    using QObject::QObject;

    [[nodiscard]] const QStringList& letters() const { return m_letters; }
    void setLetters(const QStringList& letters);
    [[nodiscard]] QStringList cells() const;
    [[nodiscard]] bool active() const { return m_active; }

    // The slot under `y` on a bar of `height` with `count` slots, clamped to the bar; -1 when
    // the bar has no height or no slots.
    [[nodiscard]] static int slotAt(qreal y, qreal height, int count);

    // A touch begins (tap-down or the start of a drag), moves, or ends (lift or cancel).
    Q_INVOKABLE void press(qreal y, qreal height);
    Q_INVOKABLE void move(qreal y, qreal height);
    Q_INVOKABLE void release();

Q_SIGNALS:
    void lettersChanged();
    void activeChanged();
    void jump(const QString& letter);
    void toTop();

private:
    void handle(qreal y, qreal height);

    QStringList m_letters;
    QString m_last;
    bool m_active = false;
};

} // namespace vt
