#pragma once

#include "data/model/message.h"

#include <QObject>
#include <QString>

class QQuickItem;

namespace vt {

class AppI18n;
class AppRouter;
class CallBusy;
class NoticeBus;
class ReportOpener;

// What the message menu and the call records hand to other features: the report sheet, and
// joining a group call through the group-call page.
class ChatActionSeams : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ChatActionSeams() override = default;

    // The report sheet for `message` of `conversationId`.
    virtual void reportMessage(
        QQuickItem* context, const Message& message, const QString& conversationId)
        = 0;
    // Opens the group-call page, which joins the call running in the group or starts one.
    virtual void joinGroupCall(const QString& conversationId, const QString& groupName) = 0;
};

class AppChatActionSeams final : public ChatActionSeams {
    Q_OBJECT
public:
    AppChatActionSeams(ReportOpener& reports, AppRouter& router, CallBusy& callBusy,
        NoticeBus& notices, AppI18n& i18n, QObject* parent = nullptr);
    void reportMessage(
        QQuickItem* context, const Message& message, const QString& conversationId) override;
    void joinGroupCall(const QString& conversationId, const QString& groupName) override;

private:
    ReportOpener& m_reports;
    AppRouter& m_router;
    CallBusy& m_callBusy;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
