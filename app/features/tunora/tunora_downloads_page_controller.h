#pragma once

#include "core/util/owned_task.h"
#include "features/tunora/tunora_player_view.h"

#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class Dialogs;
class NoticeBus;
class Router;
class TunoraDownloadsService;

// The downloads page: the catalogue's songs (row i is song i of the queue it plays), a tap
// plays the whole catalogue from that row, and a delete asks first.
class TunoraDownloadsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(vt::TunoraPlayerView* player READ player CONSTANT)
    Q_PROPERTY(QVariantList songs READ songs NOTIFY changed)
public:
    struct Services {
        TunoraDownloadsService& downloads;
        TunoraPlayerView& player;
        Dialogs& dialogs;
        NoticeBus& notices;
        AppI18n& i18n;
        Router& router;
    };

    explicit TunoraDownloadsPageController(Services services, QObject* parent = nullptr);

    [[nodiscard]] TunoraPlayerView* player() const { return &m_s.player; }
    [[nodiscard]] QVariantList songs() const;

    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void askRemove(QQuickItem* context, int row);
    Q_INVOKABLE void back();

    // Completes when the dialog closed and, when confirmed, the entry is gone.
    OwnedTask<> removeNow(QQuickItem* context, int row);

Q_SIGNALS:
    void changed();

private:
    Services m_s;
};

} // namespace vt
