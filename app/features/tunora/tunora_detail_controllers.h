/*
 * Gives QML one interface over three kinds of music page: the base class declares the properties,
 * and the sheet, singer and album subclasses answer them from their own staged state. QML sees
 * only the base's getters, most of them virtual, so a page can bind to the same names whichever
 * subclass stands behind it. Most properties share the changed signal, while those marked CONSTANT
 * are not announced again. The services are held by reference or through a callable, so they have
 * to outlive the controllers that use them.
 */
#pragma once

#include "features/tunora/tunora_player_view.h"

#include "data/tunora/tunora_models.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class AppI18n;
class Router;
class TunoraRepository;

// What a sheet, singer or album page shows: the cached record at once, then the service's;
// failed only when every load has settled with nothing to show.
template <typename T> struct TunoraStaged {
    // Empty until there is something to show. The subclasses' hasValue() reads it directly, so a
    // default-constructed T placed here counts as a value.
    std::optional<T> value;
    int stage = 0; // loads still outstanding
    bool failed = false;
};

// Three parts that can be present independently. The singer is optional, so songs or albums can be
// held before, or without, a profile.
struct TunoraSingerView {
    std::optional<TunoraSinger> singer;
    QList<TunoraSong> songs;
    QList<TunoraAlbum> albums;

    // One filled part is enough to make the view non-empty: two songs with no singer and no albums
    // give false.
    [[nodiscard]] bool isEmpty() const { return !singer && songs.isEmpty() && albums.isEmpty(); }
};

// The shared part of the three detail pages: the header's fields, the song rows, play all.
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
    // Everything a page borrows. The repository comes through a callable, so it is looked up when
    // asked for rather than bound at construction; the other three are plain references fixed for
    // the controller's life.
    struct Services {
        std::function<TunoraRepository&()> repository;
        TunoraPlayerView& player;
        Router& router;
        AppI18n& i18n;
    };

    TunoraDetailController(Services services, qint64 id, QObject* parent = nullptr);

    // The address of a bound reference, so it is not null, and the view stays owned by whoever
    // supplied it.
    [[nodiscard]] TunoraPlayerView* player() const { return &m_s.player; }
    [[nodiscard]] qint64 id() const { return m_id; }
    [[nodiscard]] virtual bool hasValue() const = 0;
    [[nodiscard]] virtual bool failed() const = 0;
    [[nodiscard]] virtual int stage() const = 0;
    [[nodiscard]] virtual QString cover() const = 0;
    [[nodiscard]] virtual QString title() const = 0;
    [[nodiscard]] virtual QString subtitle() const = 0;
    [[nodiscard]] virtual QString meta() const = 0;
    // From here on, a virtual with a body is an optional part of the page: a subclass that has
    // nothing for it inherits the empty answer.
    [[nodiscard]] virtual QString background() const { return {}; }
    // Exposed as CONSTANT, so an override must return the same answer for the object's whole life;
    // QML would not hear of a change.
    [[nodiscard]] virtual bool circle() const { return false; }
    // The typed rows each subclass must supply. The QVariantList form next to it is not virtual,
    // so a subclass changes its rows here.
    [[nodiscard]] virtual QList<TunoraSong> songList() const = 0;
    [[nodiscard]] QVariantList songs() const;
    [[nodiscard]] virtual QVariantList albums() const { return {}; }
    [[nodiscard]] virtual qint64 singerId() const { return 0; }
    // QML numbers are doubles, so the id crosses as one. Whole numbers are exact up to 2^53
    // (9007199254740992); a larger id could come back altered.
    [[nodiscard]] double singerIdValue() const { return double(singerId()); }
    [[nodiscard]] virtual QString singerName() const { return {}; }
    [[nodiscard]] virtual int skeletonRows() const { return 6; }

    // Completes when the reload has settled.
    virtual QCoro::Task<> refresh() = 0;
    // Returns nothing, so QML can call it without handling a task; C++ code that must wait for the
    // outcome awaits refresh() instead.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void playAll();
    // Takes a double for the same reason singerIdValue() returns one: it is the number type QML
    // passes.
    Q_INVOKABLE void openSinger(double id);
    Q_INVOKABLE void openAlbum(double id);
    Q_INVOKABLE void back();

Q_SIGNALS:
    // The single notifier for the state-backed properties. A subclass has to emit it after
    // altering its state, or bindings keep the old values; one emission makes QML read all of the
    // properties tied to it again.
    void changed();

protected:
    [[nodiscard]] TunoraRepository* repositoryOrNull();
    [[nodiscard]] QString t(const QString& key, const QVariantMap& params = {}) const;

    // Copying Services copies the callable but only rebinds the references, so no service is owned
    // here.
    Services m_s;
    qint64 m_id;
};

// The page of a single record: one TunoraSongSheet is the whole state. It keeps the base's
// defaults for background, albums and singer, and the six placeholder rows.
class TunoraSheetController final : public TunoraDetailController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
public:
    TunoraSheetController(Services services, qint64 id, QObject* parent = nullptr);

    [[nodiscard]] const TunoraStaged<TunoraSongSheet>& state() const { return m_state; }
    [[nodiscard]] bool hasValue() const override { return m_state.value.has_value(); }
    [[nodiscard]] bool failed() const override { return m_state.failed; }
    [[nodiscard]] int stage() const override { return m_state.stage; }
    [[nodiscard]] QString cover() const override;
    [[nodiscard]] QString title() const override;
    [[nodiscard]] QString subtitle() const override;
    [[nodiscard]] QString meta() const override;
    [[nodiscard]] QList<TunoraSong> songList() const override;
    QCoro::Task<> refresh() override;

private:
    QCoro::Task<> load();
    // The optional parameter lets a load hand over an empty result as well as a sheet.
    void emitSheet(std::optional<TunoraSongSheet> sheet);

    TunoraStaged<TunoraSongSheet> m_state;
};

// The page put together from several parts rather than one record, which is why its state holds a
// TunoraSingerView. It is the only one of the three to override background, circle, albums and the
// number of placeholder rows.
class TunoraSingerController final : public TunoraDetailController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
public:
    TunoraSingerController(Services services, qint64 id, QObject* parent = nullptr);

    [[nodiscard]] const TunoraStaged<TunoraSingerView>& state() const { return m_state; }
    [[nodiscard]] bool hasValue() const override { return m_state.value.has_value(); }
    [[nodiscard]] bool failed() const override { return m_state.failed; }
    [[nodiscard]] int stage() const override { return m_state.stage; }
    [[nodiscard]] QString cover() const override;
    [[nodiscard]] QString title() const override;
    [[nodiscard]] QString subtitle() const override;
    // The base leaves this pure, so the empty text has to be spelled out: a singer page has no
    // meta line.
    [[nodiscard]] QString meta() const override { return {}; }
    [[nodiscard]] QString background() const override;
    [[nodiscard]] bool circle() const override { return true; }
    [[nodiscard]] QList<TunoraSong> songList() const override;
    [[nodiscard]] QVariantList albums() const override;
    [[nodiscard]] int skeletonRows() const override { return 4; }
    QCoro::Task<> refresh() override;

private:
    // Names the parts of TunoraSingerView that are loaded separately: profile stands for its
    // singer field, the other two for the lists of the same name.
    enum class Piece { profile, songs, albums };
    QCoro::Task<> load();
    QCoro::Task<> piece(TunoraRepository* repository, Piece which);

    // One state for all the parts, so stage and failed speak for the page as a whole and not for a
    // single part.
    TunoraStaged<TunoraSingerView> m_state;
};

// The only page that overrides singerId and singerName; the other two keep the base's 0 and empty
// name, which QML reads as having no singer to open.
class TunoraAlbumController final : public TunoraDetailController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
public:
    TunoraAlbumController(Services services, qint64 id, QObject* parent = nullptr);

    [[nodiscard]] const TunoraStaged<TunoraAlbum>& state() const { return m_state; }
    [[nodiscard]] bool hasValue() const override { return m_state.value.has_value(); }
    [[nodiscard]] bool failed() const override { return m_state.failed; }
    [[nodiscard]] int stage() const override { return m_state.stage; }
    [[nodiscard]] QString cover() const override;
    [[nodiscard]] QString title() const override;
    [[nodiscard]] QString subtitle() const override;
    [[nodiscard]] QString meta() const override;
    [[nodiscard]] QList<TunoraSong> songList() const override;
    [[nodiscard]] qint64 singerId() const override;
    [[nodiscard]] QString singerName() const override;
    QCoro::Task<> refresh() override;

private:
    QCoro::Task<> load();

    TunoraStaged<TunoraAlbum> m_state;
};

} // namespace vt
