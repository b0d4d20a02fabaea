#pragma once

#include "core/channel/app_export.h"
#include "core/channel/method_codec.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class MessengerEnd;

// A named channel over one end of a messenger, with the standard method codec. The handler
// answers the other side's calls; invokeMethod calls the other side's handler.
class VANTORELL_APP_EXPORT MethodChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<MethodResult>(MethodCall)>;
    using SyncHandler = std::function<MethodResult(const MethodCall&)>;

    MethodChannel(QString name, MessengerEnd* end, QObject* parent = nullptr);
    ~MethodChannel() override;

    [[nodiscard]] const QString& name() const { return m_name; }

    // The value of a success reply. Throws PlatformException for an error reply (a reply that
    // cannot be read counts as one) and MissingPluginException when nobody answers.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {});
    // Fire and forget: failures are only logged.
    void post(const QString& method, const QVariant& arguments = {});

    // A handler that throws PlatformException answers that error; any other failure answers
    // the error "error". A call that cannot be read answers the error "malformed".
    void setMethodCallHandler(Handler handler);
    void setSyncMethodCallHandler(SyncHandler handler);
    void clearMethodCallHandler();

    // The value of an encoded reply to `callName`, or the exception invokeMethod throws.
    [[nodiscard]] static QVariant valueOfReply(
        const QString& callName, const std::optional<QByteArray>& reply);

    // One encoded call answered by `handler`, as the channel does it. Tests and fuzzing use it.
    static QCoro::Task<QByteArray> answer(Handler handler, QByteArray message);

private:
    QString m_name;
    QPointer<MessengerEnd> m_end;
};

} // namespace vt
