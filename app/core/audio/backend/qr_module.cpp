// The QR module: ZXing's encoder and reader behind vt::av::QrEncoder.
// Results give their text as UTF-8 (the type this ZXing moves to).
#define ZX_USE_UTF8 1

#include "core/audio/qr_backend.h"

#include <QtGlobal>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace {

class ZxingEncoder final : public vt::av::QrEncoder {
public:
    QImage modules(const QString& text) override
    {
        if (text.isEmpty()) {
            return {};
        }
        try {
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
            writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(0);
            const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 0, 0);
            const int w = matrix.width();
            const int h = matrix.height();
            if (w <= 0 || h <= 0) {
                return {};
            }
            QImage image(w, h, QImage::Format_Grayscale8);
            for (int y = 0; y < h; ++y) {
                uchar* line = image.scanLine(y);
                for (int x = 0; x < w; ++x) {
                    line[x] = matrix.get(x, y) ? 0 : 255;
                }
            }
            return image;
        } catch (const std::exception&) {
            // Too long or not encodable: the caller shows its fallback.
            return {};
        }
    }

    QStringList read(const QImage& picture) override
    {
        QStringList texts;
        if (picture.isNull()) {
            return texts;
        }
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        try {
            const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
            ZXing::DecodeHints hints;
            hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(true);
            for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
                if (result.isValid()) {
                    const std::string text = result.text();
                    texts << QString::fromUtf8(text.data(), qsizetype(text.size()));
                }
            }
        } catch (const std::exception&) {
            // A picture the reader cannot take holds no code for the caller.
            texts.clear();
        }
        return texts;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT vt::av::QrEncoder* vt_qr_encoder()
{
    static ZxingEncoder encoder;
    return &encoder;
}
