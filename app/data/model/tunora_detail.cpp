/*
 * Assembles a detail page from answers that arrive separately. tunoraDetailPieces names the first
 * requests, with lays each answer over the record, and tunoraDetailFollowUp tells whether a
 * sheet's songs must still be requested.
 */
#include "data/model/tunora_detail.h"

namespace vt {

bool TunoraDetail::isEmpty() const
{
    // An answered but empty list counts as nothing, the same as a list that was not answered.
    const bool noSongs = !songs || songs->isEmpty();
    const bool noAlbums = !albums || albums->isEmpty();
    return !sheet && !singer && !album && noSongs && noAlbums;
}

TunoraDetail TunoraDetail::with(const TunoraDetail& answer) const
{
    TunoraDetail next = *this;
    if (answer.sheet) {
        next.sheet = answer.sheet;
    }
    if (answer.singer) {
        next.singer = answer.singer;
    }
    if (answer.album) {
        next.album = answer.album;
    }
    if (answer.albums) {
        next.albums = answer.albums;
    }
    // Runs after the sheet was taken over, so songs also go into a sheet that came in the same
    // answer. songList looks there first.
    if (answer.songs) {
        if (next.sheet) {
            next.sheet = next.sheet->copyWith(*answer.songs);
        } else {
            next.songs = answer.songs;
        }
    }
    return next;
}

QList<TunoraSong> TunoraDetail::songList() const
{
    if (sheet) {
        return sheet->songList;
    }
    if (album) {
        return album->songList;
    }
    return songs.value_or(QList<TunoraSong>());
}

QList<TunoraDetailPiece> tunoraDetailPieces(TunoraDetailKind kind)
{
    switch (kind) {
    case TunoraDetailKind::singer:
        return { TunoraDetailPiece::singer, TunoraDetailPiece::singerSongs,
            TunoraDetailPiece::singerAlbums };
    case TunoraDetailKind::album:
        return { TunoraDetailPiece::album };
    case TunoraDetailKind::sheet:
        break;
    }
    return { TunoraDetailPiece::sheet };
}

std::optional<TunoraDetailPiece> tunoraDetailFollowUp(const TunoraDetail& answer)
{
    // A sheet with songCount 12 and no songs needs the second request; with songCount 0 it really
    // is empty. The answer to that request carries no sheet, so it asks for nothing further.
    if (answer.sheet && answer.sheet->songList.isEmpty() && answer.sheet->songCount > 0) {
        return TunoraDetailPiece::sheetSongs;
    }
    return std::nullopt;
}

} // namespace vt
