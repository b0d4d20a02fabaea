#pragma once

#include <QObject>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class CredentialStore;

// The recently used emoji ("recentEmojiChars"), most recent first, at most kMax.
class RecentEmojiNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList emoji READ emoji NOTIFY changed)
public:
    static constexpr qsizetype kMax = 24;

    // Reads the key at once (CredentialStore must be open).
    explicit RecentEmojiNotifier(CredentialStore& prefs, QObject* parent = nullptr);

    [[nodiscard]] QStringList emoji() const { return m_emoji; }

    // Moves (or puts) the emoji to the front; publishes, then writes.
    QCoro::Task<bool> use(const QString& emoji);
    QCoro::Task<bool> clearAll();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> publishAndWrite(QStringList emoji);

    CredentialStore& m_prefs;
    QStringList m_emoji;
};

} // namespace vt
