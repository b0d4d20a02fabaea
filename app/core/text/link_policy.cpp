#include "core/text/link_text.h"

#include "core/config/app_config.h"
#include "core/config/settings.h"

#ifndef VANTORELL_WEB_DOMAIN
#define VANTORELL_WEB_DOMAIN ""
#endif

// The link policy as this build and its settings make it; the checks themselves are in
// link_text.cpp and take the policy as an argument.
namespace vt::text {

namespace {

// The build's block list: brand words and domains of another messaging and payment vendor
// whose links are not opened from chats. VANTORELL_LINK_BLOCKLIST replaces it.
constexpr auto kBlockList = u"wechat,weixin,tencent,tenpay,wxpay,qq.com,wechat.com,"
                            u"\u5FAE\u4FE1,\u817E\u8BAF,\u8D22\u4ED8\u901A";

QStringList splitList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed().toLower();
        if (!entry.isEmpty()) {
            out << entry;
        }
    }
    return out;
}

} // namespace

LinkPolicy LinkPolicy::forApiHost(const QString& apiHost)
{
    LinkPolicy policy;
    for (const QString& root :
        { setting("VANTORELL_WEB_DOMAIN", QString::fromUtf8(VANTORELL_WEB_DOMAIN)),
            rootDomainOf(apiHost) }) {
        const QString entry = root.trimmed().toLower();
        if (!entry.isEmpty() && !policy.officialRoots.contains(entry)) {
            policy.officialRoots << entry;
        }
    }
    policy.blockList
        = splitList(setting("VANTORELL_LINK_BLOCKLIST", QString::fromUtf16(kBlockList)));
    return policy;
}

LinkPolicy LinkPolicy::fromSettings()
{
    return forApiHost(AppConfig::fromSettings().host());
}

bool isOfficialLink(const QString& url)
{
    return isOfficialLink(url, LinkPolicy::fromSettings());
}

LinkSafety linkSafetyOf(const QString& url)
{
    return linkSafetyOf(url, LinkPolicy::fromSettings());
}

} // namespace vt::text
