#pragma once

#include "core/util/owned_task.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class DesktopFlags;
class GroupAdminRepository;
class MediaSaver;
class NoticeBus;
class SessionStore;

// The QR code page: the signed-in user's code, or a group's when `groupId` is set, and its
// picture saved to the downloads folder. The code's content is the URL the server issued.
class QrCodeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the QR code page's route")
    Q_PROPERTY(bool group READ isGroup CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool canScan READ canScan NOTIFY changed)

public:
    struct Services {
        SessionStore& session;
        GroupAdminRepository& groups;
        MediaSaver& saver;
        NoticeBus& notices;
        AppI18n& i18n;
        AppRouter& router;
        DesktopFlags& flags;
    };

    QrCodeController(Services services, QString groupId, QObject* parent = nullptr);

    [[nodiscard]] bool isGroup() const { return !m_groupId.isEmpty(); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString content() const;
    [[nodiscard]] QString avatar() const;
    // The header's name line: "<group> <name>" for a group, the user's name otherwise.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString hint() const;
    [[nodiscard]] bool canScan() const;

    // Fetches the group's code once; nothing for the own code.
    Q_INVOKABLE void start();
    Q_INVOKABLE void save();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void back();

    // The saved picture: avatar, name, code and hint on a white card 360 logical pixels wide,
    // drawn at `scale` device pixels per logical pixel. A null `avatarPicture` draws the
    // person placeholder.
    [[nodiscard]] static QImage renderCard(const QImage& avatarPicture, const QString& nameLine,
        const QString& content, const QString& hint, qreal scale);

Q_SIGNALS:
    void changed();
    // A picture was saved at `path` (the downloads folder's copy).
    void saved(const QString& path);

private:
    OwnedTask<> loadGroup();
    OwnedTask<> saveNow();
    [[nodiscard]] QString saveName() const;

    Services m_services;
    QString m_groupId;
    bool m_started = false;
    bool m_loading = false;
    bool m_saving = false;
    QString m_groupName;
    QString m_groupAvatar;
    QString m_expiry;
    QString m_groupCode;
};

} // namespace vt
