#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace vt {

class CallVideoSource;

// Hands a video output's sink to a source of call pictures for one stream ("local",
// "remote", a shared "screen") and reports the size of the frames that arrive, once per
// change. Takes the sink back when the stream changes or the view goes.
class CallVideoFeed : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vt::CallVideoSource* controller READ controller WRITE setController NOTIFY
            controllerChanged)
    Q_PROPERTY(QString stream READ stream WRITE setStream NOTIFY streamChanged)
    // The output's QVideoSink.
    Q_PROPERTY(QObject* sink READ sink WRITE setSink NOTIFY sinkChanged)
    Q_PROPERTY(QSizeF frameSize READ frameSize NOTIFY frameSizeChanged)
public:
    explicit CallVideoFeed(QObject* parent = nullptr);
    ~CallVideoFeed() override;

    [[nodiscard]] CallVideoSource* controller() const { return m_controller; }
    void setController(CallVideoSource* controller);
    [[nodiscard]] QString stream() const { return m_stream; }
    void setStream(const QString& stream);
    [[nodiscard]] QObject* sink() const { return m_sink; }
    void setSink(QObject* sink);
    [[nodiscard]] QSizeF frameSize() const { return m_frameSize; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void controllerChanged();
    void streamChanged();
    void sinkChanged();
    void frameSizeChanged();

private:
    void bind();
    void unbind();
    Q_SLOT void onVideoSize();

    QPointer<CallVideoSource> m_controller;
    QPointer<QObject> m_sink;
    QString m_stream;
    QString m_boundStream;
    QPointer<QObject> m_boundSink;
    QSize m_frameSize;
    bool m_complete = false;
};

} // namespace vt
