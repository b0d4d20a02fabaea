#pragma once

#include <QObject>
#include <QString>

namespace vt {

// Tells an open profile card that the friend data page it opened has closed, and whether the
// remark changed (the card then loads again).
class FriendDataResults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void closed(const QString& userId, bool changed);
};

} // namespace vt
