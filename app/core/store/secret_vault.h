#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace vt {

// Where the protected preference entries live (the OS credential vault in production).
// Operations reach the vault in the order in which they are started.
class SecretVault {
public:
    struct Loaded {
        bool reachable = false; // false: nothing can be stored for this session
        QHash<QString, QString> values; // the keys that hold a value
        QString why; // when not reachable: the reason, for the one log line
    };

    virtual ~SecretVault() = default;

    virtual QCoro::Task<Loaded> load(QStringList keys) = 0;
    // True when the value was stored (removing an absent key counts as stored).
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace vt
