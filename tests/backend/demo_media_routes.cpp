// Media the seeded messages point at ("/demo/media/"): pictures and a video clip made with
// GStreamer at build time, a voice clip and a small PDF.
#include "demo_backend.h"
#include "demo_news.h"

#include <QFile>

namespace vt::test {

namespace {

// Reads a file built into the program as a Qt resource. One that cannot be opened gives an empty
// array and no error, so a misspelt name shows up as an empty body.
QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/vantorell-backend/media/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A one-page PDF that says "Report".
QByteArray reportPdf()
{
    return QByteArrayLiteral("%PDF-1.4\n"
                             "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]"
                             "/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
                             "4 0 obj<</Length 41>>stream\n"
                             "BT /F1 24 Tf 40 100 Td (Report) Tj ET\n"
                             "endstream endobj\n"
                             "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

} // namespace

// Gives the bytes for a media name: the PDF is assembled in code, and any other name is looked up
// among the resources.
QByteArray demoMediaFile(const QString& name)
{
    return name == u"report.pdf" ? reportPdf() : resource(name);
}

void installSeedMediaRoutes(DemoBackend& demo)
{
    // Each name serves as both the resource's name and the last part of the served path, so a new
    // entry needs a resource of the same name.
    const struct {
        const char* name;
        const char* type;
    } files[] = {
        { "photo.jpg", "image/jpeg" },
        { "poster.jpg", "image/jpeg" },
        { "cover.jpg", "image/jpeg" },
        { "news.jpg", "image/jpeg" },
        { "sticker.png", "image/png" },
        { "clip.webm", "video/webm" },
        { "voice.mp3", "audio/mpeg" },
        { "report.pdf", "application/pdf" },
    };
    for (const auto& file : files) {
        const QString name = QString::fromLatin1(file.name);
        demo.loopback().serveFile(
            QStringLiteral("/demo/media/") + name, demoMediaFile(name), file.type);
    }
    // Cover names count from 1 up to and including kCoverCount, as in news-1.jpg. Raising the
    // constant needs a matching picture for each new number.
    for (int k = 1; k <= DemoNews::kCoverCount; ++k) {
        const QString name = QStringLiteral("news-%1.jpg").arg(k);
        demo.loopback().serveFile(
            QStringLiteral("/demo/media/") + name, demoMediaFile(name), "image/jpeg");
    }
}

} // namespace vt::test
