/*
 * Offers QML a fixed list of pictures and a movable index, with the caption text derived from
 * both. The services come in as references, so whoever builds the controller must keep them alive
 * for as long as it uses them.
 */
#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class MediaSaver;
class NoticeBus;
class Router;

// The picture viewer: which of its pictures shows, and saving the one shown.
class ImagePreviewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the media viewer's factory")
    Q_PROPERTY(QStringList images READ images CONSTANT)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    // "2 / 5"; "" with fewer than two pictures.
    Q_PROPERTY(QString position READ position NOTIFY currentChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    struct Services {
        MediaSaver& saver;
        NoticeBus& notices;
        AppI18n& i18n;
        Router& router;
    };

    ImagePreviewController(
        QStringList images, int initialIndex, Services services, QObject* parent = nullptr);

    [[nodiscard]] const QStringList& images() const { return m_images; }
    [[nodiscard]] int current() const { return m_current; }
    // Takes the index as it is, with no range check; only a different value emits currentChanged.
    void setCurrent(int index);
    [[nodiscard]] QString position() const;
    [[nodiscard]] bool saving() const { return m_saving; }

    // Saves the picture shown; ignored while a save runs.
    Q_INVOKABLE void save();
    // The awaitable body of save(); a std::exception from the saver ends as a toast, not in the
    // caller.
    OwnedTask<> saveNow();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void currentChanged();
    void savingChanged();

private:
    void setSaving(bool saving);

    QStringList m_images;
    int m_current = 0;
    // True from just before the saver is called until its outcome has been shown.
    bool m_saving = false;
    Services m_services;
};

} // namespace vt
