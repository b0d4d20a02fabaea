#pragma once

#include "core/util/owned_task.h"
#include "features/tunora/tunora_player_view.h"

#include "data/model/tunora_detail.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace vt {

class AppI18n;
class Router;
class TunoraRepository;

// What a detail page shows: the cached record at once, then the service's; failed only when
// every load has settled with nothing to show.
template <typename T> struct TunoraStaged {
    std::optional<T> value;
    int stage = 0; // loads still outstanding
    bool failed = false;
};

// A sheet, singer or album page, one shape: the kind says which pieces load (a singer's three
// side by side, a sheet's or album's one) and how the header looks; the header's fields come
// from whichever record the page holds.
class TunoraDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(vt::TunoraPlayerView* player READ player CONSTANT)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(int stage READ stage NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString meta READ meta NOTIFY changed)
    Q_PROPERTY(QString background READ background NOTIFY changed)
    Q_PROPERTY(bool circle READ circle CONSTANT)
    Q_PROPERTY(QVariantList songs READ songs NOTIFY changed)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY changed)
    // The album's singer, 0 when none (the singer button).
    Q_PROPERTY(double singerId READ singerIdValue NOTIFY changed)
    Q_PROPERTY(QString singerName READ singerName NOTIFY changed)
    // The source label handed to the player.
    Q_PROPERTY(QString source READ title NOTIFY changed)
    // Placeholder rows while loading.
    Q_PROPERTY(int skeletonRows READ skeletonRows CONSTANT)
public:
    struct Services {
        TunoraRepository& repository;
        TunoraPlayerView& player;
        Router& router;
        AppI18n& i18n;
    };

    TunoraDetailController(
        Services services, TunoraDetailKind kind, qint64 id, QObject* parent = nullptr);

    [[nodiscard]] TunoraPlayerView* player() const { return &m_s.player; }
    [[nodiscard]] TunoraDetailKind kind() const { return m_kind; }
    [[nodiscard]] qint64 id() const { return m_id; }
    [[nodiscard]] const TunoraStaged<TunoraDetail>& state() const { return m_state; }
    [[nodiscard]] bool hasValue() const { return m_state.value.has_value(); }
    [[nodiscard]] bool failed() const { return m_state.failed; }
    [[nodiscard]] int stage() const { return m_state.stage; }
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString meta() const;
    [[nodiscard]] QString background() const;
    [[nodiscard]] bool circle() const { return m_kind == TunoraDetailKind::singer; }
    [[nodiscard]] QList<TunoraSong> songList() const;
    [[nodiscard]] QVariantList songs() const;
    [[nodiscard]] QVariantList albums() const;
    [[nodiscard]] qint64 singerId() const;
    [[nodiscard]] double singerIdValue() const { return double(singerId()); }
    [[nodiscard]] QString singerName() const;
    [[nodiscard]] int skeletonRows() const { return m_kind == TunoraDetailKind::singer ? 4 : 6; }

    // Completes when the reload has settled.
    OwnedTask<> refresh();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void openSinger(double id);
    Q_INVOKABLE void openAlbum(double id);
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();

private:
    OwnedTask<> load();
    OwnedTask<> piece(TunoraDetailPiece which);
    // Lays an answer over the page's record and counts its load as settled (`settles`).
    void apply(const std::optional<TunoraDetail>& answer, bool settles);
    [[nodiscard]] QString t(const QString& key, const QVariantMap& params = {}) const;

    Services m_s;
    TunoraDetailKind m_kind;
    qint64 m_id;
    TunoraStaged<TunoraDetail> m_state;
};

} // namespace vt
