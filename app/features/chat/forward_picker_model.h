#pragma once

#include "data/model/forward_target.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class NoticeBus;

// The forward picker's rows: the candidates filtered by the keyword, each with its selected
// mark. The selection keeps the order in which entries were picked, at most five.
class ForwardPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the forward picker")
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
    static constexpr int kLimit = 5;

    enum Role {
        IdRole = Qt::UserRole + 1, // the user or group id
        LabelRole, // the shown name; a group's carries the group suffix
        AvatarRole, // the avatar address, empty for none
        IsGroupRole, // a group rather than a person
        SelectedRole, // picked
        LastRole
    };
    Q_ENUM(Role)

    ForwardPickerModel(NoticeBus& notices, const AppI18n& i18n, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QString& keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int selectedCount() const { return int(m_selected.size()); }
    // Picked entries in the order they were picked.
    [[nodiscard]] const QList<ForwardTarget>& selected() const { return m_selected; }

    void setCandidates(QList<ForwardTarget> candidates);
    void setFailed();

    // Picks or unpicks the row; a sixth pick is refused with the limit toast.
    Q_INVOKABLE void toggle(int row);
    // True when something is picked; otherwise says to choose someone.
    Q_INVOKABLE bool complete();

Q_SIGNALS:
    void keywordChanged();
    void stateChanged();
    void selectionChanged();

private:
    void refilter();
    [[nodiscard]] bool isSelected(const QString& id) const;

    NoticeBus& m_notices;
    const AppI18n& m_i18n;
    QList<ForwardTarget> m_candidates;
    QList<ForwardTarget> m_rows;
    QList<ForwardTarget> m_selected;
    QString m_keyword;
    bool m_loading = true;
    bool m_failed = false;
};

} // namespace vt
