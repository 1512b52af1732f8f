#pragma once
// GIF images, which Qt's image writers do not offer: an image reduced to at most 256 colours (its own
// colours when it has no more, else a median-cut palette) and encoded by giflib. The project manager's
// chart and view-image exports and the viewers' bitmaps write through it.

#include <QImage>
#include <filesystem>
#include <string>
#include <system_error>

namespace Orlo {

/// The image as the bytes of a GIF file (one frame, GIF89a); empty for a null image or when the
/// encoder fails.
std::string EncodeGif(const QImage& image);

/// Writes the image as a GIF file, replacing `file` atomically. False, with the old file untouched and
/// `error` set where given, when encoding or the save fails.
bool WriteGif(const QImage& image, const std::filesystem::path& file, std::error_code* error = nullptr);

/// Writes the image in `format` ("GIF" through WriteGif, else a Qt image format name such as "PNG",
/// "JPG", "BMP" or "TIFF"), replacing `file` atomically. False, with the old file untouched and `error`
/// set where given, when encoding or the save fails.
bool WriteImage(const QImage& image, const std::filesystem::path& file, const char* format,
                std::error_code* error = nullptr);

}  // namespace Orlo
