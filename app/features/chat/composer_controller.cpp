/*
 * Holds the state behind a chat's input bar and turns it into calls on the page's callbacks.
 * Typing arrives through edit(), which stores it without echoing it; changes that start here, such
 * as drafts, re-edits, inserted mentions and the clearing after a send, go through replaceText(),
 * which also tells the field to show them. Lengths are counted in graphemes, while carets and
 * selections are UTF-16 offsets into the same string. setConversation() has to come before
 * setQuote(), because a quote's mention depends on the group flag and own id known at that moment.
 * Posting is refused until setCanSpeak(true).
 */
#include "features/chat/composer_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/notify/notice_bus.h"
#include "core/util/spawn.h"
#include "domain/chat/group_members.h"
#include "features/chat/member_picker_model.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>

namespace vt {

namespace {

const QString kComposerTag = QStringLiteral("[聊天]");

// The first `limit` characters as the user sees them.
QString leftCharacters(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 past the end, which stops the loop. Cutting at a boundary keeps an
    // emoji made of several code units whole. The limit must be at least 1: count is already 1 at
    // the first comparison, so 0 would return the whole text.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (++count == limit) {
            return text.left(at);
        }
    }
    return text;
}

// Both parameters are taken by value, so the coroutine frame owns the callback and the files while
// it is suspended. Each send is awaited before the next starts; an exception from one ends the
// loop and leaves the later files unsent.
QCoro::Task<> sendInOrder(std::function<QCoro::Task<>(PickedMedia)> send, QList<PickedMedia> files)
{
    for (PickedMedia& media : files) {
        co_await send(std::move(media));
    }
}

PickedMedia mediaAt(const QString& path, MediaKind kind, int seconds)
{
    PickedMedia media;
    media.path = path;
    media.fileName = QFileInfo(path).fileName();
    media.fileSize = SystemMediaPicker::sizeOf(path);
    media.kind = kind;
    media.duration = seconds;
    return media;
}

} // namespace

// The cut text is taken from the parameter before the draft is moved into m_draft; this relies on
// m_text being declared before m_draft in the class. m_draft keeps the uncut draft, so that
// offerDraft() can compare like with like. The selection stays at -1, which insertAtCaret() reads
// as the end of the text.
ComposerController::ComposerController(QString conversationId, QString draft, Callbacks callbacks,
    GroupMembersProvider& members, NoticeBus& notices, const AppI18n& i18n, QObject* parent)
    : QObject(parent)
    , m_conversationId(std::move(conversationId))
    , m_callbacks(std::move(callbacks))
    , m_members(members)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_text(leftCharacters(draft, kMaxLength))
    , m_draft(std::move(draft))
    , m_draftKnown(!m_draft.isEmpty())
{
    m_hasText = !m_text.trimmed().isEmpty();
}

ComposerController::~ComposerController()
{
    // An empty field that never saw the stored draft says nothing about it.
    if (m_draftKnown && m_callbacks.draftChanged) {
        m_callbacks.draftChanged(m_text.trimmed());
    }
}

int ComposerController::lengthOf(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // One step per grapheme: "a👍" counts 2 here although its size() is 3.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

void ComposerController::setCanSpeak(bool canSpeak)
{
    if (canSpeak != m_canSpeak) {
        m_canSpeak = canSpeak;
        Q_EMIT canSpeakChanged();
    }
}

void ComposerController::setConversation(bool isGroup, const QString& selfId)
{
    m_selfId = selfId;
    if (isGroup != m_isGroup) {
        m_isGroup = isGroup;
        Q_EMIT isGroupChanged();
    }
}

// Presence is compared before and after, so swapping one handler for another emits nothing. Both
// are stored before the signal, so a listener reads a consistent pair.
void ComposerController::setCalls(std::function<void(int)> call, std::function<void()> groupCall)
{
    const bool before = callable();
    const bool groupBefore = groupCallable();
    m_callbacks.call = std::move(call);
    m_callbacks.groupCall = std::move(groupCall);
    if (before != callable() || groupBefore != groupCallable()) {
        Q_EMIT callsChanged();
    }
}

void ComposerController::offerDraft(const QString& draft)
{
    // The comparison with the last offered draft keeps a repeat of it from refilling a field the
    // user has emptied. An empty offer changes no text but still marks the draft as known, so the
    // destructor will report.
    if (!draft.isEmpty() && draft != m_draft && m_text.isEmpty()) {
        const QString text = leftCharacters(draft, kMaxLength);
        replaceText(text, int(text.size()));
    }
    m_draft = draft;
    m_draftKnown = true;
}

void ComposerController::setQuote(const QString& text, const std::optional<GroupMember>& author)
{
    if (text != m_quoteText) {
        m_quoteText = text;
        Q_EMIT quoteTextChanged();
        // A quote goes with the next text: the field shows and takes the keyboard.
        if (!text.isEmpty()) {
            setVoiceMode(false);
            Q_EMIT focusRequested(true);
        }
    }
    // A new author in a group is mentioned once; one's own quotes mention nobody.
    if (m_isGroup && author && author->id != m_selfId && author != m_quoteAuthor
        && !author->displayName.isEmpty()) {
        remember(*author);
        insertAtCaret(QLatin1Char('@') + author->displayName + QLatin1Char(' '));
    }
    // Stored even when no mention was made. The same author quoted twice in a row is mentioned
    // once, but a call without an author in between resets this, and the next quote mentions them
    // again.
    m_quoteAuthor = author;
}

void ComposerController::setReeditText(const std::optional<QString>& text)
{
    if (text && text != m_reedit) {
        const QString taken = leftCharacters(*text, kMaxLength);
        replaceText(taken, int(taken.size()));
        // The whole field content is replaced, not just the selection. Passing no text later
        // resets m_reedit, after which the same text can be taken again.
        Q_EMIT focusRequested(true);
        // After the field has shown it.
        QTimer::singleShot(0, this, [this] {
            if (m_callbacks.reeditConsumed) {
                m_callbacks.reeditConsumed();
            }
        });
    }
    m_reedit = text;
}

void ComposerController::edit(const QString& text, int selectionStart, int selectionEnd)
{
    if (lengthOf(text) > kMaxLength) {
        const QString cut = leftCharacters(text, kMaxLength);
        // The field's caret may lie beyond the cut: with 305 plain letters and the caret at 305,
        // the text becomes 300 long and the caret 300.
        replaceText(cut, int(std::min<qsizetype>(selectionEnd, cut.size())));
        return;
    }
    // The field also reports bare caret moves.
    m_draftKnown = m_draftKnown || text != m_text;
    // No textReplaced here, since the field already shows this text.
    m_text = text;
    m_selectionStart = selectionStart;
    m_selectionEnd = selectionEnd;
    updateHasText();
}

void ComposerController::insertAtCaret(const QString& inserted)
{
    const int length = int(m_text.size());
    int start = m_selectionStart;
    int end = m_selectionEnd;
    // A selection that is unset or no longer fits the text falls back to the end.
    if (start < 0 || end < 0 || start > length || end > length) {
        start = end = length;
    }
    if (start > end) {
        std::swap(start, end);
    }
    // With "hello" selected from 4 back to 1, inserting "X" gives "hXo" and caret 2. The limit is
    // checked on this result, so a selection being replaced makes room for the insertion.
    const QString next = m_text.left(start) + inserted + m_text.mid(end);
    if (lengthOf(next) > kMaxLength) {
        return;
    }
    replaceText(next, start + int(inserted.size()));
    // With a panel open the focus stays away, because a focused field closes the panel through
    // fieldFocusChanged(); several emoji can thus be picked in a row.
    if (m_panel == Panel::None) {
        Q_EMIT focusRequested(true);
    }
}

void ComposerController::replaceText(const QString& text, int caret)
{
    // Must be compared before m_text is overwritten. The text and caret are then stored before the
    // signal, so its listeners read the new state.
    m_draftKnown = m_draftKnown || text != m_text;
    m_text = text;
    m_selectionStart = m_selectionEnd = caret;
    Q_EMIT textReplaced(m_text, caret);
    updateHasText();
}

void ComposerController::updateHasText()
{
    const bool has = !m_text.trimmed().isEmpty();
    if (has != m_hasText) {
        m_hasText = has;
        Q_EMIT hasTextChanged();
    }
}

// Shows the toast as a side effect, so callers test it at the moment of posting, not to query the
// state.
bool ComposerController::mayPost()
{
    if (!m_canSpeak) {
        m_notices.toast(m_i18n.t(QStringLiteral("group.noSpeakNoSend")));
        return false;
    }
    return true;
}

void ComposerController::send()
{
    spawn(sendNow(), kComposerTag, QStringLiteral("发送文字"));
}

OwnedTask<> ComposerController::sendNow()
{
    const QString trimmed = m_text.trimmed();
    if (trimmed.isEmpty() || !mayPost()) {
        co_return;
    }
    // The ids are resolved while m_mentions still holds the picks. Text, mentions and draft are
    // then cleared before the await, so a second send during it finds an empty field.
    const QStringList ids = resolveAt(trimmed, m_mentions);
    const QList<GroupMember> mentions = std::exchange(m_mentions, {});
    replaceText(QString(), 0);
    setPanel(Panel::None);
    if (m_callbacks.draftChanged) {
        m_callbacks.draftChanged(QString());
    }
    if (!m_callbacks.sendText) {
        co_return;
    }
    // The send itself is the page's plain task: it goes on when the composer goes meanwhile.
    const bool taken = co_await m_callbacks.sendText(trimmed, ids);
    // The page could not send it: the text comes back unless the user typed on.
    if (!taken && m_text.isEmpty()) {
        m_mentions = mentions;
        replaceText(trimmed, int(trimmed.size()));
        if (m_callbacks.draftChanged) {
            m_callbacks.draftChanged(trimmed);
        }
    }
}

void ComposerController::setPanel(Panel panel)
{
    if (panel != m_panel) {
        m_panel = panel;
        Q_EMIT panelChanged();
    }
}

void ComposerController::setVoiceMode(bool on)
{
    if (on != m_voiceMode) {
        m_voiceMode = on;
        Q_EMIT voiceModeChanged();
    }
}

void ComposerController::togglePanel(Panel panel)
{
    setVoiceMode(false);
    setPanel(m_panel == panel ? Panel::None : panel);
    // Reads the panel after the change: tapping Emoji while it is open closes it and returns the
    // focus to the field, while tapping it with More open switches panels and gives the focus up.
    Q_EMIT focusRequested(m_panel == Panel::None);
}

void ComposerController::toggleVoice()
{
    setVoiceMode(!m_voiceMode);
    setPanel(Panel::None);
    Q_EMIT focusRequested(!m_voiceMode);
}

void ComposerController::fieldFocusChanged(bool focused)
{
    if (focused) {
        setPanel(Panel::None);
    }
}

// Only asks the page; m_quoteText changes when setQuote() is called.
void ComposerController::clearQuote()
{
    if (m_callbacks.clearQuote) {
        m_callbacks.clearQuote();
    }
}

bool ComposerController::isMentioned(const QString& id) const
{
    return std::any_of(
        m_mentions.cbegin(), m_mentions.cend(), [&id](const GroupMember& m) { return m.id == id; });
}

// Updates a known member in place, which keeps ids unique and the order of first picking.
void ComposerController::remember(const GroupMember& member)
{
    for (GroupMember& m : m_mentions) {
        if (m.id == member.id) {
            m = member;
            return;
        }
    }
    m_mentions.append(member);
}

void ComposerController::openMemberPicker()
{
    if (m_picker) {
        m_picker->deleteLater();
    }
    m_picker = new MemberPickerModel(
        m_members, m_conversationId, m_mentions, m_i18n.t(QStringLiteral("chat.allUser")), this);
    spawn(m_picker->load(), kComposerTag, QStringLiteral("读取群成员"));
    Q_EMIT memberPickerRequested(m_picker);
}

void ComposerController::finishMemberPicker(bool completed)
{
    if (!m_picker) {
        return;
    }
    const QList<GroupMember> picked = m_picker->picked();
    m_picker->deleteLater();
    // Reset at once, because the QPointer clears itself only when the deferred deletion runs. A
    // second close before that would otherwise apply the picks again.
    m_picker = nullptr;
    if (completed) {
        applyPicked(picked);
    }
}

void ComposerController::applyPicked(const QList<GroupMember>& picked)
{
    // Collected before remember() runs, which would make each pick look already mentioned. With A
    // mentioned and A, B, B picked, only "@B " is inserted, once.
    QList<GroupMember> fresh;
    for (const GroupMember& m : picked) {
        if (!isMentioned(m.id)
            && std::none_of(fresh.cbegin(), fresh.cend(),
                [&m](const GroupMember& f) { return f.id == m.id; })) {
            fresh.append(m);
        }
    }
    for (const GroupMember& m : picked) {
        remember(m);
    }
    for (const GroupMember& m : std::as_const(fresh)) {
        insertAtCaret(QLatin1Char('@') + m.displayName + QLatin1Char(' '));
    }
}

void ComposerController::sendSticker(const QString& src, qint64 fileId)
{
    text::CustomEmoji sticker;
    sticker.src = src;
    sticker.fileId = fileId;
    sendSticker(std::move(sticker));
}

void ComposerController::sendSticker(text::CustomEmoji sticker)
{
    if (!mayPost() || !m_callbacks.sendSticker) {
        return;
    }
    // Plain: a send goes on after the chat closes; the bar only names it in the log.
    spawn(this, m_callbacks.sendSticker(std::move(sticker)), kComposerTag,
        QStringLiteral("发送表情"));
}

void ComposerController::sendMedia(PickedMedia media)
{
    if (!mayPost() || !m_callbacks.sendMedia) {
        return;
    }
    // Plain: a send goes on after the chat closes; the bar only names it in the log.
    spawn(this, m_callbacks.sendMedia(std::move(media)), kComposerTag, QStringLiteral("发送文件"));
}

QCoro::Task<> ComposerController::sendMediaNow(PickedMedia media)
{
    if (!mayPost() || !m_callbacks.sendMedia) {
        co_return;
    }
    // The local copy lives in the coroutine frame, so the callable and its captures outlast the
    // composer if it is destroyed during the await.
    const auto send = m_callbacks.sendMedia;
    co_await send(std::move(media));
}

QCoro::Task<> ComposerController::sendStickerNow(text::CustomEmoji sticker)
{
    if (!mayPost() || !m_callbacks.sendSticker) {
        co_return;
    }
    const auto send = m_callbacks.sendSticker;
    co_await send(std::move(sticker));
}

QCoro::Task<> ComposerController::sendContactCardNow(ContactCard card)
{
    if (!mayPost() || !m_callbacks.sendContactCard) {
        co_return;
    }
    const auto send = m_callbacks.sendContactCard;
    co_await send(std::move(card));
}

void ComposerController::sendFiles(const QList<QUrl>& files)
{
    // The empty check comes first, so an empty selection raises no toast. Permission is asked once
    // for the whole batch.
    if (files.isEmpty() || !mayPost() || !m_callbacks.sendMedia) {
        return;
    }
    QList<PickedMedia> media;
    for (const QUrl& url : files) {
        // Only files of this machine are uploaded.
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            media << mediaAt(path, SystemMediaPicker::kindOfName(path), 0);
        }
    }
    // Plain: a send goes on after the chat closes; the bar only names it in the log.
    spawn(this, sendInOrder(m_callbacks.sendMedia, std::move(media)), kComposerTag,
        QStringLiteral("发送文件"));
}

void ComposerController::sendVoiceClip(const QString& path, int seconds)
{
    sendMedia(mediaAt(path, MediaKind::voice, seconds));
}

void ComposerController::sendContactCard(
    const QString& id, const QString& name, const QString& avatar)
{
    sendContactCard(ContactCard { id, name, avatar });
}

void ComposerController::sendContactCard(ContactCard card)
{
    if (!mayPost() || !m_callbacks.sendContactCard) {
        return;
    }
    // Plain: a send goes on after the chat closes; the bar only names it in the log.
    spawn(this, m_callbacks.sendContactCard(std::move(card)), kComposerTag,
        QStringLiteral("发送名片"));
}

void ComposerController::call(int kind)
{
    // canSpeak is not consulted for calls; whether one is possible is expressed by the callback
    // being set.
    if (m_callbacks.call) {
        m_callbacks.call(kind);
    }
}

void ComposerController::groupCall()
{
    if (m_callbacks.groupCall) {
        m_callbacks.groupCall();
    }
}

} // namespace vt
