#pragma once

// Short spellings for the literals the tests write most.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace vt::test {

inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The object a JSON text holds (empty when it holds none).
inline QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace vt::test
