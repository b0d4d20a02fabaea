/*
 * Turns the home repository's typed lists into the variant lists and maps QML can read. Nothing is
 * cached: each getter converts the repository's current state, and the forwarded stateChanged
 * tells QML when to call the getters again.
 */
#include "features/tunora/tunora_home_controller.h"

#include "features/tunora/tunora_song_maps.h"

namespace vt {

TunoraHomeController::TunoraHomeController(TunoraHomeRepository& home, QObject* parent)
    : QObject(parent)
    , m_home(home)
{
    // Signal to signal, with no slot between. Without it the bindings would keep the lists they
    // first read.
    connect(
        &m_home, &TunoraHomeRepository::stateChanged, this, &TunoraHomeController::stateChanged);
}

void TunoraHomeController::reload()
{
    m_home.reload();
}

QVariantList TunoraHomeController::banners() const
{
    QVariantList list;
    for (const TunoraBanner& banner : state().home.banners) {
        list << tunoraBannerMap(banner);
    }
    return list;
}

QVariantList TunoraHomeController::daily() const
{
    return tunoraSongMaps(state().home.daily);
}

QVariantList TunoraHomeController::hot() const
{
    return tunoraSongMaps(state().home.hot);
}

QVariantList TunoraHomeController::sheets() const
{
    QVariantList list;
    for (const TunoraSongSheet& sheet : state().home.sheets) {
        list << tunoraSheetMap(sheet);
    }
    return list;
}

QVariantList TunoraHomeController::singers() const
{
    QVariantList list;
    for (const TunoraSinger& singer : state().home.singers) {
        list << tunoraSingerMap(singer);
    }
    return list;
}

QVariantMap TunoraHomeController::pendingMap() const
{
    // Only sections still loading get a key. With "hot" pending the map is { hot: true }, and
    // looking up "daily" in QML gives undefined, which counts as false.
    QVariantMap map;
    for (const QString& name : m_home.pendingNames()) {
        map.insert(name, true);
    }
    return map;
}

} // namespace vt
