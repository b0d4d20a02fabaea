#pragma once

#include <QObject>
#include <QString>

class QQuickItem;

namespace vt {

class ReportOpener;
class Router;

// What a profile card hands to other features: the picture viewer for the avatar and the
// report sheet.
class ProfileSeams : public QObject {
    Q_OBJECT
public:
    ProfileSeams(ReportOpener& reports, Router& router, QObject* parent = nullptr);

    // The full-screen picture viewer on the avatar alone; only a web address opens it.
    void openAvatar(const QString& url);
    // The report sheet over `context` for the viewed user (scene "profile").
    void reportUser(QQuickItem* context, const QString& userId, const QString& name);

private:
    ReportOpener& m_reports;
    Router& m_router;
};

} // namespace vt
