/*
 * Serves one page of emoji characters to the grid and picks the lightest way to announce a new
 * page: nothing, changed cells or a full reset.
 */
#include "features/chat_panels/emoji_grid_model.h"

namespace vt {

int EmojiGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_glyphs.size());
}

QVariant EmojiGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != GlyphRole) {
        return {};
    }
    return m_glyphs.at(index.row());
}

QHash<int, QByteArray> EmojiGridModel::roleNames() const
{
    return { { GlyphRole, "glyph" } };
}

void EmojiGridModel::setGlyphs(const QStringList& glyphs)
{
    if (glyphs == m_glyphs) {
        return;
    }
    const bool sameSize = glyphs.size() == m_glyphs.size();
    // With an equal number of cells the view can keep its delegates and just redraw the
    // characters, as when one page of 40 replaces another.
    if (sameSize && !glyphs.isEmpty()) {
        m_glyphs = glyphs;
        Q_EMIT dataChanged(index(0), index(int(m_glyphs.size()) - 1), { GlyphRole });
        return;
    }
    beginResetModel();
    m_glyphs = glyphs;
    endResetModel();
    // No check is needed: equal lists and equal sizes have returned above, so here the count has
    // changed.
    Q_EMIT countChanged();
}

} // namespace vt
