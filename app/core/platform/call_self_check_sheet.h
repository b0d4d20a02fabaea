#pragma once

#include <QPointer>

#include <QCoroTask>

class QQuickItem;

namespace vt {

// Opens the call keep-alive self-check sheet over a page and ends when it closes; the call
// screens put it in place, the call settings open it.
class CallSelfCheckSheet {
public:
    virtual ~CallSelfCheckSheet() = default;
    virtual QCoro::Task<> show(QPointer<QQuickItem> context) = 0;
};

} // namespace vt
