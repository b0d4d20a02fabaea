#pragma once

#include "core/util/owned_task.h"
#include "features/chat_panels/custom_sticker_list.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace vt {

class AppI18n;
class EmojiRepository;
class MediaPicker;
class NoticeBus;
class Router;

// The custom sticker page: uploads pictures as stickers and, in manage mode, moves a selection
// to the front or deletes it. The list itself is the engine's CustomStickerList, refreshed
// after every change so the emoji panel follows.
class EmojiManageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the composer panels factory")
    Q_PROPERTY(vt::CustomStickerList* stickers READ stickers CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool manageMode READ manageMode NOTIFY manageModeChanged)
    // The selected sticker ids in the order they were picked.
    Q_PROPERTY(QVariantList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    // Asks the user to confirm a deletion; true only for a confirmation.
    using Confirm = std::function<QCoro::Task<bool>(QString message)>;

    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kPickLimit = 9;

    EmojiManageController(CustomStickerList& stickers, EmojiRepository& repository,
        MediaPicker& picker, NoticeBus& notices, AppI18n& i18n, Router& router, Confirm confirm,
        QObject* parent = nullptr);

    [[nodiscard]] CustomStickerList* stickers() const { return &m_stickers; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool manageMode() const { return m_manageMode; }
    [[nodiscard]] QVariantList selectedIds() const;
    [[nodiscard]] const QList<qint64>& selection() const { return m_selection; }
    [[nodiscard]] bool busy() const { return m_busy; }

    // Whether the sticker is in the selection (the page binds it with selectedIds).
    Q_INVOKABLE bool isSelected(qint64 id) const { return m_selection.contains(id); }
    // Flips manage mode; the selection empties either way.
    Q_INVOKABLE void toggleManage();
    // In manage mode: selects the sticker, or deselects it. Id 0 cannot be selected.
    Q_INVOKABLE void toggleSelected(qint64 id);
    Q_INVOKABLE void upload();
    Q_INVOKABLE void moveToFront();
    Q_INVOKABLE void removeSelected();
    Q_INVOKABLE void goBack();

    OwnedTask<> uploadNow();
    OwnedTask<> moveToFrontNow();
    OwnedTask<> removeSelectedNow();

Q_SIGNALS:
    void titleChanged();
    void manageModeChanged();
    void selectionChanged();
    void busyChanged();

private:
    // Runs a change of the selection (move or delete), refreshes the list and empties the
    // selection; a REST failure is logged with `failure` and shown.
    OwnedTask<> changeSelection(bool remove);
    // Waits for a change of the list, then shows how it went.
    OwnedTask<> settle(QCoro::Task<> change);
    void setBusy(bool busy);
    void clearSelection();

    CustomStickerList& m_stickers;
    EmojiRepository& m_repository;
    MediaPicker& m_picker;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    Router& m_router;
    Confirm m_confirm;
    bool m_manageMode = false;
    bool m_busy = false;
    QList<qint64> m_selection;
};

} // namespace vt
