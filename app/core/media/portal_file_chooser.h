#pragma once

#include "core/media/media_picker.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace vt {

// Opens files through the desktop's file-chooser portal (org.freedesktop.portal.FileChooser)
// without blocking the event loop: the call returns a request object whose Response signal
// carries the choice. Where no portal answers the call, `fallback` chooses instead.
class PortalFileChooser final : public QObject, public FileChooser {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";

    PortalFileChooser(
        QDBusConnection bus, std::unique_ptr<FileChooser> fallback, QObject* parent = nullptr);

    QCoro::Task<QList<QUrl>> chooseFiles(QString filter) override;

    // One portal filter from Qt's form: "Images (*.png *.jpg)" gives the name "Images" and
    // the globs; a bare "*.png *.jpg" is named after its globs.
    struct Filter {
        QString name;
        QStringList globs;
    };
    [[nodiscard]] static Filter filterOf(const QString& qtFilter);

private:
    [[nodiscard]] QString requestPath(const QString& token) const;

    QDBusConnection m_bus;
    std::unique_ptr<FileChooser> m_fallback;
    quint64 m_requests = 0;
};

// On the wire a filter is (sa(us)): its name and (0, glob) rules.
QDBusArgument& operator<<(QDBusArgument& out, const PortalFileChooser::Filter& filter);
const QDBusArgument& operator>>(const QDBusArgument& in, PortalFileChooser::Filter& filter);

} // namespace vt

Q_DECLARE_METATYPE(vt::PortalFileChooser::Filter)
