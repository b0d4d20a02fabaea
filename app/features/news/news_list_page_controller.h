#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vt {

class AppI18n;
class Clock;
class DesktopWindowService;
class NewsCoversService;
class NewsListController;
struct NewsListState;
class NewsRepository;
class Router;

// The news list page's view of the list: which body to show, the source cards and the
// search results as plain maps, and the page's actions.
class NewsListPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the news feature")
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool updating READ updating NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // The sources that have a card now, in order; changes only when that list does, so the
    // cards (and a press on one) outlive a change of what they show.
    Q_PROPERTY(QStringList cardKeys READ cardKeys NOTIFY cardKeysChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
public:
    struct Services {
        NewsListController& list;
        NewsCoversService& covers;
        NewsRepository& repository;
        AppI18n& i18n;
        Router& router;
        Clock& clock;
        DesktopWindowService& windows;
    };

    explicit NewsListPageController(Services services, QObject* parent = nullptr);

    [[nodiscard]] QString body() const;
    [[nodiscard]] bool updating() const;
    [[nodiscard]] QString errorMessage() const;
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] QStringList cardKeys() const { return m_cardKeys; }
    [[nodiscard]] QVariantList results() const;
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearching(bool on);
    void setSearchText(const QString& text);
    [[nodiscard]] bool canGoBack() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void refreshIfStale();
    Q_INVOKABLE void expand(const QString& key);
    // `wide`: the wide desktop layout holds now; the article then opens in its window (an
    // open one shows it instead), else on the article page of this window.
    Q_INVOKABLE void open(const QString& id, bool wide = false);
    // Cover look-ups for the articles a source's card shows now.
    Q_INVOKABLE void ensureCovers(const QString& key);
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void changed();
    void cardKeysChanged();

private:
    void ensureCoversNow(const QString& key);
    void updateCardKeys();
    // The list as the page shows it, made once per turn of the event loop and again after a
    // change (it decodes the article cache); a copy, which a change while it is in use leaves
    // whole.
    [[nodiscard]] std::optional<NewsListState> shown() const;
    [[nodiscard]] QVariantList makeCards() const;
    void forget() const;
    [[nodiscard]] QString timeText(const std::optional<QDateTime>& at) const;
    [[nodiscard]] QString sourceName(const QString& key) const;

    Services m_s;
    bool m_searching = false;
    QString m_searchText;
    QStringList m_cardKeys;
    // Made once for all the reads of one turn, and on a change again: QML reads `cards` anew
    // for each index it looks at.
    mutable std::shared_ptr<const std::optional<NewsListState>> m_shown;
    mutable std::optional<QVariantList> m_cards;
    mutable bool m_forgetQueued = false;
};

} // namespace vt
