#pragma once

#include "features/people/people_services.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

// What every people page's controller shares: its services and the way back.
class PeoplePageController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    explicit PeoplePageController(PeopleServices services, QObject* parent = nullptr);

    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE virtual void goBack();

Q_SIGNALS:
    void canGoBackChanged();

protected:
    PeopleServices m_services;
};

} // namespace vt
