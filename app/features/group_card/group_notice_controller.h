#pragma once

#include "core/util/owned_task.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class AppRouter;
class ConversationRepository;
class GroupAdminRepository;
class NoticeBus;

// A group's notice: read from the stored conversation and, for owners and managers (the
// route's "auth" 1), changed and saved to the server and back into the stored copy.
class GroupNoticeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group card routes")
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    Q_PROPERTY(bool editable READ editable CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    // The stored notice, once loaded ("" when there is none).
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    // What the page works with.
    struct Services {
        ConversationRepository& conversations;
        GroupAdminRepository& groups;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
    };

    GroupNoticeController(
        Services services, QString groupId, bool editable, QObject* parent = nullptr);

    [[nodiscard]] QString groupId() const { return m_groupId; }
    [[nodiscard]] bool editable() const { return m_editable; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString notice() const { return m_notice; }
    [[nodiscard]] bool canGoBack() const;

    // Sends the field's text (trimmed); nothing while a save runs or when not editable.
    Q_INVOKABLE void save(const QString& text);
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void stateChanged();
    void canGoBackChanged();
    // The stored notice has been read; the page fills its field.
    void loaded();
    // A save ended: done, or refused by the server.
    void saveFinished(bool saved);

private:
    OwnedTask<> doLoad();
    OwnedTask<> doSave(QString notice);

    Services m_services;
    QString m_groupId;
    bool m_editable = false;
    bool m_loading = true;
    bool m_saving = false;
    QString m_notice;
};

} // namespace vt
