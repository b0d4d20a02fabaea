#pragma once

#include "core/platform/desktop_capture_sources.h"

#include <QAbstractListModel>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class AppI18n;
class Clock;
class Dialogs;

// What the picker returns: the chosen source (none: the platform chooses) and whether the
// computer's sound is shared too.
struct ScreenShareChoice {
    std::optional<QString> sourceId;
    bool withAudio = false;

    bool operator==(const ScreenShareChoice&) const = default;
};

// One row of the picker.
struct ScreenShareEntry {
    DesktopCaptureSource source;
    QString label;
};

// Screens first in their order ("Screen", "Screen 2", ...), then the windows under their names.
[[nodiscard]] QList<ScreenShareEntry> labelScreenShareEntries(
    const QList<DesktopCaptureSource>& sources, const AppI18n& i18n);

// A source's picture for a picker row: up to three asks 250 ms apart while the picture is
// still empty; none at once when the source answers nothing.
[[nodiscard]] QCoro::Task<std::optional<QImage>> sourceThumbnail(
    std::function<std::optional<QImage>()> ask, Clock& clock);

// The picker's rows, with their pictures as they arrive.
class ScreenShareSourceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen-share picker")
public:
    enum Role {
        SourceIdRole = Qt::UserRole + 1, // the capture source's id
        LabelRole, // the row's text
        ThumbnailRole, // the picture (QImage), null until it arrives or when there is none
        IsScreenRole, // a screen rather than a window
        LastRole
    };
    Q_ENUM(Role)

    explicit ScreenShareSourceModel(QList<ScreenShareEntry> entries, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<ScreenShareEntry>& entries() const { return m_entries; }
    void setThumbnail(int row, const QImage& image);

private:
    QList<ScreenShareEntry> m_entries;
    QList<QImage> m_thumbnails;
};

// Opens the screen-share picker sheet: the desktop's screens and windows with pictures, and
// the sound switch. One per engine (the group-call page reads it from the container too).
class ScreenSharePicker : public QObject {
    Q_OBJECT
public:
    ScreenSharePicker(DesktopCaptureSources& sources, Dialogs& dialogs, AppI18n& i18n, Clock& clock,
        QObject* parent = nullptr);

    // The choice, or none when the sheet was dismissed or `context` went away. Without any
    // source it answers at once, without a sheet, with no source and no sound.
    QCoro::Task<std::optional<ScreenShareChoice>> show(QQuickItem* context, bool allowAudio = true);

private:
    DesktopCaptureSources& m_sources;
    Dialogs& m_dialogs;
    AppI18n& m_i18n;
    Clock& m_clock;
};

} // namespace vt
