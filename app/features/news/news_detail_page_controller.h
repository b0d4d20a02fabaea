#pragma once

#include "core/util/owned_task.h"
#include "data/model/forward_target.h"
#include "data/model/news_card.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class AppI18n;
class Clock;
class LinkOpener;
class MessageSender;
class NewsCoversService;
class NewsListController;
class NoticeBus;
class Router;
class SessionStore;

// One article on its page: the list's copy when the list holds the id (its read flag and
// looked-up cover), else the card it was opened with, else the missing view. Marks an article
// from the list read when the page starts; one from a chat card never.
class NewsDetailPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the news feature")
    Q_PROPERTY(bool hasArticle READ hasArticle NOTIFY changed)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed)
    Q_PROPERTY(QColor sourceColor READ sourceColor NOTIFY changed)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(QStringList paragraphs READ paragraphs NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)
public:
    // The chats the user picks (none: cancelled).
    using PickTargets
        = std::function<QCoro::Task<std::optional<QList<ForwardTarget>>>(QQuickItem*, QString)>;

    struct Services {
        NewsListController& list;
        NewsCoversService& covers;
        AppI18n& i18n;
        Router& router;
        Clock& clock;
        LinkOpener& links;
        NoticeBus& notices;
        SessionStore& session;
        // Made on the first share only.
        std::function<MessageSender&()> sender;
        PickTargets pick;
    };

    NewsDetailPageController(
        Services services, QString id, std::optional<NewsCard> card, QObject* parent = nullptr);
    ~NewsDetailPageController() override;

    [[nodiscard]] bool hasArticle() const { return article().has_value(); }
    [[nodiscard]] QString barTitle() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString sourceName() const;
    [[nodiscard]] QColor sourceColor() const;
    [[nodiscard]] QString sourceLabel() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString image() const;
    [[nodiscard]] QStringList paragraphs() const;
    [[nodiscard]] bool hasLink() const;
    [[nodiscard]] bool canGoBack() const;
    [[nodiscard]] bool sharing() const { return m_sharing; }

    // The article on show: the list's copy, else the card's.
    [[nodiscard]] std::optional<NewsArticle> article() const;

    // After a frame with the article drawn: its cover is looked up when it has no picture
    // (never for an article that only a chat card gave).
    Q_INVOKABLE void ensureCover();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void readOriginal();
    Q_INVOKABLE void share(QQuickItem* context);
    Q_INVOKABLE void goBack();

    // The share itself: the picker, then one send after another; the number that went.
    OwnedTask<> shareNow(QPointer<QQuickItem> context);

Q_SIGNALS:
    void changed();
    void sharingChanged();

private:
    void ensureCoverNow();

    Services m_s;
    QString m_id;
    std::optional<NewsCard> m_card;
    bool m_sharing = false;
};

} // namespace vt
