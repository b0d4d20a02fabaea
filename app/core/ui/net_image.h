#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// `NetImage.source(address)`: the image source that loads a remote picture through the
// engine's image cache ("" for an empty address). Set `sourceSize` on the image as well, so
// the picture is decoded at the size shown.
class NetImage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    [[nodiscard]] Q_INVOKABLE static QString source(const QString& address);
    // The same picture cut to the asked size, with corners of `radius` as a fraction of the
    // shorter edge (0.5: a circle); the cutting happens off the GUI thread too.
    [[nodiscard]] Q_INVOKABLE static QString rounded(const QString& address, qreal radius);
};

} // namespace vt
