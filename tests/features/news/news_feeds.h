#pragma once

#include "demo_news.h"
#include "signed_in_fixture.h"

#include <QString>

namespace vt::test {

// The news feeds read from the demo backend (given to ComposedFixture before it composes).
inline void feedsOnDemo(ComposedFixture& f)
{
    for (const QString& key : DemoNews::keys()) {
        qputenv(
            "VANTORELL_NEWS_FEED_" + key.toUpper().toLatin1(), f.demo.news().feedUrl(key).toUtf8());
    }
}

} // namespace vt::test
