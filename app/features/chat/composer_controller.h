#pragma once

#include "core/media/picked_media.h"
#include "core/text/custom_emoji.h"
#include "core/util/owned_task.h"
#include "data/model/group_member.h"
#include "domain/chat/contact_card.h"
#include "features/chat/member_picker_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class AppI18n;
class GroupMembersProvider;
class NoticeBus;

// The composer's logic: the text with its caret, the 300-character limit, insertion at the
// caret, the picked mentions, the open panel and voice mode, the quote author, the draft and
// the re-edit text, and the send decision. The field on screen is thin: it reports its
// committed text and selection (never the input method's pre-edit text) and applies the
// replacements this object asks for. Everything the composer produces leaves through the
// callbacks of its page.
class ComposerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    Q_PROPERTY(QString text READ text NOTIFY textReplaced)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool canSpeak READ canSpeak NOTIFY canSpeakChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY isGroupChanged)
    Q_PROPERTY(Panel panel READ panel NOTIFY panelChanged)
    Q_PROPERTY(bool voiceMode READ voiceMode NOTIFY voiceModeChanged)
    Q_PROPERTY(QString quoteText READ quoteText NOTIFY quoteTextChanged)
    Q_PROPERTY(bool callable READ callable NOTIFY callsChanged)
    Q_PROPERTY(bool groupCallable READ groupCallable NOTIFY callsChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
    static constexpr int kMaxLength = 300;

    enum class Panel { None, Emoji, More };
    Q_ENUM(Panel)

    // What the page gives the composer; the asynchronous ones are awaited.
    struct Callbacks {
        // False when the page could not send at all: the text comes back.
        std::function<QCoro::Task<bool>(QString text, QStringList atIds)> sendText;
        std::function<QCoro::Task<>(text::CustomEmoji sticker)> sendSticker;
        std::function<QCoro::Task<>(PickedMedia media)> sendMedia;
        std::function<QCoro::Task<>(ContactCard card)> sendContactCard;
        // 0 voice, 1 video; empty where no one-to-one call is allowed.
        std::function<void(int kind)> call;
        // Empty outside groups.
        std::function<void()> groupCall;
        std::function<void(QString draft)> draftChanged;
        std::function<void()> clearQuote;
        std::function<void()> reeditConsumed;
    };

    ComposerController(QString conversationId, QString draft, Callbacks callbacks,
        GroupMembersProvider& members, NoticeBus& notices, const AppI18n& i18n,
        QObject* parent = nullptr);
    // Reports the trimmed text as the draft once the stored draft was offered or the text
    // changed; otherwise the stored draft is left alone.
    ~ComposerController() override;

    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] bool hasText() const { return m_hasText; }
    [[nodiscard]] bool canSpeak() const { return m_canSpeak; }
    [[nodiscard]] bool isGroup() const { return m_isGroup; }
    [[nodiscard]] Panel panel() const { return m_panel; }
    [[nodiscard]] bool voiceMode() const { return m_voiceMode; }
    [[nodiscard]] const QString& quoteText() const { return m_quoteText; }
    [[nodiscard]] bool callable() const { return bool(m_callbacks.call); }
    [[nodiscard]] bool groupCallable() const { return bool(m_callbacks.groupCall); }
    [[nodiscard]] int maxLength() const { return kMaxLength; }
    [[nodiscard]] int caret() const { return m_selectionEnd; }
    // The picked mentions, in the order they were first picked.
    [[nodiscard]] const QList<GroupMember>& mentions() const { return m_mentions; }
    [[nodiscard]] MemberPickerModel* picker() const { return m_picker; }
    // Characters as the user sees them (an emoji is one).
    [[nodiscard]] static int lengthOf(const QString& text);

    // What the page hands over as it changes.
    void setCanSpeak(bool canSpeak);
    void setConversation(bool isGroup, const QString& selfId);
    void setCalls(std::function<void(int)> call, std::function<void()> groupCall);
    // A draft that arrives later is taken only while the field is empty.
    void offerDraft(const QString& draft);
    void setQuote(const QString& text, const std::optional<GroupMember>& author);
    void setReeditText(const std::optional<QString>& text);

    // The field's committed text and selection. Longer text is cut to the limit.
    Q_INVOKABLE void edit(const QString& text, int selectionStart, int selectionEnd);
    // Replaces the selection (or puts at the end when there is none); dropped when the
    // result would pass the limit. Emoji, mentions and line breaks come in here.
    Q_INVOKABLE void insertAtCaret(const QString& text);
    Q_INVOKABLE void insertNewline() { insertAtCaret(QStringLiteral("\n")); }
    Q_INVOKABLE void send();
    OwnedTask<> sendNow();

    Q_INVOKABLE void toggleEmoji() { togglePanel(Panel::Emoji); }
    Q_INVOKABLE void toggleMore() { togglePanel(Panel::More); }
    Q_INVOKABLE void toggleVoice();
    Q_INVOKABLE void fieldFocusChanged(bool focused);
    Q_INVOKABLE void clearQuote();

    // The mention button: a picker model over the group's members, shown by the page.
    Q_INVOKABLE void openMemberPicker();
    // The sheet closed; only "complete" hands the picks over.
    Q_INVOKABLE void finishMemberPicker(bool completed);
    // The picks of a picker that completed: kept and inserted as "@name ".
    void applyPicked(const QList<GroupMember>& picked);

    // Entry points of the panels. Each refuses with the muted toast while the user may not post.
    Q_INVOKABLE void sendSticker(const QString& src, qint64 fileId);
    // Local files in order, each as the kind its name says; anything else is skipped.
    Q_INVOKABLE void sendFiles(const QList<QUrl>& files);
    Q_INVOKABLE void sendVoiceClip(const QString& path, int seconds);
    Q_INVOKABLE void sendContactCard(const QString& id, const QString& name, const QString& avatar);
    Q_INVOKABLE void call(int kind);
    Q_INVOKABLE void groupCall();
    void sendMedia(PickedMedia media);
    void sendSticker(text::CustomEmoji sticker);
    void sendContactCard(ContactCard card);
    // The same, awaited by the panels (picked files go one after another).
    QCoro::Task<> sendMediaNow(PickedMedia media);
    QCoro::Task<> sendStickerNow(text::CustomEmoji sticker);
    QCoro::Task<> sendContactCardNow(ContactCard card);
    // For the panels: close the open panel; leave voice mode so the field shows.
    void closePanel() { setPanel(Panel::None); }
    void leaveVoiceMode() { setVoiceMode(false); }

Q_SIGNALS:
    // The field takes this text with the caret at `caret`.
    void textReplaced(const QString& text, int caret);
    // The field takes (true) or gives up (false) the keyboard focus.
    void focusRequested(bool focus);
    void memberPickerRequested(vt::MemberPickerModel* model);
    void hasTextChanged();
    void canSpeakChanged();
    void isGroupChanged();
    void panelChanged();
    void voiceModeChanged();
    void quoteTextChanged();
    void callsChanged();

private:
    void togglePanel(Panel panel);
    void setPanel(Panel panel);
    void setVoiceMode(bool on);
    void replaceText(const QString& text, int caret);
    void updateHasText();
    // False (with the muted toast) while the user may not post.
    bool mayPost();
    void remember(const GroupMember& member);
    [[nodiscard]] bool isMentioned(const QString& id) const;

    QString m_conversationId;
    Callbacks m_callbacks;
    GroupMembersProvider& m_members;
    NoticeBus& m_notices;
    const AppI18n& m_i18n;
    QString m_text;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
    bool m_hasText = false;
    bool m_canSpeak = false;
    bool m_isGroup = false;
    QString m_selfId;
    Panel m_panel = Panel::None;
    bool m_voiceMode = false;
    QString m_draft;
    // The text stands for the draft: the stored one was offered, or the text changed.
    bool m_draftKnown = false;
    QString m_quoteText;
    std::optional<GroupMember> m_quoteAuthor;
    std::optional<QString> m_reedit;
    QList<GroupMember> m_mentions;
    QPointer<MemberPickerModel> m_picker;
};

} // namespace vt
