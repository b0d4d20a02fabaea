#pragma once

#include <QObject>
#include <QStringList>

namespace vt {

// The platform's preferred UI languages (BCP 47 names, most preferred first), and a signal
// when they change. A container service; tests put a fixed list in its place.
class SystemLocales : public QObject {
    Q_OBJECT
public:
    explicit SystemLocales(QObject* parent = nullptr);

    // May throw when the platform cannot say.
    [[nodiscard]] virtual QStringList preferred() const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vt
