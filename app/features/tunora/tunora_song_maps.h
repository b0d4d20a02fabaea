#pragma once

#include "data/model/tunora_models.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace vt {

// Songs travel to QML as maps of their stored form plus what rows show ("subtitle"), and
// come back from QML through the same readers, so a row hands the player the whole song.
[[nodiscard]] QVariantMap tunoraSongMap(const TunoraSong& song);
[[nodiscard]] QVariantList tunoraSongMaps(const QList<TunoraSong>& songs);
[[nodiscard]] TunoraSong tunoraSongOf(const QVariant& map);
[[nodiscard]] QList<TunoraSong> tunoraSongsOf(const QVariantList& maps);

[[nodiscard]] QVariantMap tunoraSheetMap(const TunoraSongSheet& sheet);
[[nodiscard]] QVariantMap tunoraSingerMap(const TunoraSinger& singer);
[[nodiscard]] QVariantMap tunoraAlbumMap(const TunoraAlbum& album);
[[nodiscard]] QVariantMap tunoraBannerMap(const TunoraBanner& banner);

// Whole minutes, ":" and two-digit seconds ("0:00", "3:07", "75:03").
[[nodiscard]] QString tunoraTimeText(qint64 ms);
// The first line of an error text, trimmed, cut to 80 characters and "…" when longer.
[[nodiscard]] QString tunoraReasonOf(const QString& error);

} // namespace vt
