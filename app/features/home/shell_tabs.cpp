#include "features/home/shell_tabs.h"

#include "core/i18n/app_i18n.h"

namespace vt {

QString ShellTabSpec::iconAsset() const
{
    return QStringLiteral("qrc:/qt/qml/Vantorell/Home/assets/icons/navbar/") + id
        + QStringLiteral(".svg");
}

QString ShellTabSpec::activeIconAsset() const
{
    return QStringLiteral("qrc:/qt/qml/Vantorell/Home/assets/icons/navbar/") + id
        + QStringLiteral("-active.svg");
}

QVariantMap ShellTabSpec::toVariant() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("title"), title },
        { QStringLiteral("label"), label() },
        { QStringLiteral("legacyPage"), legacyPage },
        { QStringLiteral("showSearch"), showSearch },
        { QStringLiteral("showAddMenu"), showAddMenu },
        { QStringLiteral("icon"), iconAsset() },
        { QStringLiteral("activeIcon"), activeIconAsset() },
    };
}

QList<ShellTabSpec> buildShellTabs(const AppI18n& i18n)
{
    const auto t = [&i18n](const char* key) { return i18n.t(QString::fromLatin1(key)); };
    return {
        { t("user.appName"), std::nullopt, QStringLiteral("message"),
            QStringLiteral("pages/message/index"), true, true },
        { t("user.contacts"), std::nullopt, QStringLiteral("contacts"),
            QStringLiteral("pages/contacts/index"), true, true },
        { t("user.compass"), std::nullopt, QStringLiteral("compass"),
            QStringLiteral("pages/compass/index"), false, false },
        { t("user.mine"), t("user.mineTab"), QStringLiteral("mine"),
            QStringLiteral("pages/mine/index"), false, false },
    };
}

std::optional<int> shellTabIndexOf(const QList<ShellTabSpec>& tabs, const QString& id)
{
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i).id == id) {
            return i;
        }
    }
    return std::nullopt;
}

QString unreadBadgeText(qint64 unread)
{
    if (unread <= 0) {
        return {};
    }
    return unread < 100 ? QString::number(unread) : QStringLiteral("99+");
}

} // namespace vt
