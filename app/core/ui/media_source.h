#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// Where a media picture comes from: a web address goes through the image cache, a local
// file is read only when it exists.
class MediaSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // An http or https address (any letter case).
    Q_INVOKABLE static bool isWeb(const QString& url);
    // The image source for a local path or "file://" address when the file exists, else "".
    Q_INVOKABLE static QString localSource(const QString& url);
};

} // namespace vt
