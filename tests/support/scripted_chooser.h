#pragma once

#include "core/media/media_picker.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <stdexcept>

namespace vt::test {

// The file dialog: the files a test names, nothing (cancelled), or a failure.
class ScriptedChooser final : public FileChooser {
public:
    QList<QUrl> files;
    bool fail = false;
    QCoro::Task<QList<QUrl>> chooseFiles(QString) override
    {
        if (fail) {
            throw std::runtime_error("portal gone");
        }
        co_return QList<QUrl>(files);
    }
};

} // namespace vt::test
