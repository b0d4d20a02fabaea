#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vt {

// One page of emoji cells: the characters of each cell, "" for a cell left empty.
class EmojiGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        GlyphRole = Qt::UserRole + 1, // the emoji's characters; "" for an empty cell
        LastRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_glyphs.size()); }
    [[nodiscard]] const QStringList& glyphs() const { return m_glyphs; }
    void setGlyphs(const QStringList& glyphs);

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_glyphs;
};

} // namespace vt
