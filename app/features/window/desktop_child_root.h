#pragma once

#include "core/channel/method_codec.h"
#include "core/util/owned_task.h"
#include "domain/window/desktop_window_args.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace vt {

class AppI18n;
class AppRouter;
class DesktopWindowNative;
class MessengerEnd;
class MethodChannel;
class WebTabsController;

// What a child window's engine is: its launch argument, the tabs of a web window, and its
// side of the window channel ("vantorell/window/<kind>"), on which the main window pings it
// and tells it what to show. Sizes, centres and shows its own (hidden) window at start.
class DesktopChildRoot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the child window's composition")
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(int maxWidth READ maxWidth CONSTANT)
    Q_PROPERTY(bool shell READ shell CONSTANT)
public:
    DesktopChildRoot(DesktopWindowArgs args, DesktopWindowNative& window, AppRouter& router,
        AppI18n& i18n, MessengerEnd* end, QObject* parent = nullptr);
    ~DesktopChildRoot() override;

    [[nodiscard]] const DesktopWindowArgs& args() const { return m_args; }
    [[nodiscard]] QString kindName() const { return nameOf(m_args.kind); }
    // The window's width: the column of the article, news and music pages.
    [[nodiscard]] int maxWidth() const { return windowSizeOf(m_args.kind, m_args.video).width(); }
    // Article, news and music pages sit in the desktop shell; web and call pages do not.
    [[nodiscard]] bool shell() const;
    // None unless this is the web window.
    [[nodiscard]] WebTabsController* tabs() const { return m_tabs.get(); }
    // The argument's title; for a web window the host of its address; else the music title.
    [[nodiscard]] QString title() const;

    // Opens the first article, sets the window up and starts answering the main window.
    void start();
    // The main window's calls on the window channel.
    [[nodiscard]] QCoro::Task<MethodResult> answer(MethodCall call);

private:
    OwnedTask<> setUp();
    void listen();
    void openArticle(const QString& id, const std::optional<NewsCard>& card);
    QCoro::Task<MethodResult> openArticleCall(QVariant arguments);

    DesktopWindowArgs m_args;
    DesktopWindowNative& m_window;
    AppRouter& m_router;
    AppI18n& m_i18n;
    MessengerEnd* m_end;
    std::unique_ptr<WebTabsController> m_tabs;
    MethodChannel* m_channel = nullptr;
};

} // namespace vt
