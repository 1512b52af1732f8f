/*
 * Encodes an image as a GIF in memory and saves the finished bytes in one atomic step. EncodeGif
 * first tries ExactPalette and falls back to QuantisedPalette when there are too many colours;
 * both fill the same SIndexed, which is then handed to giflib row by row. AppendBytes collects
 * giflib's output in a string. An empty string stands for failure, and the writers turn it into an
 * error before the target file is touched.
 */
#include "apps/viewer_common/paint/gif_writer.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "utils/files/saves/atomic_file.h"

namespace Orlo {

namespace {

/// The colour table and one index a pixel, row by row.
struct SIndexed {
    std::vector<GifColorType> palette;
    std::vector<GifByteType> pixels;
};

/// The image's own colours when there are at most 256 of them, so that charts keep their exact series
/// colours; empty otherwise.
bool ExactPalette(const QImage& rgb, SIndexed& out) {
    QHash<QRgb, int> index;
    const int w = rgb.width(), h = rgb.height();
    out.pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The alpha byte is masked off, so pixels are told apart by red, green and blue alone.
            const QRgb c = row[x] & 0xffffffu;
            auto it = index.constFind(c);
            if (it == index.constEnd()) {
                // Tested before inserting: the 256th colour still gets index 255, which fits a
                // byte, and the 257th ends the attempt with `out` half filled.
                if (index.size() == 256) return false;
                it = index.insert(c, int(index.size()));
                out.palette.push_back(
                    GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
            }
            out.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = GifByteType(*it);
        }
    }
    return true;
}

/// A median-cut palette of 256 colours from giflib's quantiser.
bool QuantisedPalette(const QImage& rgb, SIndexed& out) {
    const std::size_t w = std::size_t(rgb.width()), h = std::size_t(rgb.height()), n = w * h;
    // The quantiser takes red, green and blue as three separate planes.
    std::vector<GifByteType> r(n), g(n), b(n);
    for (std::size_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(y)));
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            r[i] = GifByteType(qRed(row[x]));
            g[i] = GifByteType(qGreen(row[x]));
            b[i] = GifByteType(qBlue(row[x]));
        }
    }
    // Passed in as the number of colours wanted and read back as the number giflib produced, to
    // which the palette is then cut.
    int size = 256;
    out.palette.assign(256, GifColorType{0, 0, 0});
    out.pixels.assign(n, 0);
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(), out.pixels.data(),
                          out.palette.data()) == GIF_ERROR)
        return false;
    out.palette.resize(std::size_t(std::clamp(size, 1, 256)));
    return true;
}

// The write callback of giflib: UserData is the string given to EGifOpen, and returning the full
// length reports success.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), std::size_t(length));
    return length;
}

}  // namespace

std::string EncodeGif(const QImage& image) {
    if (image.isNull()) return {};
    // Both palette functions read the scan lines as QRgb, which needs 32 bits a pixel.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    SIndexed indexed;
    if (!ExactPalette(rgb, indexed)) {
        // Drops the colours and indices left by the abandoned exact attempt.
        indexed = {};
        if (!QuantisedPalette(rgb, indexed)) return {};
    }
    // A GIF colour table holds a power of two entries, at least two.
    const int bits = std::max(1, GifBitSize(int(indexed.palette.size())));
    // Five colours need 3 bits, so the table is padded with black to eight entries; no pixel
    // refers to the padding.
    indexed.palette.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});
    const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
        GifMakeMapObject(1 << bits, indexed.palette.data()), GifFreeMapObject);
    if (!map) return {};

    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendBytes, &error);
    if (!gif) return {};
    // Chooses GIF89a, and has to come before the screen descriptor, which writes the version into
    // the header.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, rgb.width(), rgb.height(), bits, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, rgb.width(), rgb.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < rgb.height(); ++y)
        ok = EGifPutLine(gif, indexed.pixels.data() + std::size_t(y) * std::size_t(rgb.width()),
                         rgb.width()) == GIF_OK;
    // Closing also follows a failed step, because it releases the encoder. It writes the trailer
    // as well, so `bytes` is complete only after it.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok ? bytes : std::string();
}

bool WriteGif(const QImage& image, const std::filesystem::path& file, std::error_code* error) {
    const std::string bytes = EncodeGif(image);
    if (bytes.empty()) {
        if (error) *error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    return WriteFileAtomically(file, bytes, error);
}

bool WriteImage(const QImage& image, const std::filesystem::path& file, const char* format,
                std::error_code* error) {
    // The comparison is exact, so only upper-case "GIF" takes this way; `format` must not be null.
    if (std::string_view(format) == "GIF") return WriteGif(image, file, error);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means that a failure here leaves the old file as it was.
    if (!image.save(&buffer, format)) {
        if (error) *error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    return WriteFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
}

}  // namespace Orlo
