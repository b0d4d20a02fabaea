// Reports ("/enterprise/report/submit"): refusals by the codes the client knows, a duplicate
// refused the second time, and a report id for the rest.
#include "demo_backend.h"

#include <QJsonObject>
#include <QSet>

#include <memory>

namespace vt::test {

void installReportRoutes(DemoBackend& demo)
{
    // One report per reporter and target; the same target reported again is refused.
    auto seen = std::make_shared<QSet<QString>>();
    auto serial = std::make_shared<qint64>(0);
    demo.route(QStringLiteral("/enterprise/report/submit"),
        [seen, serial](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            static const QSet<QString> reasons { QStringLiteral("ad"), QStringLiteral("porn"),
                QStringLiteral("fraud"), QStringLiteral("harass"), QStringLiteral("other") };
            const QString reason = body.value(QStringLiteral("reason")).toString();
            if (!reasons.contains(reason)) {
                return demoFail(QStringLiteral("举报参数错误"), 4101);
            }
            const QJsonValue toUser = body.value(QStringLiteral("to_user"));
            const QString to
                = toUser.isDouble() ? QString::number(toUser.toInteger()) : toUser.toString();
            if (!to.isEmpty() && to == caller.id()) {
                return demoFail(QStringLiteral("不能举报自己"), 4102);
            }
            const QString key
                = QStringList { caller.id(), to, body.value(QStringLiteral("msg_id")).toString(),
                      QString::number(body.value(QStringLiteral("server_id")).toInteger()),
                      body.value(QStringLiteral("group_id")).toString(),
                      body.value(QStringLiteral("scene")).toString() }
                      .join(u'|');
            if (seen->contains(key)) {
                return demoFail(QStringLiteral("请勿重复举报"), 4103);
            }
            seen->insert(key);
            return demoOk(QJsonObject { { QStringLiteral("report_id"), ++*serial } });
        });
}

} // namespace vt::test
