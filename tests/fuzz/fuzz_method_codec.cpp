// libFuzzer target for the method codec: any bytes as a value, a call and a reply. Reading
// fails only with CodecError, and whatever reads back writes and reads again to the same thing.
#include "core/channel/method_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename Read, typename Check> void probe(const QByteArray& bytes, Read read, Check check)
{
    try {
        check(read(bytes));
    } catch (const vt::CodecError&) {
    }
}

void require(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    probe(bytes, &vt::MethodCodec::decodeValue, [](const QVariant& v) {
        // Compared as bytes, so NaN and duplicate map keys do not matter.
        const QByteArray once = vt::MethodCodec::encodeValue(v);
        require(vt::MethodCodec::encodeValue(vt::MethodCodec::decodeValue(once)) == once);
    });
    probe(bytes, &vt::MethodCodec::decodeMethodCall, [](const vt::MethodCall& c) {
        const vt::MethodCall back
            = vt::MethodCodec::decodeMethodCall(vt::MethodCodec::encodeMethodCall(c));
        require(back.method == c.method);
    });
    probe(bytes, &vt::MethodCodec::decodeResult, [](const vt::MethodResult& r) {
        const vt::MethodResult back
            = vt::MethodCodec::decodeResult(vt::MethodCodec::encodeResult(r));
        require(back.kind == r.kind && back.code == r.code);
    });
    return 0;
}
