#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vt {

class AppI18n;

// One home tab as the tab bar, the rail and the navigation bar show it.
struct ShellTabSpec {
    QString title; // translated navigation-bar title
    std::optional<QString> tabLabel; // translated label under the icon when it differs
    QString id; // "message", "contacts", "compass" or "mine"
    QString legacyPage; // shown only by the placeholder page
    bool showSearch = false;
    bool showAddMenu = false;

    [[nodiscard]] QString label() const { return tabLabel.value_or(title); }
    [[nodiscard]] QString iconAsset() const;
    [[nodiscard]] QString activeIconAsset() const;
    [[nodiscard]] QVariantMap toVariant() const;
};

// The four home tabs, in order, translated with the current table.
[[nodiscard]] QList<ShellTabSpec> buildShellTabs(const AppI18n& i18n);

// The index of the tab with this id; none when no tab has it.
[[nodiscard]] std::optional<int> shellTabIndexOf(
    const QList<ShellTabSpec>& tabs, const QString& id);

// The badge text: empty for 0 (no badge), the number below 100, else "99+".
[[nodiscard]] QString unreadBadgeText(qint64 unread);

} // namespace vt
