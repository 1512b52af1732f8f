/*
 * Turns font descriptions into the program's QFont and to and from a fixed 60-byte record. The
 * record is five 32-bit integers, eight single bytes and a 32-byte face name (20 + 8 + 32).
 * Loading goes through DecodeFontFile and then CreateFromLogFont, so the font and its description
 * change together, or neither does when the file is refused. Saving writes the stored description,
 * not the QFont.
 */
#include "apps/viewer_common/paint/prg_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cstring>
#include <fstream>
#include <iterator>

#include "utils/files/saves/atomic_file.h"

namespace Orlo {

namespace {

constexpr std::size_t kFontFileSize = 60;

// Lowest byte first whatever the host's byte order; the shifts work on an unsigned copy, so
// negative heights survive: -11 is stored as F5 FF FF FF.
void PutInt(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFFu));
}

int32_t GetInt(std::string_view in, std::size_t at) {
    uint32_t u = 0;
    // Without the unsigned char step, a byte of 0x80 or more could be sign-extended and overwrite
    // the higher bytes.
    for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<unsigned char>(in[at + std::size_t(i)])) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

std::string CPrgFont::EncodeFontFile(const SLogFont& d) {
    std::string out;
    for (int32_t v : {d.height, d.width, d.escapement, d.orientation, d.weight}) PutInt(out, v);
    for (uint8_t v : {d.italic, d.underline, d.strikeOut, d.charSet, d.outPrecision, d.clipPrecision,
                      d.quality, d.pitchAndFamily})
        out.push_back(char(v));
    std::string face = CutFaceName(d.faceName);
    // The name is cut to at most 31 characters and padded to 32, which leaves a terminating zero.
    face.resize(32, '\0');
    return out + face;
}

std::optional<SLogFont> CPrgFont::DecodeFontFile(std::string_view bytes) {
    if (bytes.size() != kFontFileSize) return std::nullopt;
    SLogFont d;
    d.height = GetInt(bytes, 0);
    d.width = GetInt(bytes, 4);
    d.escapement = GetInt(bytes, 8);
    d.orientation = GetInt(bytes, 12);
    d.weight = GetInt(bytes, 16);
    uint8_t* small[] = {&d.italic,       &d.underline,     &d.strikeOut, &d.charSet,
                        &d.outPrecision, &d.clipPrecision, &d.quality,   &d.pitchAndFamily};
    for (std::size_t i = 0; i < 8; ++i) *small[i] = static_cast<uint8_t>(bytes[20 + i]);
    const std::string_view face = bytes.substr(28, 32);
    // A field without a zero byte makes find return npos, and the minimum then takes 31
    // characters.
    d.faceName = std::string(face.substr(0, std::min(face.find('\0'), SLogFont::kFaceNameChars)));
    return d;
}

bool CPrgFont::CreateFromLogFont(const SLogFont& description) {
    // Rejected before anything is assigned, so the former font and description both stay.
    if (description.faceName.empty()) return false;
    font_ = FontFromLogFont(description);
    description_ = description;
    description_->faceName = CutFaceName(description_->faceName);
    return true;
}

bool CPrgFont::LoadOrSave(int direction, const std::filesystem::path& file) {
    if (direction < 0) {
        if (!description_) return false;
        return WriteFileAtomically(file, EncodeFontFile(*description_));
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string bytes;
    // One byte more than a valid file is asked for: a longer file yields 61 bytes and
    // DecodeFontFile refuses it, as it does a shorter one.
    bytes.resize(kFontFileSize + 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    const auto description = DecodeFontFile(bytes);
    return description && CreateFromLogFont(*description);
}

bool CPrgFont::GetSystemFontDescription(SLogFont& description) {
    if (!QGuiApplication::instance()) return false;
    // The argument is overwritten before the face is checked, so it may have changed even when the
    // result is false.
    description = LogFontFromFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return !description.faceName.empty();
}

}  // namespace Orlo
