/*
 * Forwards the choice to the dialogs service, passing no object as first argument and the filter
 * unchanged.
 */
#include "core/media/quick_file_chooser.h"

#include "core/ui/dialogs.h"

namespace vt {

QuickFileChooser::QuickFileChooser(Dialogs& dialogs)
    : m_dialogs(dialogs)
{
}

QCoro::Task<QList<QUrl>> QuickFileChooser::chooseFiles(QString filter)
{
    co_return co_await m_dialogs.showOpenFiles(nullptr, std::move(filter));
}

} // namespace vt
