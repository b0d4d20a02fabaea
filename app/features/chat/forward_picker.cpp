/*
 * Runs the forward sheet from opening to answer. show() makes a fresh model, starts load() to fill
 * it in the background, and then waits for the sheet while the user picks. The two coroutines
 * share only that model, so the sheet can open before the candidates arrive. The picks are read
 * from the model after the sheet closes, so it has to outlive the sheet.
 */
#include "features/chat/forward_picker.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"
#include "features/chat/forward_picker_model.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace vt {

ForwardPicker::ForwardPicker(ContactRepository& contacts, Dialogs& dialogs, NoticeBus& notices,
    AppI18n& i18n, QObject* parent)
    : QObject(parent)
    , m_contacts(contacts)
    , m_dialogs(dialogs)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

OwnedTask<> ForwardPicker::load(
    ForwardPickerModel* model, ContactRepository& contacts, QString exclude)
{
    try {
        QList<ForwardTarget> targets = co_await contacts.forwardTargets(exclude);
        model->setCandidates(std::move(targets));
    } catch (const ApiException& e) {
        log::warn(u"[转发]", u"转发对象加载失败", e.message());
        model->setFailed();
    }
}

QCoro::Task<std::optional<QList<ForwardTarget>>> ForwardPicker::show(
    QQuickItem* context, QString exclude)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        co_return std::nullopt;
    }
    // The sheet's state lives while it is open; the next opening starts afresh.
    // Goes after the sheet: deleted later than the sheet that shows it.
    const auto later = [](ForwardPickerModel* m) { m->deleteLater(); };
    std::unique_ptr<ForwardPickerModel, decltype(later)> model(
        new ForwardPickerModel(m_notices, m_i18n), later);
    // Ownership is pinned to C++ so that the QML garbage collector cannot delete a model the
    // unique_ptr still holds.
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    // Not awaited: the model starts out loading, and the sheet shows that until load() ends in
    // setCandidates() or setFailed().
    spawn(load(model.get(), m_contacts, exclude), QStringLiteral("[转发]"));
    QQmlComponent sheet(
        engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Chat/ForwardPickerSheet.qml")));
    QVariantMap properties { { QStringLiteral("model"), QVariant::fromValue(model.get()) } };
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    Q_EMIT opened(model.get());
    const QColor white(Qt::white);
    const QVariant answer
        = co_await m_dialogs.showAppSheet(context, &sheet, std::move(properties), white, options);
    // Both tests are needed: a sheet dismissed with three entries ticked still answers none.
    if (answer.toBool() && !model->selected().isEmpty()) {
        co_return model->selected();
    }
    co_return std::nullopt;
}

} // namespace vt
