// libFuzzer target: arbitrary text as websocket frames. Taken on the whole strict check or on
// the quick look at a late-checked type, a frame must agree with a full decode: the same
// frames are taken with the same type and contents, and a frame the decode refuses is either
// not taken or reads as malformed with nothing in it.
#include "core/util/json.h"
#include "core/ws/ws_event.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vt;

namespace {

void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

void checkFrame(const QString& text)
{
    const std::optional<QJsonObject> full = json::decodeObject(text.toUtf8());
    const QString fullType = full ? json::asText(full->value(QLatin1String("type"))) : QString();

    const auto strict = WsEvent::tryParse(text);
    check(strict.has_value() == !fullType.isEmpty());
    if (strict) {
        check(strict->type == fullType && !strict->malformed() && strict->frame() == *full);
    }

    const QSet<QString> late { QStringLiteral("simple"), QStringLiteral("group"),
        QStringLiteral("x") };
    const auto quick = WsEvent::tryParse(text, late);
    if (!fullType.isEmpty()) {
        check(quick.has_value() && quick->type == fullType && !quick->malformed());
        check(quick->frame() == *full);
        check(quick->data() == full->value(QLatin1String("data")).toObject());
    } else if (quick) {
        check(quick->malformed() && late.contains(quick->type));
        check(quick->frame().isEmpty() && quick->data().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As the socket hands it over (decoded UTF-8), and as raw UTF-16 units, which reach the
    // quick look's unusual cases (lone surrogates, any unit) more often.
    checkFrame(QString::fromUtf8(bytes));
    checkFrame(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
    return 0;
}
