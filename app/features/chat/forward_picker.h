#pragma once

#include "core/util/owned_task.h"
#include "data/model/forward_target.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <optional>

class QQuickItem;

namespace vt {

class AppI18n;
class ContactRepository;
class Dialogs;
class ForwardPickerModel;
class NoticeBus;

// The sheet in which the user picks up to five friends or groups to send something to. It
// sends nothing itself: the caller forwards or shares to what it answers.
class ForwardPicker : public QObject {
    Q_OBJECT
public:
    ForwardPicker(ContactRepository& contacts, Dialogs& dialogs, NoticeBus& notices, AppI18n& i18n,
        QObject* parent = nullptr);

    // The picked targets in the order they were picked (one to five), or none when the sheet
    // was cancelled or dismissed. `exclude`: a conversation left out of the candidates.
    QCoro::Task<std::optional<QList<ForwardTarget>>> show(QQuickItem* context, QString exclude);

Q_SIGNALS:
    // The sheet opened with this model (tests pick through it).
    void opened(vt::ForwardPickerModel* model);

private:
    // The sheet's candidates: the model's own work, dropped when the sheet's model goes.
    static OwnedTask<> load(
        ForwardPickerModel* model, ContactRepository& contacts, QString exclude);

    ContactRepository& m_contacts;
    Dialogs& m_dialogs;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
