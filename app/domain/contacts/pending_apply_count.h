#pragma once

#include "core/util/owned_task.h"

#include <QObject>

namespace vt {

class ContactRepository;

// The number of received friend requests still waiting, for the badges. Asked of the server
// when first watched and again on each refresh (after the user answered a request); a
// newer request's answer wins over an older one still under way.
class PendingApplyCount : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit PendingApplyCount(ContactRepository& repository, QObject* parent = nullptr);
    ~PendingApplyCount() override;

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] bool loading() const { return m_loading; }

    // Asks the server again (not awaited).
    Q_INVOKABLE void refresh();
    // Asks the server and completes with the new count.
    OwnedTask<int> reload();

Q_SIGNALS:
    void countChanged();
    void loadingChanged();

private:
    OwnedTask<> refreshTask();
    void setLoading(bool loading);

    ContactRepository& m_repository;
    int m_count = 0;
    bool m_loading = false;
    quint64 m_generation = 0;
};

} // namespace vt
