// The bridge-deck map outside the report: the raw amplitude image as a picture file, and the map with
// its legend as ground overlays of a KMZ archive.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "apps/project_manager/reports/bridge_deck_preview.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "dialogs/modal_run.h"
#include "project/kml/kml_dom.h"
#include "utils/files/orlo_file.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo::ProjectManager {

namespace {

/// The namespace of the KML 2.2 extensions (the quads of the overlays).
constexpr const char* kGxNamespace = "http://www.google.com/kml/ext/2.2";

// Decodes what follows the first comma of a base64 data URL. A missing comma or bytes that are no
// PNG give a null image, which the callers notice by its size.
QImage FromDataUrl(const QString& url) {
    const auto comma = url.indexOf(QLatin1Char(','));
    if (comma < 0) return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()), "PNG");
}

/// Saves `image` by the path's extension, then reloads it and saves it again with white made
/// transparent, as a picture the desktop wrote would be. False when it could not be written.
bool SaveImage(const QImage& image, const QString& path) {
    // The first save fixes the format by extension. A format without alpha, such as JPEG, comes
    // back without an alpha channel, so MakeWhiteTransparent then leaves the picture as it is.
    if (image.isNull() || !image.save(path)) return false;
    QImage saved(path);
    MakeWhiteTransparent(saved);
    return saved.save(path);
}

/// The file name the user typed, made safe to write inside a chosen folder.
QString SafeName(const QString& typed, const QString& fallback) {
    std::string name = typed.toStdString();
    // The name is tested for emptiness again after the cleaning, so one with nothing left becomes
    // the fallback.
    if (name.empty() || !cfile::SanitizeName(name, false) || name.empty()) return fallback;
    return QString::fromStdString(name);
}

}  // namespace

void MakeWhiteTransparent(QImage& image) {
    // Pictures without an alpha channel cannot hold transparency and are left unchanged.
    if (!image.hasAlphaChannel() || image.depth() != 32) return;
    // The loop reads pixels as QRgb, so the layout has to be plain ARGB32; premultiplied colours
    // would not compare correctly with white.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The mask drops alpha from the comparison: 0xffffffff and 0x80ffffff both become 0, while
        // the near white 0xfffefefe stays.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xffffffu) == 0xffffffu) line[x] = 0;
    }
}

// Places the legend beside the map, one tenth of the map's extent away and two tenths thick, with
// its corners in the same order as the map's. Working from the corners themselves keeps it aligned
// with a rotated map.
std::array<std::pair<double, double>, 4> LegendOverlayCorners(
    const std::array<std::pair<double, double>, 4>& map, bool horizontalLegend) {
    using Point = std::pair<double, double>;
    auto along = [](const Point& p, const Point& d, double k) {
        return Point{p.first + k * d.first, p.second + k * d.second};
    };
    auto tenth = [](const Point& a, const Point& b) {
        return Point{(a.first - b.first) / 10, (a.second - b.second) / 10};
    };
    const auto& [p0, p1, p2, p3] = map;
    if (horizontalLegend) {
        // For a map (0,0), (100,0), (100,50), (0,50) both steps are (0,-5), giving (0,-15),
        // (100,-15), (100,-5), (0,-5): a strip beyond the edge from p0 to p1.
        const Point d = tenth(p0, p3), e = tenth(p1, p2);
        return {along(p0, d, 3), along(p1, e, 3), along(p1, e, 1), along(p0, d, 1)};
    }
    // For the same map both steps are (10,0), giving (110,0), (130,0), (130,50), (110,50): a strip
    // beyond the edge from p1 to p2.
    const Point c = tenth(p1, p0), a = tenth(p2, p3);
    return {along(p1, c, 1), along(p1, c, 3), along(p2, a, 3), along(p2, a, 1)};
}

// An empty path asks the user for a file and exports the map alone; a given path exports the
// legend too. The work ends in the imagesReady handler, so the result comes through `done`, not on
// return.
void CBridgeDeckPreview::ExportMapImage(const QString& path, std::function<void(bool)> done) {
    const bool withLegend = !path.isEmpty();
    const QString file =
        withLegend
            ? path
            : AskSavePath(this, view_->DialogFolders(),
                          QStringLiteral("Amplitude PNG Files (*.png);;Amplitude BITMAP Files (*.bmp);;"
                                         "Amplitude JPEG Files (*.jpg)"),
                          QStringLiteral("png"), QStringLiteral("AmplitudeMap.png"));
    if (file.isEmpty()) {
        if (done) done(false);
        return;
    }
    // The handler has to disconnect itself, but the connection exists only after connect returns.
    // The shared holder is captured first and filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(&view_->Bridge(), &CReportBridge::imagesReady, this,
                [this, file, withLegend, connection, done = std::move(done)](const QString& raw,
                                                                             const QString& legend) {
                    // One answer per export: a handler left connected would write this file again
                    // at the next export.
                    disconnect(*connection);
                    const QImage image = FromDataUrl(raw);
                    // The raw image must have one pixel per grid cell. The size is compared first,
                    // so a null or wrongly sized image writes no file.
                    const bool written =
                        image.size() == QSize(data_.gridColumns, data_.gridRows) && SaveImage(image, file);
                    if (!written)
                        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"),
                                       QStringLiteral("Failed to export amplitude map image!"));
                    legendHorizontal_ = false;
                    if (written && withLegend) {
                        const QImage legendImage = FromDataUrl(legend);
                        // Wider than tall means a horizontal legend. This is set before `done`
                        // runs, because OnButtonGE reads it there to place the legend.
                        legendHorizontal_ = legendImage.height() < legendImage.width();
                        QString legendPath = file;
                        const auto dot = legendPath.indexOf(QLatin1String(".png"));
                        // Turns bdmap.png into bdmap_l.png, the name the legend overlay in
                        // OnButtonGE refers to.
                        if (dot >= 0)
                            SaveImage(legendImage, legendPath.replace(dot, 4, QStringLiteral("_l.png")));
                    }
                    if (done) done(written);
                });
    // Called after the handler is connected, so that the page's answer cannot be missed.
    view_->CallPageFunction(QStringLiteral("export_images"), {withLegend});
}

// Runs as a chain of callbacks: read the name from the page, ask for the target, export the
// pictures into a temporary folder, write the KML beside them, then zip the folder. Each early
// exit goes through `fail`, so `done` hears false.
void CBridgeDeckPreview::OnButtonGE(std::function<void(bool)> done) {
    auto fail = [done] {
        if (done) done(false);
    };
    if (data_.zone.isEmpty()) return fail();
    view_->ExecPageScript(
        QStringLiteral("document.getElementById('bridgeName').value"),
        [this, done, fail](const QVariant& typed) {
            const QString name = typed.toString().isEmpty() ? QStringLiteral("Bridge") : typed.toString();
            // The text is remembered as typed, even when empty; the default name is used for this
            // export alone.
            if (!remembered_->values.isEmpty()) remembered_->values[0] = typed.toString();
            // The file name is the cleaned form, while the overlay's title keeps the name as
            // typed.
            const QString fileName = SafeName(name, QStringLiteral("Bridge"));
            const QString kmz =
                AskSavePath(this, view_->DialogFolders(), QStringLiteral("Google Earth (*.kmz)"),
                            QStringLiteral("kmz"), fileName + QStringLiteral(".kmz"));
            if (kmz.isEmpty()) return fail();
            // A private folder of its own for each export, holding only what is written here.
            auto work = std::make_shared<QTemporaryDir>();
            // The temporary folder is deleted with its last owner. The export callback below holds
            // `work`, so the folder lasts until the archive has been made.
            const QDir images(work->filePath(QStringLiteral("images")));
            // The order matters: the copy needs the images folder that mkpath has just made.
            if (!work->isValid() || !QDir().mkpath(images.path()) ||
                !QFile::copy(QStringLiteral(":/report/ORLO_logo.png"),
                             images.filePath(QStringLiteral("ORLO_logo.png"))))
                return fail();
            ExportMapImage(images.filePath(QStringLiteral("bdmap.png")), [this, name, fileName, kmz, work,
                                                                          done, fail](bool written) {
                if (!written) return fail();
                const bool astm = processType_ == 1;
                CKmlDom dom("images/");
                auto latLong = [](const std::array<std::pair<double, double>, 4>& corners) {
                    std::vector<std::pair<double, double>> out;
                    // The corners are stored as (x, y) and handed on as (y, x): (-75, 40) becomes
                    // (40, -75).
                    for (const auto& [x, y] : corners) out.emplace_back(y, x);
                    return out;
                };
                dom.GroundOverlay(
                    name.toStdString(), "images/bdmap.png",
                    astm ? "Processed using ASTM-D6087_08" : "Processed using Absolute Amplitude",
                    latLong(data_.overlayCorners));
                dom.GroundOverlay("Legend", "images/bdmap_l.png",
                                  astm ? "Relative Attenuation (dB)" : "Response Amplitude (mV)",
                                  latLong(LegendOverlayCorners(data_.overlayCorners, legendHorizontal_)));
                std::string kml = dom.Str();
                // The gx prefix must be declared on the root element or the KML is not well-formed
                // for a namespace-aware reader. The 4 is the length of "<kml", so the declaration
                // lands right after the tag name.
                const auto root = kml.find("<kml");
                if (root != std::string::npos)
                    kml.insert(root + 4, std::string(" xmlns:gx=\"") + kGxNamespace + "\"");
                // Written beside the images folder, so that the relative paths images/... in the
                // overlays hold inside the archive.
                QFile out(work->filePath(fileName + QStringLiteral(".kml")));
                if (!out.open(QIODevice::WriteOnly) ||
                    out.write(kml.data(), static_cast<qint64>(kml.size())) != static_cast<qint64>(kml.size()))
                    return fail();
                // Closed before zipping, so that buffered bytes are on disk when the folder is
                // read.
                out.close();
                // Zipping can fail by a nonzero result or by an exception; both show a message and
                // report false.
                try {
                    Zip zip;
                    if (zip.ZipAll(QFile::encodeName(kmz).constData(),
                                   QFile::encodeName(work->path()).constData(), {}) != 0) {
                        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"),
                                       QStringLiteral("%1 could not be written.").arg(kmz));
                        return fail();
                    }
                } catch (const std::exception& error) {
                    ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"),
                                   QStringLiteral("%1 could not be written.\n%2")
                                       .arg(kmz, QString::fromUtf8(error.what())));
                    return fail();
                }
                // Reached only with a finished archive, since the failures above have returned.
                OpenReportFile(kmz);
                if (done) done(true);
            });
        });
}

}  // namespace Orlo::ProjectManager
