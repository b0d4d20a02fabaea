/*
 * Picks the feature introduction's keys for a desktop or a phone by filtering one fixed table,
 * whose row order is the order of the result.
 */
#include "domain/mine/about_features.h"

namespace vt {

namespace {

enum class Scope { both, desktop, mobile };

struct FeatureItem {
    const char* key;
    Scope scope;
};

constexpr FeatureItem kItems[] = {
    { "feature.item1", Scope::both },
    { "feature.item2", Scope::desktop },
    { "feature.item12", Scope::mobile },
    { "feature.item3", Scope::both },
    { "feature.item4", Scope::both },
    { "feature.item5", Scope::both },
    { "feature.item6", Scope::both },
    { "feature.item7", Scope::both },
    { "feature.item8", Scope::both },
    { "feature.item9", Scope::both },
    { "feature.item10", Scope::both },
    { "feature.item11", Scope::both },
};

} // namespace

QStringList aboutFeatureKeysFor(bool desktop)
{
    QStringList keys;
    for (const FeatureItem& item : kItems) {
        // Shared rows pass; for the rest the two booleans must agree: item12 gives false ==
        // desktop, so it is kept only for the phone.
        if (item.scope == Scope::both || (item.scope == Scope::desktop) == desktop) {
            keys << QString::fromLatin1(item.key);
        }
    }
    return keys;
}

} // namespace vt
