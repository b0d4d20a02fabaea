#pragma once

// The boundary of the QR module (ZXing), loaded when a QR code is first drawn or read (see
// media_module.h). Only this abstract class and Qt value types cross it.

#include <QImage>
#include <QString>
#include <QStringList>

namespace vt::av {

class QrEncoder {
public:
    // The modules of a QR code for `text` (UTF-8, no margin), black 0 and white 255; a null
    // image when the text is empty or cannot be encoded.
    virtual QImage modules(const QString& text) = 0;
    // The texts of the QR codes found in `picture`, in reading order; empty when none.
    virtual QStringList read(const QImage& picture) = 0;

protected:
    ~QrEncoder() = default;
};

// The module's one entry point: `extern "C" vt::av::QrEncoder* vt_qr_encoder()`.
inline constexpr const char* kQrModule = "vantorell_qr";
inline constexpr const char* kQrEntry = "vt_qr_encoder";
using QrEntry = QrEncoder* (*)();

} // namespace vt::av
