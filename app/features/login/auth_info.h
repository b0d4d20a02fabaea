#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

// Application facts the sign-in controls show (stateless, so QML may make it itself).
class AuthInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "<site name> for <platform> <version>".
    Q_INVOKABLE QString footer(const QString& siteName) const;
};

} // namespace vt
