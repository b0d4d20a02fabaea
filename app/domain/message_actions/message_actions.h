#pragma once

#include "data/model/forward_target.h"
#include "domain/chat/conversation_rules.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

namespace vt {

class AppI18n;

// The actions of a message's menu, in the menu's order.
enum class MessageAction { undo, copy, saveEmoji, forward, quote, report, remove };

// "MessageAction.undo" ... "MessageAction.delete".
[[nodiscard]] QString toString(MessageAction action);

// One entry of the chat list: a message or a time separator.
struct ChatItem {
    enum class Kind { message, time };
    Kind kind = Kind::message;
    // Kind::message only.
    Message message;
    // Kind::time only: the time text.
    QString label;

    [[nodiscard]] bool isTime() const { return kind == Kind::time; }
    [[nodiscard]] static ChatItem ofMessage(const Message& message)
    {
        return { Kind::message, message, {} };
    }
    [[nodiscard]] static ChatItem ofTime(const QString& label) { return { Kind::time, {}, label }; }
};

// The pure rules of the chat screen: menus, recall, the list with its time separators, and
// the forward picker.
class MessageActions {
public:
    // Messages further apart than this get a time separator between them.
    static constexpr qint64 kSeparatorGapMs = 180'000;

    // role: the user's role in the conversation (1 owner, 2 manager).
    [[nodiscard]] static QList<MessageAction> availableActions(bool deleteEnabled, bool isGroup,
        const Message& message, const QString& me, qint64 nowMs, qint64 undoWindowSeconds,
        qint64 role);
    [[nodiscard]] static bool canUndo(bool isGroup, const Message& message, const QString& me,
        qint64 nowMs, qint64 undoWindowSeconds, qint64 role);
    [[nodiscard]] static bool canReport(const Message& message, const QString& me);
    [[nodiscard]] static bool canReedit(
        const Message& message, const QString& me, qint64 nowMs, qint64 undoWindowSeconds);

    [[nodiscard]] static QString copyText(const Message& message);
    [[nodiscard]] static QString reportPreview(
        const Message& message, const ConversationRules::Translate& t);

    // `messages` oldest first; the result newest first, with a time item after a message
    // that is more than three minutes newer than the one before it, and after the oldest
    // when nothing older may follow (`morePending` false).
    [[nodiscard]] static QList<ChatItem> buildChatItems(
        const QList<Message>& messages, bool morePending, const AppI18n& t, qint64 nowMs);

    // "common.diy" for "diy", else "common.nonsupportMsg".
    [[nodiscard]] static QString unsupportedKeyOf(const QString& type);
    // doc, xls, ppt, pdf, docx, xlsx, pptx (any letter case).
    [[nodiscard]] static bool supportsLocalPreview(const QString& extension);
    // mp3, wav, aac and the written "acc" (any letter case).
    [[nodiscard]] static bool isAudioFile(const QString& extension);

    // The map service (setting VANTORELL_MAP_BASE) + "/maps/search/?api=1&query=<lat>,<lng>".
    [[nodiscard]] static QString mapUrlOf(
        const QString& address, double latitude, double longitude);
    // A real number as text, always with a fraction or exponent: 116 gives "116.0".
    [[nodiscard]] static QString realText(double value);

    [[nodiscard]] static QList<ForwardTarget> parseForwardTargets(
        const QString& me, const QJsonArray& friends, const QJsonArray& groups);
    [[nodiscard]] static QList<ForwardTarget> searchForwardTargets(
        const QList<ForwardTarget>& targets, const QString& keyword);
    [[nodiscard]] static QString forwardTargetLabel(
        const ForwardTarget& target, const QString& groupSuffix);
};

} // namespace vt
