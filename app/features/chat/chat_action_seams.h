#pragma once

#include "data/model/message.h"

#include <QObject>
#include <QString>

class QQuickItem;

namespace vt {

class AppI18n;
class NoticeBus;
class ReportOpener;

// What the message menu and the call records hand to other features: the report sheet, and
// joining a group call, which says it is not available until the group-call screens come.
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

class AppChatActionSeams final : public ChatActionSeams {
    Q_OBJECT
public:
    AppChatActionSeams(
        ReportOpener& reports, NoticeBus& notices, AppI18n& i18n, QObject* parent = nullptr);
    void reportMessage(
        QQuickItem* context, const Message& message, const QString& conversationId) override;
    void joinGroupCall(const QString& conversationId, const QString& groupName) override;

private:
    void unavailable();

    ReportOpener& m_reports;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
