#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <variant>

namespace vt {

// A short message for the user. The text is shown unchanged (already translated).
struct ToastNotice {
    QString text;
    QString actionLabel; // empty: none
    std::function<void()> onAction; // empty: none
};

// The backend no longer accepts the session: show the reason, then sign out.
struct ReloginNotice {
    QString text;
};

using AppNotice = std::variant<ToastNotice, ReloginNotice>;

// The engine's one notice bus. Any layer posts here instead of showing anything itself; the
// notice handler of the main window listens. Delivery is asynchronous and in posting order;
// a notice posted while nobody listens is lost.
class NoticeBus : public QObject {
    Q_OBJECT
public:
    explicit NoticeBus(QObject* parent = nullptr);

    void toast(const QString& text);
    void toastWithAction(
        const QString& text, const QString& actionLabel, std::function<void()> onAction);
    void requireRelogin(const QString& text);
    void post(AppNotice notice);

Q_SIGNALS:
    // Never emitted inside the posting call.
    void noticePosted(const vt::AppNotice& notice);
};

} // namespace vt
