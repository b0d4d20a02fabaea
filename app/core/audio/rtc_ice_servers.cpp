/*
 * Converts a JSON list of ICE servers to the module's structs, taking `urls` as an array or as a
 * single string.
 */
#include "core/audio/rtc_ice_servers.h"

#include <QJsonObject>
#include <QJsonValue>

namespace vt::av {

QList<RtcIceServer> rtcIceServers(const QJsonArray& servers)
{
    QList<RtcIceServer> out;
    for (const QJsonValue& entry : servers) {
        const QJsonObject o = entry.toObject();
        RtcIceServer server;
        const QJsonValue urls = o.value(u"urls");
        if (urls.isArray()) {
            for (const QJsonValue& u : urls.toArray()) {
                server.urls << u.toString();
            }
        } else if (urls.isString()) {
            server.urls << urls.toString();
        }
        server.username = o.value(u"username").toString();
        server.credential = o.value(u"credential").toString();
        // Qt answers empty values for wrong JSON types, so an entry that is no object arrives here
        // without URLs.
        if (!server.urls.isEmpty()) {
            out << server;
        }
    }
    return out;
}

} // namespace vt::av
