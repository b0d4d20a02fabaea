#include "platform/fonts.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QMap>
#include <QSet>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vt::platform {

namespace {

// Characters of each kind the interface shows: Latin, Chinese, emoji. Qt draws each with the
// first font in fontconfig's order for the family that has it, the same at every weight.
constexpr FcChar32 kSampleCharacters[] = { 'A', 0x4F60, 0x1F44D };

// The faces (file and index in it) that fontconfig puts first for `family` at each weight for
// each sample character.
QMap<QString, QSet<int>> facesDrawnWith(const QByteArray& family)
{
    QMap<QString, QSet<int>> faces;
    for (const int weight : { FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD }) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(
            pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (sorted == nullptr) {
            continue;
        }
        for (const FcChar32 character : kSampleCharacters) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcCharSet* charset = nullptr;
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch
                    || !FcCharSetHasChar(charset, character)) {
                    continue;
                }
                if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch
                    && FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index)
                        == FcResultMatch) {
                    faces[QFile::decodeName(reinterpret_cast<const char*>(file))].insert(index);
                }
                break;
            }
        }
        FcFontSetDestroy(sorted);
    }
    return faces;
}

quint32 readBigEndian32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void writeBigEndian32(uchar* p, quint32 value)
{
    p[0] = uchar(value >> 24);
    p[1] = uchar(value >> 16);
    p[2] = uchar(value >> 8);
    p[3] = uchar(value);
}

// The whole file mapped and never unmapped: Qt's faces read it until the end. A collection
// (.ttc) is narrowed to `faces` by rewriting its header in a private copy of the first page:
// Qt reads every face of what it is given, and reading a Chinese face costs tens of millions
// of instructions. The faces' tables stay the file's own pages.
QByteArray mapForever(const QString& file, const QSet<int>& faces)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info = {};
    void* data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 16) {
        data = ::mmap(
            nullptr, static_cast<size_t>(info.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (data == MAP_FAILED) {
        return {};
    }
    const auto size = static_cast<size_t>(info.st_size);
    auto* bytes = static_cast<uchar*>(data);
    // 'ttcf', version, number of faces, then each face's offset.
    if (std::memcmp(bytes, "ttcf", 4) == 0) {
        const quint32 count = readBigEndian32(bytes + 8);
        QList<int> kept = QList<int>(faces.cbegin(), faces.cend());
        std::sort(kept.begin(), kept.end());
        // The header stays within the first page: the pages after it are let go once read.
        const auto header = 12 + size_t(count) * 4;
        const bool valid = count > 0 && header <= size
            && header <= static_cast<size_t>(::sysconf(_SC_PAGESIZE)) && !kept.isEmpty()
            && kept.constFirst() >= 0 && quint32(kept.constLast()) < count;
        if (!valid) {
            ::munmap(data, size);
            return {};
        }
        QList<quint32> offsets;
        for (const int face : kept) {
            offsets << readBigEndian32(bytes + 12 + 4 * face);
        }
        writeBigEndian32(bytes + 8, quint32(offsets.size()));
        for (int i = 0; i < offsets.size(); ++i) {
            writeBigEndian32(bytes + 12 + 4 * i, offsets.at(i));
        }
    }
    ::mprotect(data, size, PROT_READ);
    return QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
}

// Qt's default family as the desktop names it ("Sans Serif"), which fontconfig resolves.
QByteArray defaultFamily()
{
    return QGuiApplication::font().family().toUtf8();
}

QStringList shareFontFilesOf(const QByteArray& family)
{
    const QMap<QString, QSet<int>> faces = facesDrawnWith(family);
    // Registered into a database that is filled already: added before, Qt 6.4 leaves some
    // styles with the file it found first.
    QFontDatabase::families();
    QStringList shared;
    QList<QByteArray> mapped;
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        const QByteArray data = mapForever(it.key(), it.value());
        if (data.isEmpty()) {
            continue;
        }
        if (QFontDatabase::addApplicationFontFromData(data) >= 0) {
            shared << it.key();
            mapped << data;
        } else {
            // Qt keeps no face of it: the font stays with the file it opens by name.
            ::munmap(const_cast<char*>(data.constData()), static_cast<size_t>(data.size()));
        }
    }
    // Each addition empties the database: filled again here. Reading the faces touched all
    // their tables; let those pages go, so that only what text draws with comes back from the
    // page cache. Not the first page: a narrowed collection's header is a private copy there,
    // and dropped it would read as the whole collection again.
    QFontDatabase::families();
    const auto page = static_cast<qsizetype>(::sysconf(_SC_PAGESIZE));
    for (const QByteArray& data : std::as_const(mapped)) {
        if (data.size() > page) {
            ::madvise(const_cast<char*>(data.constData()) + page,
                static_cast<size_t>(data.size() - page), MADV_DONTNEED);
        }
    }
    return shared;
}

} // namespace

std::future<QStringList> shareFontFilesAside()
{
    // Fontconfig and Qt's font database are safe to use from any thread.
    return std::async(
        std::launch::async, [family = defaultFamily()] { return shareFontFilesOf(family); });
}

} // namespace vt::platform
