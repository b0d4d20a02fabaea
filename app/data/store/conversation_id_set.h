#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class CredentialStore;

// A set of conversation ids kept under one preference key as a JSON list, in insertion order.
// Each change publishes the new set before it is written.
class ConversationIdSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList ids READ ids NOTIFY changed)
public:
    [[nodiscard]] QStringList ids() const { return m_ids; }
    [[nodiscard]] Q_INVOKABLE bool contains(const QString& conversationId) const;
    [[nodiscard]] QString key() const { return m_key; }

Q_SIGNALS:
    void changed();

protected:
    // Reads the key at once (CredentialStore must be open).
    ConversationIdSet(CredentialStore& prefs, QString key, QObject* parent);

    QCoro::Task<bool> add(const QString& conversationId);
    QCoro::Task<bool> removeOne(const QString& conversationId);
    QCoro::Task<bool> removeAll();

private:
    QCoro::Task<bool> publishAndWrite(QStringList ids);

    CredentialStore& m_prefs;
    QString m_key;
    QStringList m_ids;
    QSet<QString> m_lookup;
};

} // namespace vt
