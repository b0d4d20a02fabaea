#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace vt {

// One tab of the web window: its id (never reused in a window), the address it was opened
// with, the title it was given (or the address's host) and the title its page reported.
struct WebTab {
    int id = 0;
    QString url;
    QString title;
    QString pageTitle;

    [[nodiscard]] WebTab withPageTitle(QString text) const
    {
        WebTab copy = *this;
        copy.pageTitle = std::move(text);
        return copy;
    }
    // What the tab is called on screen.
    [[nodiscard]] QString label() const { return pageTitle.isEmpty() ? title : pageTitle; }
    friend bool operator==(const WebTab&, const WebTab&) = default;
};

// The tabs of one web window and which one is shown. Every change is announced once with
// `changed`; the finer signals say what changed, for the list model.
class WebTabsController : public QObject {
    Q_OBJECT
public:
    // With a `url`, the first tab (id 1) is made from it and shown.
    WebTabsController(const QString& title, const QString& url, QObject* parent = nullptr);

    [[nodiscard]] const QList<WebTab>& tabs() const { return m_tabs; }
    [[nodiscard]] int activeId() const { return m_activeId; }
    [[nodiscard]] int activeIndex() const;
    [[nodiscard]] const WebTab* active() const;
    [[nodiscard]] bool isEmpty() const { return m_tabs.isEmpty(); }
    [[nodiscard]] int indexOf(int id) const;

    // Shows the tab that has exactly this address, else appends a new one and shows it.
    void open(const QString& title, const QString& url);
    void activate(int id);
    // The tab at the closed one's place (or the last) is shown when the closed one was.
    void close(int id);
    // A trimmed, non-empty, different page title replaces the tab's.
    void setPageTitle(int id, const QString& text);

Q_SIGNALS:
    void changed();
    void tabInserted(int index);
    void tabRemoved(int index);
    void tabChanged(int index);
    void activeChanged(int previousId);

private:
    [[nodiscard]] WebTab make(const QString& title, const QString& url);

    QList<WebTab> m_tabs;
    int m_activeId = 0;
    int m_nextId = 1;
};

} // namespace vt
