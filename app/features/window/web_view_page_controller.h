#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppRouter;
class LinkOpener;
class LinkWindowFlags;

// The in-app web page of "/mine/webview": its title and address, and the hand-over to the
// desktop web window, which closes this page where that window is available.
class WebViewPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the web view route")
    Q_PROPERTY(QString title READ title CONSTANT)
    // Only an http or https address is loaded; anything else is treated as no address.
    Q_PROPERTY(QString src READ src CONSTANT)
public:
    WebViewPageController(QString title, QString src, LinkOpener& opener, LinkWindowFlags& flags,
        AppRouter& router, QObject* parent = nullptr);

    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& src() const { return m_src; }

    // After the first frame: nothing without an address or inside the web window; else the
    // web window takes the address and this page closes. True when it was handed over.
    Q_INVOKABLE bool handOverToWindow();
    Q_INVOKABLE void close();

private:
    QString m_title;
    QString m_src;
    LinkOpener& m_opener;
    LinkWindowFlags& m_flags;
    AppRouter& m_router;
};

} // namespace vt
