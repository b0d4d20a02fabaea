/*
 * Lets the user pick a screen or window to share. show() lists the sources, labels them and puts
 * them in a model made for that one opening, then starts a thumbnail task for each row and waits
 * for the sheet. Pictures arrive on their own through setThumbnail() and update their rows. The
 * result has three forms: no value when dismissed, a choice without a sourceId when there was
 * nothing to list, and a filled choice.
 */
#include "features/call/screen_share_picker.h"

#include "core/i18n/app_i18n.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QQuickItem>
#include <QUrl>

namespace vt {

namespace {

// Three tries have two pauses between them, so a source that keeps returning null images is given
// up after about 500 ms of waiting.
constexpr int kThumbnailTries = 3;
constexpr qint64 kThumbnailRetryMs = 250;
const QSize kThumbnailSize(96, 54);

// The id is copied into the closure because the tries may run long after the caller's string is
// gone. The sources object is held by reference and must outlive them.
std::function<std::optional<QImage>()> askFor(DesktopCaptureSources& sources, const QString& id)
{
    return [&sources, id]() { return sources.thumbnail(id, kThumbnailSize); };
}

// One row's picture, for as long as its rows are shown.
OwnedTask<> fetchThumbnail(ScreenShareSourceModel* model, int row,
    std::function<std::optional<QImage>()> ask, Clock* clock);

} // namespace

// Screens come first and windows after, each group in its listed order. Only screens from the
// second on get a number: window A, screen, screen becomes the plain screen label, the label with
// 2, then A.
QList<ScreenShareEntry> labelScreenShareEntries(
    const QList<DesktopCaptureSource>& sources, const AppI18n& i18n)
{
    QList<ScreenShareEntry> out;
    const QString screen = i18n.t(QStringLiteral("call.sharePickScreen"));
    int screens = 0;
    for (const DesktopCaptureSource& s : sources) {
        if (s.kind == DesktopCaptureSource::Kind::screen) {
            ++screens;
            out << ScreenShareEntry { s,
                screens == 1 ? screen : screen + QLatin1Char(' ') + QString::number(screens) };
        }
    }
    for (const DesktopCaptureSource& s : sources) {
        if (s.kind != DesktopCaptureSource::Kind::screen) {
            out << ScreenShareEntry { s, s.name };
        }
    }
    return out;
}

QCoro::Task<std::optional<QImage>> sourceThumbnail(
    std::function<std::optional<QImage>()> ask, Clock& clock)
{
    for (int attempt = 1; attempt <= kThumbnailTries; ++attempt) {
        std::optional<QImage> image;
        try {
            image = ask();
        } catch (const std::exception& e) {
            log::line(
                QStringLiteral("[通话] 取缩略图失败（当没有）：") + QString::fromUtf8(e.what()));
        }
        // An empty optional is final, whether the source has no picture or ask() threw. Only a
        // null image, handled below, is worth another try.
        if (!image) {
            co_return std::nullopt;
        }
        if (!image->isNull()) {
            co_return image;
        }
        if (attempt < kThumbnailTries) {
            co_await clock.sleep(kThumbnailRetryMs);
        }
    }
    co_return std::nullopt;
}

// The thumbnail list is sized from m_entries because the parameter has already been moved from.
// Each row starts with a null image.
ScreenShareSourceModel::ScreenShareSourceModel(QList<ScreenShareEntry> entries, QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(std::move(entries))
    , m_thumbnails(m_entries.size())
{
}

int ScreenShareSourceModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has to report zero.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ScreenShareSourceModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ScreenShareEntry& e = m_entries.at(index.row());
    switch (role) {
    case SourceIdRole:
        return e.source.id;
    case LabelRole:
        return e.label;
    case ThumbnailRole:
        return m_thumbnails.at(index.row());
    case IsScreenRole:
        return e.source.kind == DesktopCaptureSource::Kind::screen;
    default:
        return {};
    }
}

QHash<int, QByteArray> ScreenShareSourceModel::roleNames() const
{
    return { { SourceIdRole, "sourceId" }, { LabelRole, "label" }, { ThumbnailRole, "thumbnail" },
        { IsScreenRole, "isScreen" } };
}

void ScreenShareSourceModel::setThumbnail(int row, const QImage& image)
{
    // Out-of-range rows are dropped, which keeps the write below and the index in the signal
    // valid.
    if (row < 0 || row >= m_thumbnails.size()) {
        return;
    }
    m_thumbnails[row] = image;
    const QModelIndex i = index(row);
    // Naming the one changed role spares views from reading the label and id again for each
    // picture.
    Q_EMIT dataChanged(i, i, { ThumbnailRole });
}

ScreenSharePicker::ScreenSharePicker(
    DesktopCaptureSources& sources, Dialogs& dialogs, AppI18n& i18n, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
    , m_dialogs(dialogs)
    , m_i18n(i18n)
    , m_clock(clock)
{
}

namespace {

OwnedTask<> fetchThumbnail(ScreenShareSourceModel* model, int row,
    std::function<std::optional<QImage>()> ask, Clock* clock)
{
    const std::optional<QImage> image = co_await sourceThumbnail(std::move(ask), *clock);
    // Without a picture the row keeps its null image and stays selectable.
    if (image) {
        model->setThumbnail(row, *image);
    }
}

} // namespace

QCoro::Task<std::optional<ScreenShareChoice>> ScreenSharePicker::show(
    QQuickItem* context, bool allowAudio)
{
    QPointer<QQuickItem> screen(context);
    QList<DesktopCaptureSource> listed;
    try {
        listed = m_sources.list();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 取可共享的屏幕/窗口列表失败（当没有）：")
            + QString::fromUtf8(e.what()));
    }
    // The item is tracked through a QPointer and may be gone once listing returns. The sheet needs
    // it, so this ends like a dismissal.
    if (!screen) {
        co_return std::nullopt;
    }
    if (listed.isEmpty()) {
        // Covers a failed listing as well as an empty one. The choice has a value but no sourceId,
        // which lets a caller tell this from a dismissed sheet.
        co_return ScreenShareChoice {};
    }
    // The rows and their pictures belong to this opening only.
    auto* model = new ScreenShareSourceModel(labelScreenShareEntries(listed, m_i18n), this);
    // The model is a child of the picker, so it dies with the picker if that is destroyed while
    // the sheet is open. The guarded pointer makes the cleanup after the wait skip it then.
    QPointer<ScreenShareSourceModel> rows(model);
    for (int row = 0; row < model->rowCount(); ++row) {
        // Each row has its own task, so the retry pauses of one source do not hold up the pictures
        // of the others.
        spawn(fetchThumbnail(
                  model, row, askFor(m_sources, model->entries().at(row).source.id), &m_clock),
            QStringLiteral("[通话]"), QStringLiteral("缩略图"));
    }
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    options.maxWidth = 420;
    const QVariantMap properties { { QStringLiteral("sources"), QVariant::fromValue(model) },
        { QStringLiteral("allowAudio"), allowAudio } };
    const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/Call/ScreenSharePickerSheet.qml"));
    const QVariant result
        = co_await m_dialogs.showAppSheet(screen, sheet, properties, QColor(Qt::white), options);
    if (rows) {
        rows->deleteLater();
    }
    const QVariantMap picked = result.toMap();
    // Dismissing the sheet gives no valid result, and a result that names no source is treated the
    // same way.
    if (!result.isValid() || !picked.contains(QStringLiteral("sourceId"))) {
        co_return std::nullopt;
    }
    ScreenShareChoice choice;
    choice.sourceId = picked.value(QStringLiteral("sourceId")).toString();
    // Audio needs both the caller's permission and the user's tick, so a sheet result cannot turn
    // it on when allowAudio is false.
    choice.withAudio = allowAudio && picked.value(QStringLiteral("withAudio")).toBool();
    co_return choice;
}

} // namespace vt
