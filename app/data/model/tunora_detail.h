#pragma once

#include "data/model/tunora_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace vt {

// The three detail pages of the music service, one shape: a sheet, a singer or an album.
enum class TunoraDetailKind { sheet, singer, album };

// One request a detail page makes. A singer page asks its three pieces side by side; a sheet
// whose answer came without its songs asks for them after it.
enum class TunoraDetailPiece { sheet, sheetSongs, singer, singerSongs, singerAlbums, album };

// What a detail page holds, or what one of its pieces answered: only the fields of the kind
// (and, for an answer, of the piece) are set.
struct TunoraDetail {
    std::optional<TunoraSongSheet> sheet;
    std::optional<TunoraSinger> singer;
    std::optional<TunoraAlbum> album;
    std::optional<QList<TunoraSong>> songs; // a singer's songs, or a sheet's sent separately
    std::optional<QList<TunoraAlbum>> albums; // a singer's albums

    [[nodiscard]] bool isEmpty() const;
    // This record with the fields of `answer` laid over it; songs sent separately go into
    // the sheet.
    [[nodiscard]] TunoraDetail with(const TunoraDetail& answer) const;
    // The songs the page lists.
    [[nodiscard]] QList<TunoraSong> songList() const;

    friend bool operator==(const TunoraDetail&, const TunoraDetail&) = default;
};

// The pieces a page of `kind` asks for at once.
[[nodiscard]] QList<TunoraDetailPiece> tunoraDetailPieces(TunoraDetailKind kind);
// The piece to ask for after `answer`: a sheet's songs when the sheet came without them.
[[nodiscard]] std::optional<TunoraDetailPiece> tunoraDetailFollowUp(const TunoraDetail& answer);

} // namespace vt
