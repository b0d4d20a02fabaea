/*
 * Shows a QR code for the signed-in user or a group and saves it as a PNG card. The user's data is
 * read live from the session, while a group's is fetched by start through loadGroup and kept in
 * members. The page's properties share one changed signal. Saving takes a snapshot of the shown
 * values and passes it to saveCardOf, which fetches the avatar, has renderCard paint the card and
 * gives the file to the MediaSaver without touching the controller.
 */
#include "features/mine/qr_code_controller.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/store/session_store.h"
#include "domain/group_admin/group_admin_repository.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QUrl>

#include <cmath>
#include <exception>

namespace vt {

namespace {

const QString kQrTag = QStringLiteral("[二维码]");

// Up to `maxLines` lines of `text` wrapped to `width`, the last one elided when more follow.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line, so it must come before textLength is read.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just its own share, and elides
        // it. With maxLines 2 this happens at the second line; a rest that fits comes back
        // unchanged.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Trimmed because a line broken at a word keeps its trailing space, which would push the
        // centred text aside.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Draws `lines` centred in a column of `width` from `top`; answers the height used.
qreal drawLines(QPainter& p, const QStringList& lines, const QFont& font, qreal left, qreal top,
    qreal width, qreal lineHeight)
{
    // Sets the font but not the pen: the colour is whatever the caller chose before.
    p.setFont(font);
    qreal y = top;
    for (const QString& line : lines) {
        p.drawText(QRectF(left, y, width, lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    return y - top;
}

void drawPersonIcon(QPainter& p, const QRectF& box, qreal size)
{
    const QPointF c = box.center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xBB, 0xBB, 0xBB));
    const qreal head = size * 0.42;
    p.drawEllipse(QPointF(c.x(), c.y() - size * 0.18), head / 2, head / 2);
    QPainterPath body;
    const QRectF shoulders(c.x() - size * 0.38, c.y() + size * 0.08, size * 0.76, size * 0.6);
    body.moveTo(shoulders.left(), shoulders.center().y());
    // Runs clockwise from the left end over the top to the right end, giving the upper half of the
    // ellipse as shoulders.
    body.arcTo(shoulders, 180, -180);
    body.closeSubpath();
    // The clip ends 0.38 of the size below the centre. The ellipse starts at 0.08 and is 0.6 high,
    // so its middle is also at 0.08 + 0.3 = 0.38 and the flat edge lies on the clip.
    p.drawPath(body.intersected([&] {
        QPainterPath clip;
        clip.addRect(QRectF(box.left(), box.top(), box.width(), c.y() + size * 0.38 - box.top()));
        return clip;
    }()));
}

// The save is the user's: it goes on, toasts included, when the page closes meanwhile (the
// services outlive the page). The saved file's path, none when it failed.
QCoro::Task<std::optional<QString>> saveCardOf(QrCodeController::Services services,
    QString avatarUrl, QString nameLine, QString code, QString hintText, QString fileName)
{
    // The references come from the coroutine's own copy of Services, and the texts are passed by
    // value, so nothing here points into the controller.
    MediaSaver& saver = services.saver;
    NoticeBus& notices = services.notices;
    AppI18n& i18n = services.i18n;
    try {
        QImage avatarPicture;
        if (!avatarUrl.isEmpty()) {
            // A picture that cannot be had leaves the placeholder.
            try {
                // A hash of the address gives a name of fixed length made of hex digits only, and
                // the same address gives the same name again.
                const QString cacheName = QString::fromLatin1(
                    QCryptographicHash::hash(avatarUrl.toUtf8(), QCryptographicHash::Sha1).toHex());
                const QString local = co_await saver.download(avatarUrl, cacheName);
                avatarPicture.load(local);
            } catch (const std::exception& e) {
                log::line(kQrTag + QStringLiteral(" 头像取不到：") + QString::fromUtf8(e.what()));
            }
        }
        // Scale 2 makes the 360 logical pixels 720 device pixels wide.
        const QImage card
            = QrCodeController::renderCard(avatarPicture, nameLine, code, hintText, 2.0);
        // A private folder of its own: another user of the machine cannot plant the file.
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        QFile file(path);
        // The checks run left to right and stop at the first failure, so nothing is written
        // without a card, a folder and an open file. The flush brings out write errors that
        // buffering would hide until the file is closed.
        if (card.isNull() || !folder.isValid() || !file.open(QIODevice::WriteOnly)
            || !card.save(&file, "PNG") || !file.flush()) {
            throw std::runtime_error("图片写不出来");
        }
        // Closed so that the saver reads a complete file. The temporary folder is deleted when
        // this scope ends, which is why the saver is awaited inside it.
        file.close();
        // The saver never replaces an earlier picture: a taken name gets a number.
        const QString savedPath = co_await saver.saveImageToGallery(path, fileName);
        notices.toast(i18n.t(savedMediaToastKey()));
        co_return savedPath;
    } catch (const std::exception& e) {
        // Rendering, writing and the gallery step share this one toast; only the log tells them
        // apart. The caller sees an empty optional.
        log::line(kQrTag + QStringLiteral(" 存相册失败：") + QString::fromUtf8(e.what()));
        notices.toast(i18n.t(QStringLiteral("common.notAuth")));
    }
    co_return std::nullopt;
}

} // namespace

QrCodeController::QrCodeController(Services services, QString groupId, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_groupId(std::move(groupId))
{
    // Three sources feed the one signal: the session for the user's own data, the flags for
    // canScan, and the language for the name and hint texts.
    connect(&m_services.session, &SessionStore::stateChanged, this, &QrCodeController::changed);
    connect(&m_services.flags, &DesktopFlags::featuresChanged, this, &QrCodeController::changed);
    connect(&m_services.i18n, &AppI18n::changed, this, &QrCodeController::changed);
}

// Empty until a group's data has arrived, or when nobody is signed in; save() relies on that to
// refuse an empty code.
QString QrCodeController::content() const
{
    if (isGroup()) {
        return m_groupCode;
    }
    const auto& user = m_services.session.state().user;
    return user ? user->qrUrl : QString();
}

QString QrCodeController::avatar() const
{
    if (isGroup()) {
        return m_groupAvatar;
    }
    const auto& user = m_services.session.state().user;
    return user ? user->avatar : QString();
}

QString QrCodeController::name() const
{
    if (isGroup()) {
        return m_services.i18n.t(QStringLiteral("user.group")) + QLatin1Char(' ') + m_groupName;
    }
    const auto& user = m_services.session.state().user;
    return user ? user->name() : QString();
}

// The name line on the saved card: a group gets a full-width colon after the label, where name()
// puts a space.
QString QrCodeController::saveName() const
{
    if (isGroup()) {
        return m_services.i18n.t(QStringLiteral("user.group")) + QStringLiteral("：") + m_groupName;
    }
    const auto& user = m_services.session.state().user;
    return user ? user->name() : QString();
}

// A group's hint joins two translated texts, the second with the expiry filled in for `date`. That
// value is empty until loadGroup has succeeded.
QString QrCodeController::hint() const
{
    if (!isGroup()) {
        return m_services.i18n.t(QStringLiteral("user.scanToFriend"));
    }
    return m_services.i18n.t(QStringLiteral("user.sevenLimit"))
        + m_services.i18n.t(
            QStringLiteral("group.qrExpire"), { { QStringLiteral("date"), m_expiry } });
}

bool QrCodeController::canScan() const
{
    return !m_services.flags.features();
}

void QrCodeController::start()
{
    if (m_started || !isGroup()) {
        return;
    }
    // Set before the load starts and not cleared later, so calling start again does not fetch
    // again, even after a failed load.
    m_started = true;
    spawn(loadGroup(), kQrTag, QStringLiteral("群资料取不到"));
}

OwnedTask<> QrCodeController::loadGroup()
{
    m_loading = true;
    Q_EMIT changed();
    try {
        // The REST layer shows the failure itself.
        const GroupJoinInfo info = co_await m_services.groups.joinInfo(m_groupId);
        // There is no suspension between these four assignments, so the page gets the group as a
        // whole with the changed signal below.
        m_groupName = outside::shownName(info.name);
        m_groupAvatar = info.avatar;
        m_expiry = info.qrExpire;
        m_groupCode = info.qrUrl;
    } catch (const ApiException& e) {
        log::line(kQrTag + QStringLiteral(" 群资料取不到：") + e.message());
    }
    // Reached after an ApiException too. The code then stays as it was, empty on a first load, and
    // save() does nothing.
    m_loading = false;
    Q_EMIT changed();
}

void QrCodeController::save()
{
    // While a group is loading its code and name are not settled, so saving waits for the user to
    // try again.
    if (m_saving || m_loading || content().isEmpty()) {
        return;
    }
    spawn(saveNow(), kQrTag, QStringLiteral("存相册失败"));
}

OwnedTask<> QrCodeController::saveNow()
{
    const QString fileName
        = (isGroup() ? QStringLiteral("qrcode-group") : QStringLiteral("qrcode-me"))
        + QStringLiteral(".png");
    // Taken before the first suspension, so the card shows what the page showed at the click even
    // if the session or language changes during the download.
    const QString avatarUrl = avatar();
    const QString nameLine = saveName();
    const QString code = content();
    const QString hintText = hint();
    m_saving = true;
    Q_EMIT changed();
    const std::optional<QString> savedPath
        = co_await saveCardOf(m_services, avatarUrl, nameLine, code, hintText, fileName);
    // Emitted while m_saving is still true; the flag falls only after the listeners have run.
    if (savedPath) {
        Q_EMIT saved(*savedPath);
    }
    m_saving = false;
    Q_EMIT changed();
}

void QrCodeController::scan()
{
    m_services.router.push(QStringLiteral("/index/scan"));
}

void QrCodeController::back()
{
    if (!m_services.router.pop()) {
        m_services.router.go(QStringLiteral("/"));
    }
}

QImage QrCodeController::renderCard(const QImage& avatarPicture, const QString& nameLine,
    const QString& content, const QString& hint, qreal scale)
{
    QImage modules;
    try {
        modules = av::qrEncoder().modules(content);
    } catch (const AudioError& e) {
        log::warn(kQrTag, u"无法绘制二维码", e.message());
    }
    // A text that cannot be encoded ends up here as well and yields a null image, which saveCardOf
    // treats as a failure. Past this point the module count is not zero, so it can be divided by
    // below.
    if (modules.isNull()) {
        return {};
    }
    // Logical pixels: the 750-unit design scaled by 0.48.
    constexpr qreal kWidth = 360;
    constexpr qreal kPad = 57.6;
    constexpr qreal kAvatar = 72;
    constexpr qreal kCodePad = 21.6;
    constexpr qreal kCode = 201.6;
    // 360 - 2 * 57.6 = 244.8, which is also the code with its padding, 201.6 + 2 * 21.6, so text
    // and code share the same column.
    const qreal inner = kWidth - 2 * kPad;

    // Pixel sizes are whole numbers: the design's 17.28 and 11.04 round to the nearest.
    QFont nameFont;
    nameFont.setPixelSize(17);
    nameFont.setWeight(QFont::DemiBold);
    QFont hintFont;
    hintFont.setPixelSize(11);
    const QStringList nameLines = wrappedLines(nameLine, nameFont, inner, 2);
    const QStringList hintLines = wrappedLines(hint, hintFont, inner, 2);
    // Line heights keep the unrounded design sizes, 24.192 and 16.56, although the fonts use whole
    // pixels.
    const qreal nameLineHeight = 17.28 * 1.4;
    const qreal hintLineHeight = 11.04 * 1.5;
    // Needs the wrapped lines, so the text is measured before the image exists. One name line and
    // one hint line give 547.632, which at scale 2 becomes 1095.264 and is rounded up to 1096
    // pixels. A block added to the drawing below must be added here too.
    const qreal height = kPad + kAvatar + 17.28 + nameLines.size() * nameLineHeight + 28.8
        + (kCode + 2 * kCodePad) + 28.8 + hintLines.size() * hintLineHeight + kPad;

    QImage image(QSize(int(std::ceil(kWidth * scale)), int(std::ceil(height * scale))),
        QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on coordinates are logical; only the avatar scaling and the module size still
    // reckon in device pixels.
    p.scale(scale, scale);

    qreal y = kPad;
    const QRectF avatarBox((kWidth - kAvatar) / 2, y, kAvatar, kAvatar);
    QPainterPath rounded;
    rounded.addRoundedRect(avatarBox, 11.52, 11.52);
    p.fillPath(rounded, QColor(0xF0, 0xF0, 0xF0));
    if (!avatarPicture.isNull()) {
        // Save and restore confine the clip to the picture, so the border drawn next keeps its
        // full width.
        p.save();
        p.setClipPath(rounded);
        // Fills the square and crops the overhang evenly. At scale 2 the square is 144 pixels: a
        // 300 by 200 picture becomes 216 by 144, and the source starts at (216 - 144) / 2 = 36.
        const QImage cover = avatarPicture.scaled(QSize(int(kAvatar * scale), int(kAvatar * scale)),
            Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect source((cover.width() - int(kAvatar * scale)) / 2,
            (cover.height() - int(kAvatar * scale)) / 2, int(kAvatar * scale),
            int(kAvatar * scale));
        p.drawImage(avatarBox, cover, source);
        p.restore();
    } else {
        drawPersonIcon(p, avatarBox, 43.2);
    }
    p.setPen(QPen(QColor(0xE5, 0xE5, 0xE5), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded);
    y += kAvatar + 17.28;

    p.setPen(QColor(0x19, 0x19, 0x19));
    y += drawLines(p, nameLines, nameFont, kPad, y, inner, nameLineHeight) + 28.8;

    // Whole device pixels per module keep the edges sharp for a camera.
    const qreal codeLeft = kPad + kCodePad;
    const qreal codeTop = y + kCodePad;
    const int count = modules.width();
    // With 29 modules at scale 2, 403.2 / 29 rounds down to 13 device pixels, or 6.5 logical ones.
    // The code is then 188.5 wide, and the offset (201.6 - 188.5) / 2 = 6.55 centres it. The
    // minimum of 1 keeps modules from vanishing when there are more of them than pixels.
    const int devicePerModule = std::max(1, int(std::floor(kCode * scale / count)));
    const qreal module = devicePerModule / scale;
    const qreal offset = (kCode - module * count) / 2;
    // Smoothing would grey the module edges wherever the code's origin falls between two device
    // pixels; it is turned on again for the text.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int row = 0; row < modules.height(); ++row) {
        const uchar* line = modules.constScanLine(row);
        for (int col = 0; col < count; ++col) {
            // The encoder's image holds one byte per module, and 0 is a dark one; light modules
            // are left as the white background.
            if (line[col] == 0) {
                p.drawRect(QRectF(codeLeft + offset + col * module, codeTop + offset + row * module,
                    module, module));
            }
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    y += kCode + 2 * kCodePad + 28.8;

    p.setPen(QColor(0x99, 0x99, 0x99));
    drawLines(p, hintLines, hintFont, kPad, y, inner, hintLineHeight);
    // The painter lets go of the image before its metadata is set and it is returned.
    p.end();
    // The density grows with the scale, 7560 at scale 2, so the card keeps the same physical size
    // while gaining pixels.
    image.setDotsPerMeterX(int(std::lround(3780 * scale)));
    image.setDotsPerMeterY(int(std::lround(3780 * scale)));
    return image;
}

} // namespace vt
