#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vt {

// Site switches of the server configuration ("sysInfo").
struct SysInfo {
    QString logo;
    QString name = QStringLiteral("Im"); // also for an empty value
    qint64 diyName = 0;
    qint64 regauth = 0;
    qint64 regtype = 2;
    qint64 runMode = 2;
    qint64 ipregion = 1;
    qint64 multipleLogin = 0;

    [[nodiscard]] static SysInfo fromJson(const QJsonObject& map);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const SysInfo& other) const = default;
};

// Chat switches of the server configuration ("chatInfo").
struct ChatInfo {
    qint64 online = 1;
    qint64 webrtc = 1;
    qint64 dbDelMsg = 1;
    qint64 redoTime = 86400; // seconds in which a sent message may be recalled
    qint64 groupChat = 1;
    qint64 simpleChat = 1;
    QString stun;
    QString stunUser;
    QString stunPass; // TURN credential: held from the live configuration only

    [[nodiscard]] static ChatInfo fromJson(const QJsonObject& map);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const ChatInfo& other) const = default;
};

struct CompassItem {
    QString icon;
    QString name;
    QString url;
    qint64 type = 0;
    qint64 badge = 0;

    [[nodiscard]] static CompassItem fromJson(const QJsonObject& map);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const CompassItem& other) const = default;
};

struct CompassConfig {
    qint64 mode = 2;
    qint64 status = 0;
    QList<CompassItem> list;

    [[nodiscard]] static CompassConfig fromJson(const QJsonObject& map);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const CompassConfig& other) const = default;
};

// The server's configuration that switches features on and off.
struct GlobalConfig {
    SysInfo sysInfo;
    ChatInfo chatInfo;
    CompassConfig compass;
    bool demoMode = false;
    QJsonObject raw; // the whole object it was read from

    // None or an empty object gives the built-in default.
    [[nodiscard]] static GlobalConfig fromJson(const std::optional<QJsonObject>& map);
    // The cached form: every field block and "demon_mode", without the TURN credential
    // ("stunPass") and without keys no field takes ("fileUpload").
    [[nodiscard]] QJsonObject toJson() const;
    // "fileUpload"."size" in megabytes; 10 when absent, unreadable or not above 0.
    [[nodiscard]] qint64 maxUploadMb() const;

    // The raw object does not count.
    bool operator==(const GlobalConfig& other) const;
};

size_t qHash(const SysInfo& v, size_t seed = 0);
size_t qHash(const ChatInfo& v, size_t seed = 0);
size_t qHash(const CompassItem& v, size_t seed = 0);
size_t qHash(const CompassConfig& v, size_t seed = 0);

} // namespace vt
