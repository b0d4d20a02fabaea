#pragma once

#include "core/util/owned_task.h"
#include "features/tunora/tunora_player_view.h"

#include "data/model/forward_target.h"
#include "data/model/tunora_models.h"

#include <QHash>
#include <QObject>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class AppI18n;
class MessageSender;
class NoticeBus;
class Router;
class SessionStore;
class TunoraDownloadsService;
class TunoraLyricController;
class TunoraRepository;

// The full player page: the displayed song (a catalogue song without singer and album is
// shown by its details once they are there), the lyric, the slider that seeks only when a
// drag ends, the download, copy and share actions.
class TunoraPlayerPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(vt::TunoraPlayerView* player READ player CONSTANT)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY changed)
    Q_PROPERTY(QVariantMap song READ song NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool canViewSinger READ canViewSinger NOTIFY changed)
    Q_PROPERTY(bool canViewAlbum READ canViewAlbum NOTIFY changed)
    // "loading" (first load only), "loaded" or "failed".
    Q_PROPERTY(QString lyricStatus READ lyricStatus NOTIFY lyricChanged)
    // Timed lines as {time, text}; empty for a plain or an empty lyric.
    Q_PROPERTY(QVariantList lyricLines READ lyricLines NOTIFY lyricChanged)
    Q_PROPERTY(QString lyricText READ lyricText NOTIFY lyricChanged)
    Q_PROPERTY(int activeLine READ activeLine NOTIFY changed)
    Q_PROPERTY(QString lyricLine READ lyricLine NOTIFY changed)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY changed)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    // "none", "downloading", "done" or "failed".
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
public:
    // The chats picked to share to, none when cancelled.
    using PickTargets
        = std::function<QCoro::Task<std::optional<QList<ForwardTarget>>>(QQuickItem* context)>;

    struct Services {
        TunoraPlayerView& player;
        TunoraDownloadsService& downloads;
        TunoraRepository& repository;
        AppI18n& i18n;
        NoticeBus& notices;
        Router& router;
        // Sharing needs the chats: absent in windows without a session.
        MessageSender* sender = nullptr;
        SessionStore* session = nullptr;
        PickTargets pickTargets;
    };

    explicit TunoraPlayerPageController(Services services, QObject* parent = nullptr);
    ~TunoraPlayerPageController() override;

    [[nodiscard]] TunoraPlayerView* player() const { return &m_s.player; }
    [[nodiscard]] bool hasSong() const;
    [[nodiscard]] std::optional<TunoraSong> displayed() const;
    [[nodiscard]] QVariantMap song() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool canViewSinger() const;
    [[nodiscard]] bool canViewAlbum() const;
    [[nodiscard]] QString lyricStatus() const;
    [[nodiscard]] QVariantList lyricLines() const;
    [[nodiscard]] QString lyricText() const;
    [[nodiscard]] int activeLine() const;
    [[nodiscard]] QString lyricLine() const;
    [[nodiscard]] double sliderMaximum() const;
    [[nodiscard]] double sliderValue() const;
    [[nodiscard]] bool dragging() const { return m_drag.has_value(); }
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] QString downloadStatus() const;
    [[nodiscard]] double downloadProgress() const;

    // The slider: a drag only moves the value; its end seeks there.
    Q_INVOKABLE void dragTo(double ms);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void seekLine(int line);
    Q_INVOKABLE void download();
    Q_INVOKABLE void copyLyric();
    Q_INVOKABLE void share(QQuickItem* context);
    Q_INVOKABLE void viewSinger();
    Q_INVOKABLE void viewAlbum();
    Q_INVOKABLE void back();

    // Completes when the download ended (and its toast was shown).
    OwnedTask<> downloadNow();
    // The number of chats the card reached; none when nothing was sent.
    OwnedTask<std::optional<int>> shareNow(QQuickItem* context);

Q_SIGNALS:
    void changed();
    void lyricChanged();

private:
    void lookUpDetail();
    OwnedTask<> fetchDetail(qint64 songId);

    Services m_s;
    TunoraLyricController* m_lyric;
    std::optional<double> m_drag;
    QHash<qint64, TunoraSong> m_details;
    QSet<qint64> m_asked;
};

} // namespace vt
