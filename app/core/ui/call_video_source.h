#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// Whatever draws call pictures into the video outputs of the call views: a view hands over
// the sink of its output for one named stream and takes it back when it goes. Detaching only
// takes effect for the sink that is attached.
class CallVideoSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A source of call pictures")
public:
    using QObject::QObject;

    Q_INVOKABLE virtual void attachVideo(const QString& stream, QObject* sink) = 0;
    Q_INVOKABLE virtual void detachVideo(const QString& stream, QObject* sink) = 0;
};

} // namespace vt
