#pragma once

#include "core/util/owned_task.h"
#include "features/tunora/tunora_player_view.h"

#include "data/model/tunora_models.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

class AppI18n;
class Clock;
class ClockTimer;
class Router;
class TunoraRepository;

// The music search page: suggestions one request 300 ms after the last key (only the newest
// request's answer applies), the history, and one search's three kinds as they arrive. Every
// search has its own number, so a search overtaken by another (even for the same keyword)
// changes nothing and no result is merged twice.
class TunoraSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(vt::TunoraPlayerView* player READ player CONSTANT)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QStringList history READ history NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString keyword READ keyword NOTIFY changed)
    // The kinds with items: {kind: "song"|"singer"|"sheet", label}.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(QVariantList songs READ songs NOTIFY changed)
    Q_PROPERTY(QVariantList singers READ singers NOTIFY changed)
    Q_PROPERTY(QVariantList sheets READ sheets NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
public:
    static constexpr qint64 kSuggestDelayMs = 300;

    struct Services {
        TunoraRepository& repository;
        TunoraPlayerView& player;
        Router& router;
        AppI18n& i18n;
        Clock& clock;
    };

    explicit TunoraSearchController(Services services, QObject* parent = nullptr);
    ~TunoraSearchController() override;

    [[nodiscard]] TunoraPlayerView* player() const { return &m_s.player; }
    [[nodiscard]] QStringList suggestions() const { return m_suggestions; }
    [[nodiscard]] QStringList history() const { return m_history; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasResult() const { return m_result.has_value(); }
    [[nodiscard]] const std::optional<TunoraSearchResult>& result() const { return m_result; }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    [[nodiscard]] QVariantList tabs() const;
    [[nodiscard]] QString tab() const;
    [[nodiscard]] QVariantList songs() const;
    [[nodiscard]] QVariantList singers() const;
    [[nodiscard]] QVariantList sheets() const;
    [[nodiscard]] QString source() const;

    // The user changed the field's text.
    Q_INVOKABLE void typed(const QString& text);
    Q_INVOKABLE void search(const QString& keyword);
    Q_INVOKABLE void pickTab(const QString& kind);
    Q_INVOKABLE void removeHistory(const QString& keyword);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void openSinger(double id);
    Q_INVOKABLE void openSheet(double id);
    Q_INVOKABLE void back();

    // Completes when every kind of the search has ended.
    OwnedTask<> searchNow(QString keyword);

Q_SIGNALS:
    void changed();
    // A search put its keyword into the field.
    void keywordPut(const QString& keyword);

private:
    OwnedTask<> suggest(QString text);
    OwnedTask<bool> piece(TunoraSearchTab kind, QString keyword, quint64 number);

    Services m_s;
    std::unique_ptr<ClockTimer> m_debounce;
    QString m_pendingText;
    QStringList m_suggestions;
    QStringList m_history;
    std::optional<TunoraSearchResult> m_result;
    QString m_error;
    bool m_loading = false;
    QString m_keyword;
    TunoraSearchTab m_tab = TunoraSearchTab::song;
    bool m_tabPicked = false;
    quint64 m_suggestNumber = 0;
    quint64 m_searchNumber = 0;
};

} // namespace vt
