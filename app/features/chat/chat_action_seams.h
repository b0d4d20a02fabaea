#pragma once

#include "core/util/service_container.h"
#include "data/model/message.h"

#include <QObject>
#include <QString>

class QQuickItem;

namespace vt {

class AppI18n;
class NoticeBus;

// What the message menu and the call records hand to features that are not here yet: the
// report sheet and joining a group call. Until they provide their own, each only says it is
// not available.
class ChatActionSeams : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ChatActionSeams() override = default;

    // The report sheet for `message` of `conversationId`.
    virtual void reportMessage(
        QQuickItem* context, const Message& message, const QString& conversationId)
        = 0;
    // Joins the group call running in the group, or starts a new one.
    virtual void joinGroupCall(const QString& conversationId, const QString& groupName) = 0;
};

template <> struct ServiceFactory<ChatActionSeams> {
    static std::unique_ptr<ChatActionSeams> create(ServiceContainer& c);
};

class UnavailableChatActionSeams final : public ChatActionSeams {
    Q_OBJECT
public:
    UnavailableChatActionSeams(NoticeBus& notices, AppI18n& i18n, QObject* parent = nullptr);
    void reportMessage(
        QQuickItem* context, const Message& message, const QString& conversationId) override;
    void joinGroupCall(const QString& conversationId, const QString& groupName) override;

private:
    void unavailable();

    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
