#include "core/media/portal_file_chooser.h"

#include "core/util/log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QRegularExpression>

#include <QCoroDBusPendingCall>
#include <QCoroSignal>

#include <limits>
#include <memory>

namespace vt {

// One rule of a filter on the wire: (0, glob) or (1, MIME type).
struct PortalFilterRule {
    uint type = 0;
    QString pattern;
};

} // namespace vt

Q_DECLARE_METATYPE(vt::PortalFilterRule)

namespace vt {

QDBusArgument& operator<<(QDBusArgument& out, const PortalFilterRule& rule)
{
    out.beginStructure();
    out << rule.type << rule.pattern;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilterRule& rule)
{
    in.beginStructure();
    in >> rule.type >> rule.pattern;
    in.endStructure();
    return in;
}

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kResponse = QStringLiteral("Response");
constexpr uint kGlobRule = 0;
// libdbus's "no timeout" (DBUS_TIMEOUT_INFINITE).
constexpr int kNoTimeout = std::numeric_limits<int>::max();
constexpr uint kChosen = 0;

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<PortalFilterRule>();
        qDBusRegisterMetaType<QList<PortalFilterRule>>();
        qDBusRegisterMetaType<PortalFileChooser::Filter>();
        qDBusRegisterMetaType<QList<PortalFileChooser::Filter>>();
        return true;
    }();
    (void)once;
}

} // namespace

// One open request: the first Response (or the portal leaving the bus) settles it.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    uint response = 2;
    QVariantMap results;

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& values)
    {
        if (settled) {
            return;
        }
        settled = true;
        response = code;
        results = values;
        Q_EMIT done();
    }
    void onPortalGone()
    {
        if (!settled) {
            settled = true;
            Q_EMIT done();
        }
    }

Q_SIGNALS:
    void done();
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalFileChooser::Filter& filter)
{
    QList<PortalFilterRule> rules;
    for (const QString& glob : filter.globs) {
        rules.append({ kGlobRule, glob });
    }
    out.beginStructure();
    out << filter.name << rules;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFileChooser::Filter& filter)
{
    QList<PortalFilterRule> rules;
    filter = {};
    in.beginStructure();
    in >> filter.name >> rules;
    in.endStructure();
    for (const PortalFilterRule& rule : rules) {
        if (rule.type == kGlobRule) {
            filter.globs.append(rule.pattern);
        }
    }
    return in;
}

PortalFileChooser::PortalFileChooser(
    QDBusConnection bus, std::unique_ptr<FileChooser> fallback, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_fallback(std::move(fallback))
{
    registerTypes();
}

PortalFileChooser::Filter PortalFileChooser::filterOf(const QString& qtFilter)
{
    static const QRegularExpression named(QStringLiteral("^\\s*(.*?)\\s*\\(([^)]*)\\)\\s*$"));
    Filter filter;
    QString globs = qtFilter;
    if (const auto m = named.match(qtFilter); m.hasMatch()) {
        filter.name = m.captured(1);
        globs = m.captured(2);
    }
    filter.globs = globs.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (filter.name.isEmpty()) {
        filter.name = filter.globs.join(u' ');
    }
    return filter;
}

QString PortalFileChooser::requestPath(const QString& token) const
{
    // The portal names the request after our unique name (":1.42" -> "1_42") and the token.
    QString sender = m_bus.baseService();
    sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    return kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

QCoro::Task<QList<QUrl>> PortalFileChooser::chooseFiles(QString filter)
{
    if (!m_bus.isConnected()) {
        co_return co_await m_fallback->chooseFiles(std::move(filter));
    }
    const QString token = QStringLiteral("vantorell_%1_%2")
                              .arg(QCoreApplication::applicationPid())
                              .arg(++m_requests);
    auto request = std::make_unique<PortalRequest>();
    // Only the portal's own answer counts: another program on the bus could send one too.
    const QString portal = QString::fromLatin1(kService);
    // Listen before asking, so a quick answer is not missed.
    QString listened = requestPath(token);
    QDBusConnection bus = m_bus;
    bus.connect(
        portal, listened, kRequest, kResponse, request.get(), SLOT(onResponse(uint, QVariantMap)));
    QDBusServiceWatcher watcher(portal, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, request.get(),
        &PortalRequest::onPortalGone);

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("multiple"), true);
    if (!filter.trimmed().isEmpty()) {
        const Filter only = filterOf(filter);
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<Filter> { only }));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(only));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal, kPortalPath, kFileChooser, QStringLiteral("OpenFile"));
    call << QString() << QString() << options;
    // No limit of our own: a portal the bus is still starting gets the call once it runs, and
    // a pick given up on before then would come back as the portal's dialog beside ours. The
    // bus answers for a portal that does not start (its own start limit), and a portal that
    // leaves ends the pick (the watcher above).
    QDBusPendingCall pending = bus.asyncCall(call, kNoTimeout);
    auto replied = qCoro(pending).waitForFinished();
    const QDBusMessage reply = co_await std::move(replied);

    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        bus.disconnect(portal, listened, kRequest, kResponse, request.get(),
            SLOT(onResponse(uint, QVariantMap)));
        log::info(u"[文件]", u"文件选择门户不可用，改用应用内对话框", reply.errorName());
        co_return co_await m_fallback->chooseFiles(std::move(filter));
    }
    const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != listened) {
        // Older portals choose the request path themselves.
        bus.disconnect(portal, listened, kRequest, kResponse, request.get(),
            SLOT(onResponse(uint, QVariantMap)));
        listened = handle;
        bus.connect(portal, listened, kRequest, kResponse, request.get(),
            SLOT(onResponse(uint, QVariantMap)));
    }
    if (!request->settled) {
        co_await qCoro(request.get(), &PortalRequest::done);
    }
    bus.disconnect(
        portal, listened, kRequest, kResponse, request.get(), SLOT(onResponse(uint, QVariantMap)));

    QList<QUrl> chosen;
    if (request->response != kChosen) {
        co_return chosen;
    }
    for (const QString& uri : request->results.value(QStringLiteral("uris")).toStringList()) {
        const QUrl url(uri);
        if (url.isValid()) {
            chosen.append(url);
        }
    }
    co_return chosen;
}

} // namespace vt

#include "portal_file_chooser.moc"
