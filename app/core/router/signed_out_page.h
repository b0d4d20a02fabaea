#pragma once

#include <QList>
#include <QUrl>

#include <functional>
#include <utility>

namespace vt {

// The files the page a start without a stored user opens on is made from (the sign-in page
// and the layout it picks for the window), as the feature that owns that page names them. The
// engine has the QML loader's thread read them while the splash is drawn, so that a signed-in
// start never pays for them.
class SignedOutPage {
public:
    // The files for a window `width` logical pixels wide.
    using Files = std::function<QList<QUrl>(double width)>;

    void setFiles(Files files) { m_files = std::move(files); }
    [[nodiscard]] QList<QUrl> files(double width) const
    {
        return m_files ? m_files(width) : QList<QUrl> {};
    }

private:
    Files m_files;
};

} // namespace vt
