#pragma once

#include "core/media/media_picker.h"

namespace vt {

class Dialogs;

// The toolkit's file dialog over the engine's window, for desktops without a portal.
class QuickFileChooser final : public FileChooser {
public:
    explicit QuickFileChooser(Dialogs& dialogs);

    QCoro::Task<QList<QUrl>> chooseFiles(QString filter) override;

private:
    Dialogs& m_dialogs;
};

} // namespace vt
