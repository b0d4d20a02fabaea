#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppRouter;
class LinkOpener;

// The confirmation and blocked pages of a link: the address, its host, and the way on.
class LinkPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the link pages' routes")
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString host READ host CONSTANT)
    Q_PROPERTY(bool canContinue READ canContinue CONSTANT)
public:
    LinkPageController(
        QString url, LinkOpener& opener, AppRouter& router, QObject* parent = nullptr);

    [[nodiscard]] const QString& url() const { return m_url; }
    // The host of the link read leniently; "" when it does not parse.
    [[nodiscard]] const QString& host() const { return m_host; }
    // Only web addresses go on: anything else stays on the page.
    [[nodiscard]] bool canContinue() const;

    // The web window when there is one (this page closes), else the in-app web page in its
    // place.
    Q_INVOKABLE void continueToLink();
    Q_INVOKABLE void close();

private:
    QString m_url;
    QString m_host;
    LinkOpener& m_opener;
    AppRouter& m_router;
};

} // namespace vt
