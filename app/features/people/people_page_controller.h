#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppRouter;

// What every people page's controller shares: the way back and the way to another page.
class PeoplePageController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    explicit PeoplePageController(AppRouter& router, QObject* parent = nullptr);

    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE virtual void goBack();

Q_SIGNALS:
    void canGoBackChanged();

protected:
    // Opens "<path>?id=<encoded id>".
    void pushPage(const char* path, const QString& id);

private:
    AppRouter& m_router;
};

} // namespace vt
