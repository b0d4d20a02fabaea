/*
 * Lists the screens and windows of an X11 desktop, takes thumbnails of them and tells whether a
 * window can be captured. Screens come from Qt, while window lists, names and states are read over
 * xcb through XConnection, whose queries need ok() to be true first. Ids made by list() go back
 * into thumbnail(), where the "screen:" prefix leads to a screen and other ids are parsed by
 * windowHandleOf(). list() and desktopWindowState() close their connection before returning,
 * whereas the probe keeps one open.
 */
#include "core/platform/desktop_capture_sources.h"

#include "core/util/log.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

namespace vt {

namespace {

const QString kScreenPrefix = QStringLiteral("screen:");

// A connection of our own to the session's display, closed with its owner.
class XConnection {
public:
    XConnection()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            return;
        }
        int screenIndex = 0;
        m_c = xcb_connect(nullptr, &screenIndex);
        // xcb_connect() returns an object even when it fails, so it has to be disconnected here
        // too; the null m_c then makes ok() false.
        if (xcb_connection_has_error(m_c)) {
            xcb_disconnect(m_c);
            m_c = nullptr;
            return;
        }
        // screenIndex comes from the display name: with ":0.1" it is 1, so the loop steps once, to
        // the second root. Running out of screens leaves m_root at 0 and ok() false.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; it.rem && i < screenIndex; ++i) {
            xcb_screen_next(&it);
        }
        m_root = it.rem ? it.data->root : 0;
    }
    ~XConnection()
    {
        if (m_c) {
            xcb_disconnect(m_c);
        }
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    [[nodiscard]] bool ok() const { return m_c && m_root; }
    [[nodiscard]] xcb_connection_t* c() const { return m_c; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }

    // Asks only for an existing atom (the 1), so a name no client has interned gives
    // XCB_ATOM_NONE, which property() answers with empty bytes. The reply is heap memory the
    // caller must free, here and in the queries below; free() accepts null.
    [[nodiscard]] xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 1, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // The values of a property (empty when the window or the property is missing).
    [[nodiscard]] QByteArray property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) const
    {
        if (prop == XCB_ATOM_NONE) {
            return {};
        }
        // The length counts 4-byte units, so up to 256 KiB is read and a longer value is cut
        // there. A property of another type than the one asked for comes back with no bytes.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, prop, type, 0, 1 << 16), nullptr);
        QByteArray out;
        if (reply && reply->type != XCB_ATOM_NONE) {
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return out;
    }

    // Reads a root property as packed 32-bit window ids, so 8 bytes give two; the division drops
    // an incomplete tail.
    [[nodiscard]] QList<xcb_window_t> windows(xcb_atom_t list) const
    {
        QList<xcb_window_t> out;
        const QByteArray raw = property(m_root, list, XCB_ATOM_WINDOW);
        const auto* ids = reinterpret_cast<const xcb_window_t*>(raw.constData());
        for (qsizetype i = 0; i < raw.size() / qsizetype(sizeof(xcb_window_t)); ++i) {
            out << ids[i];
        }
        return out;
    }

    // Viewable means that the window and all its ancestors are mapped; input-only windows are
    // refused because they have no pixels. A missing window gives no reply and so false.
    [[nodiscard]] bool viewable(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t* reply
            = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        const bool ok = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE
            && reply->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        std::free(reply);
        return ok;
    }

    // Whether the window exists at all.
    [[nodiscard]] bool exists(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t* reply
            = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        const bool ok = reply != nullptr;
        std::free(reply);
        return ok;
    }

    // Looks for the hidden flag in the window's state list; a window without that list counts as
    // not hidden.
    [[nodiscard]] bool hidden(xcb_window_t w) const
    {
        const xcb_atom_t state = atom("_NET_WM_STATE");
        const xcb_atom_t hiddenAtom = atom("_NET_WM_STATE_HIDDEN");
        const QByteArray raw = property(w, state, XCB_ATOM_ATOM);
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(raw.constData());
        for (qsizetype i = 0; i < raw.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
            if (atoms[i] == hiddenAtom) {
                return true;
            }
        }
        return false;
    }

    // Prefers the UTF-8 title and falls back to the older Latin-1 one when the first is missing or
    // blank. A title of nothing but blanks is trimmed to empty, which list() skips.
    [[nodiscard]] QString name(xcb_window_t w) const
    {
        const QByteArray utf8 = property(w, atom("_NET_WM_NAME"), atom("UTF8_STRING")).trimmed();
        if (!utf8.isEmpty()) {
            return QString::fromUtf8(utf8);
        }
        return QString::fromLatin1(property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).trimmed());
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
};

class X11CaptureSources final : public DesktopCaptureSources {
public:
    QList<DesktopCaptureSource> list() override
    {
        QList<DesktopCaptureSource> out;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (qsizetype i = 0; i < screens.size(); ++i) {
            out << DesktopCaptureSource { kScreenPrefix + QString::number(i), screens.at(i)->name(),
                DesktopCaptureSource::Kind::screen };
        }
        // With no display named, the screens alone are a valid answer; a display that is named but
        // can't be reached throws below instead.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            return out;
        }
        XConnection x;
        if (!x.ok()) {
            throw std::runtime_error("cannot reach the X display");
        }
        // The window manager's list when there is one; without one, the root's mapped
        // children.
        QList<xcb_window_t> candidates = x.windows(x.atom("_NET_CLIENT_LIST"));
        const bool managed = !candidates.isEmpty();
        if (!managed) {
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(x.c(), xcb_query_tree(x.c(), x.root()), nullptr);
            if (tree) {
                const xcb_window_t* kids = xcb_query_tree_children(tree);
                for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                    candidates << kids[i];
                }
                std::free(tree);
            }
        }
        for (xcb_window_t w : candidates) {
            // Windows from the manager's list are kept even when unmapped, so minimised ones stay
            // on offer; raw children of the root must be viewable, since unmapped ones are among
            // them.
            if (!managed && !x.viewable(w)) {
                continue;
            }
            const QString name = x.name(w);
            // A window that closed after the list was read has no properties left, so it drops out
            // here along with the untitled ones.
            if (name.isEmpty()) {
                continue;
            }
            out << DesktopCaptureSource { QString::number(w), name,
                DesktopCaptureSource::Kind::window };
        }
        return out;
    }

    std::optional<QImage> thumbnail(const QString& id, QSize size) override
    {
        QPixmap shot;
        if (id.startsWith(kScreenPrefix)) {
            bool ok = false;
            const int index = id.mid(kScreenPrefix.size()).toInt(&ok);
            const QList<QScreen*> screens = QGuiApplication::screens();
            // "screen:1" gives index 1, checked against the present screens because one may have
            // been unplugged since list() ran.
            if (!ok || index < 0 || index >= screens.size()) {
                return std::nullopt;
            }
            shot = screens.at(index)->grabWindow(0);
        } else {
            const std::optional<quint64> handle = windowHandleOf(id);
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!handle || !screen) {
                return std::nullopt;
            }
            shot = screen->grabWindow(WId(*handle));
        }
        // An empty image says there is nothing to show yet, as distinct from nullopt for an id
        // that fits no source.
        if (shot.isNull()) {
            return QImage();
        }
        // size is a box, not the exact result: 1920x1080 fitted into 320x320 gives 320x180.
        return shot.toImage().scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
};

} // namespace

std::unique_ptr<DesktopCaptureSources> makeDesktopCaptureSources()
{
    return std::make_unique<X11CaptureSources>();
}

std::optional<DesktopWindowProbe> desktopWindowProbe()
{
    // Shared because std::function needs a copyable callable and XConnection can't be copied; the
    // connection closes with the last copy of the probe.
    auto x = std::make_shared<XConnection>();
    if (!x->ok()) {
        log::line(QStringLiteral("[群通话] 装不上 Win32 窗口状态绑定（不盯最小化了）：")
            + QStringLiteral("no X display"));
        return std::nullopt;
    }
    // Exists and mapped (a minimised or withdrawn window is unmapped), and not hidden by the
    // window manager; asked in that order.
    return DesktopWindowProbe([x](quint64 handle) {
        const auto w = xcb_window_t(handle);
        // X ids have 32 bits: without the range check 0x100000001 would be cut to 1 and another
        // window's state returned.
        return handle <= 0xFFFFFFFFu && x->viewable(w) && !x->hidden(w);
    });
}

DesktopWindowState desktopWindowState(quint64 handle)
{
    // A handle that can't be an X id counts as gone even when there is no display to ask.
    if (handle == 0 || handle > 0xFFFFFFFFu) {
        return DesktopWindowState::gone;
    }
    XConnection x;
    if (!x.ok()) {
        return DesktopWindowState::unknown;
    }
    const auto w = xcb_window_t(handle);
    // Asked before viewable(), which is false for a missing window as well and would turn gone
    // into hidden.
    if (!x.exists(w)) {
        return DesktopWindowState::gone;
    }
    return x.viewable(w) && !x.hidden(w) ? DesktopWindowState::shown : DesktopWindowState::hidden;
}

std::optional<QRect> desktopScreenArea(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size()) {
        return std::nullopt;
    }
    // Device pixels: X knows nothing of Qt's scaling.
    const QRect g = screens.at(index)->geometry();
    const qreal ratio = screens.at(index)->devicePixelRatio();
    return QRect(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
        qRound(g.height() * ratio));
}

std::optional<quint64> windowHandleOf(const std::optional<QString>& sourceId)
{
    const QString id = sourceId.value_or(QString()).trimmed();
    if (id.isEmpty() || id == u"0") {
        return std::nullopt;
    }
    bool ok = false;
    qint64 value = 0;
    QString digits = id;
    bool negative = false;
    // The sign is taken off first so that it can stand before "0x": "+0x1A" gives 26. Text that is
    // no number, or overflows 64 bits, leaves ok false.
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        value = digits.mid(2).toLongLong(&ok, 16);
    } else {
        value = digits.toLongLong(&ok, 10);
    }
    // toLongLong() accepts a sign of its own, so a second one, as in "+-5", has to be turned away
    // here.
    if (!ok || digits.isEmpty() || digits.at(0) == u'+' || digits.at(0) == u'-') {
        return std::nullopt;
    }
    // "-5" becomes -5 here and is turned down by the check below, as "0x0" is for being zero.
    if (negative) {
        value = -value;
    }
    if (value <= 0) {
        return std::nullopt;
    }
    return quint64(value);
}

} // namespace vt
