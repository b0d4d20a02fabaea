/*
 * Runs the search page's two kinds of request, suggestions while typing and the full search, and
 * turns the answers into lists for QML. An edit arms a timer whose timeout asks for suggestions; a
 * full search stops that timer and starts three pieces, each merging its answer into the one
 * shared result. Since other calls can run while a coroutine is suspended, each request keeps the
 * number it started with and compares it with the counter before touching the page. Members are
 * updated before changed is emitted, because that single signal makes the bindings read them
 * again.
 */
#include "features/tunora/tunora_search_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/router/router.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "features/tunora/tunora_song_maps.h"

namespace vt {

namespace {

const QString kSearchTag = QStringLiteral("[Tunora]");

QString kindName(TunoraSearchTab tab)
{
    switch (tab) {
    case TunoraSearchTab::singer:
        return QStringLiteral("singer");
    case TunoraSearchTab::sheet:
        return QStringLiteral("sheet");
    case TunoraSearchTab::song:
        break;
    }
    return QStringLiteral("song");
}

} // namespace

TunoraSearchController::TunoraSearchController(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_debounce(m_s.clock.createTimer())
{
    m_debounce->setSingleShot(true);
    // The text is read when the timer fires, not when it was armed, so the last one typed is asked
    // for.
    connect(m_debounce.get(), &ClockTimer::timeout, this,
        [this] { spawn(suggest(m_pendingText), kSearchTag); });
    // Tab labels and the source text are translated when read, so a language change only needs the
    // bindings to read again.
    connect(&m_s.i18n, &AppI18n::changed, this, &TunoraSearchController::changed);
    m_history = m_s.repository.searchHistory();
}

TunoraSearchController::~TunoraSearchController() = default;

void TunoraSearchController::typed(const QString& text)
{
    m_result.reset();
    m_error.clear();
    const bool blank = text.trimmed().isEmpty();
    if (blank) {
        m_suggestions.clear();
    }
    Q_EMIT changed();
    // Stopped for blank text too, so clearing the field cancels a request still waiting. Keys at
    // 0, 100 and 200 ms lead to one request, at 500 ms.
    m_debounce->stop();
    if (!blank) {
        m_pendingText = text;
        m_debounce->start(kSuggestDelayMs);
    }
}

// Takes the text by value because the member it comes from can change while the coroutine is
// suspended. A failure is only logged and leaves the present suggestions in place.
OwnedTask<> TunoraSearchController::suggest(QString text)
{
    const quint64 number = ++m_suggestNumber;
    try {
        QCoro::Task<QStringList> asking = m_s.repository.suggest(text);
        const QStringList answer = co_await std::move(asking);
        // If requests 4 and 5 are both out and 5 answers first, the later answer to 4 finds the
        // counter at 5 and is dropped.
        if (number != m_suggestNumber) {
            co_return;
        }
        m_suggestions = answer;
        Q_EMIT changed();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 联想失败：") + QString::fromUtf8(e.what()));
    }
}

void TunoraSearchController::search(const QString& keyword)
{
    spawn(searchNow(keyword), kSearchTag);
}

OwnedTask<> TunoraSearchController::searchNow(QString raw)
{
    const QString keyword = raw.trimmed();
    // A blank keyword returns before the counter moves, so a running search and the history stay
    // untouched.
    if (keyword.isEmpty()) {
        co_return;
    }
    TunoraRepository& repo = m_s.repository;
    const quint64 number = ++m_searchNumber;
    // Cancels a suggestion request not yet sent; the counter below deals with one already sent.
    m_debounce->stop();
    ++m_suggestNumber; // a suggestion on its way no longer applies
    m_loading = true;
    m_result.reset();
    m_error.clear();
    m_suggestions.clear();
    m_keyword = keyword;
    // Lets the answers of this search choose the tab again, whatever was picked for the last one.
    m_tabPicked = false;
    Q_EMIT keywordPut(keyword);
    repo.addSearchHistory(keyword);
    // Read back from the repository instead of edited here, so the page shows the list as it is
    // stored.
    m_history = repo.searchHistory();
    Q_EMIT changed();

    // All three asked at once, then each awaited.
    QCoro::Task<bool> songs = plainTask(piece(TunoraSearchTab::song, keyword, number), true);
    QCoro::Task<bool> singers = plainTask(piece(TunoraSearchTab::singer, keyword, number), true);
    QCoro::Task<bool> sheets = plainTask(piece(TunoraSearchTab::sheet, keyword, number), true);
    int failures = 0;
    // The order of these awaits does not hold back the page, since each piece merges its own
    // answer on arrival; here only the failures are counted.
    failures += (co_await std::move(songs)) ? 0 : 1;
    failures += (co_await std::move(singers)) ? 0 : 1;
    failures += (co_await std::move(sheets)) ? 0 : 1;
    // By now the loading flag and the error belong to the newer search, and writing them would end
    // its loading state early.
    if (number != m_searchNumber) {
        co_return;
    }
    // Needed when all pieces failed, as a piece clears the flag only after a successful answer.
    m_loading = false;
    // One or two failures show no error: if songs and singers arrive but sheets fail, the count is
    // 1 and what arrived stays on the page.
    if (failures == 3) {
        m_error = m_s.i18n.t(QStringLiteral("common.loadFailed"));
    }
    Q_EMIT changed();
}

// Fetches one kind and merges it into the shared result. False means the request failed; an answer
// that came too late counts as true, because it is no failure.
OwnedTask<bool> TunoraSearchController::piece(TunoraSearchTab kind, QString keyword, quint64 number)
{
    TunoraSearchResult answer;
    try {
        QCoro::Task<TunoraSearchResult> asking = m_s.repository.search(kind, keyword);
        answer = co_await std::move(asking);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 搜索失败（其中一块）：") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // Only the newest search may change the page.
    if (number != m_searchNumber) {
        co_return true;
    }
    // The first answer merges into an empty result carrying the keyword, later ones into what is
    // already there. Nothing suspends between the number check and this merge, so no newer search
    // can slip in between.
    m_result
        = m_result.value_or(TunoraSearchResult { keyword, {}, {}, {}, 0, 0, 0 }).mergeWith(answer);
    // The first answer ends the loading state, even with other kinds still on their way.
    m_loading = false;
    const QList<TunoraSearchTab> kinds = searchTabsOf(*m_result);
    // Until the user picks a tab, each answer selects the first kind again, so the tab may move as
    // more kinds arrive. With no kinds to show, it stays as it was.
    if (!m_tabPicked && !kinds.isEmpty()) {
        m_tab = kinds.first();
    }
    Q_EMIT changed();
    co_return true;
}

QVariantList TunoraSearchController::tabs() const
{
    QVariantList list;
    if (!m_result) {
        return list;
    }
    // The number in a label is the count the result carries, not the length of the list held here.
    for (TunoraSearchTab kind : searchTabsOf(*m_result)) {
        QString key;
        qint64 count = 0;
        switch (kind) {
        case TunoraSearchTab::song:
            key = QStringLiteral("tunora.songTab");
            count = m_result->songCount;
            break;
        case TunoraSearchTab::singer:
            key = QStringLiteral("tunora.singerTab");
            count = m_result->singerCount;
            break;
        case TunoraSearchTab::sheet:
            key = QStringLiteral("tunora.sheetTab");
            count = m_result->sheetCount;
            break;
        }
        list << QVariantMap { { QStringLiteral("kind"), kindName(kind) },
            { QStringLiteral("label"),
                m_s.i18n.t(key) + QLatin1Char(' ') + QString::number(count) } };
    }
    return list;
}

QString TunoraSearchController::tab() const
{
    return kindName(m_tab);
}

QVariantList TunoraSearchController::songs() const
{
    return m_result ? tunoraSongMaps(m_result->songs) : QVariantList();
}

QVariantList TunoraSearchController::singers() const
{
    QVariantList list;
    if (m_result) {
        for (const TunoraSinger& singer : m_result->singers) {
            list << tunoraSingerMap(singer);
        }
    }
    return list;
}

QVariantList TunoraSearchController::sheets() const
{
    QVariantList list;
    if (m_result) {
        for (const TunoraSongSheet& sheet : m_result->sheets) {
            list << tunoraSheetMap(sheet);
        }
    }
    return list;
}

QString TunoraSearchController::source() const
{
    // Uses the keyword last searched for, not text typed since.
    return m_s.i18n.t(
        QStringLiteral("tunora.searchFor"), { { QStringLiteral("keyword"), m_keyword } });
}

void TunoraSearchController::pickTab(const QString& kind)
{
    // Any name other than singer or sheet selects songs.
    m_tab = kind == u"singer" ? TunoraSearchTab::singer
        : kind == u"sheet"    ? TunoraSearchTab::sheet
                              : TunoraSearchTab::song;
    // From here on arriving answers leave the tab alone, until the next search resets this.
    m_tabPicked = true;
    Q_EMIT changed();
}

void TunoraSearchController::removeHistory(const QString& keyword)
{
    m_s.repository.removeSearchHistory(keyword);
    m_history = m_s.repository.searchHistory();
    Q_EMIT changed();
}

void TunoraSearchController::clearHistory()
{
    m_s.repository.clearSearchHistory();
    m_history = m_s.repository.searchHistory();
    Q_EMIT changed();
}

void TunoraSearchController::openSinger(double id)
{
    // Rounded to an integer first, since formatting a double directly could write a large id with
    // an exponent.
    m_s.router.push(QStringLiteral("/tunora/singer?id=%1").arg(qRound64(id)));
}

void TunoraSearchController::openSheet(double id)
{
    m_s.router.push(QStringLiteral("/tunora/sheet?id=%1").arg(qRound64(id)));
}

void TunoraSearchController::back()
{
    m_s.router.pop();
}

} // namespace vt
