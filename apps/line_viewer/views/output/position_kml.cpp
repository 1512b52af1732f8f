/*
 * Converts a trace's stored position to a geographic place or a text, and writes a place as a KML
 * file. A caller gets the place from TraceLatLong, puts it into an SPlacemark and passes that to
 * Export. Export goes through folder, images, KML file and opener in this order, and the first
 * failure among the writing steps ends it with an error text. The temporary folder is kept between
 * exports.
 */
#include "apps/line_viewer/views/output/position_kml.h"

#include <QDir>
#include <QFile>
#include <vector>

#include "project/kml/kml_dom.h"
#include "utils/files/i_launch_manager.h"

namespace Trevan {

namespace {

bool OpenAssociated(const std::string& file) {
    try {
        Orlo::CAssociationLauncher opener;
        return opener.LaunchAssociatedApp(file);
    } catch (const std::exception&) {
        // A viewer that cannot be started leaves the file where it is; the program goes on.
        return false;
    }
}

/// Writes `bytes` to a file made for them, never one that exists (nor a link in its place).
bool WriteNew(const QString& path, const QByteArray& bytes) {
    // NewOnly refuses a path that exists, so the file of an earlier export has to go first.
    // Removing a link takes away the link and not its target.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    if (file.write(bytes) != bytes.size()) return false;
    if (!file.flush()) return false;
    file.close();
    // Closing can fail too, and that shows only in error() afterwards.
    return file.error() == QFileDevice::NoError;
}

bool CopyNew(const std::filesystem::path& from, const QString& to) {
    QFile source(QString::fromStdString(from.string()));
    if (!source.open(QIODevice::ReadOnly)) return false;
    return WriteNew(to, source.readAll());
}

}  // namespace

std::optional<SLatLong> TraceLatLong(const Orlo::GPSPos& position, int ellipsoid) {
    if (position.kind == 3) return SLatLong{position.x, position.y};
    if (position.kind != 2) return std::nullopt;
    SUTM utm{};
    Orlo::UpdateUTM(position, utm);
    // Only 1 to ELLIPSOID_COUNT - 1 are taken as table numbers; zero, a negative or a larger
    // number falls back to WGS-84.
    utm.ellipsoid = ellipsoid > 0 && ellipsoid < ELLIPSOID_COUNT ? ellipsoid : ELLIPSOID_WGS84;
    SLatLong ll{};
    // A failed conversion and a result outside the valid range both count as no place.
    if (!GPS_UTMtoLL(&utm, &ll) || !ValidLL(&ll)) return std::nullopt;
    return ll;
}

std::string GpsReadout(const Orlo::GPSPos& position, int positionMode, const std::string& format,
                       int ellipsoid) {
    if (positionMode == 0) return "No GPS";
    SUTM utm{};
    Orlo::UpdateUTM(position, utm);
    SLatLong ll{position.x, position.y};
    return Orlo::UpdateGPS(format.c_str(), ellipsoid, position.kind, ll, utm);
}

CPositionKml::CPositionKml(std::filesystem::path dataFolder)
    : dataFolder_(std::move(dataFolder)), opener_(OpenAssociated) {}

std::string CPositionKml::Export(const SPlacemark& mark) {
    // Made at the first export and reused later. A folder that could not be made is dropped again,
    // so the next export tries anew.
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid()) {
            const std::string error = folder_->errorString().toStdString();
            folder_.reset();
            return "The folder for the KML file could not be made: " + error;
        }
    }
    const QDir root(folder_->path());
    if (!root.mkpath(QStringLiteral("kml/images"))) return "The folder for the KML images could not be made.";
    const std::filesystem::path images = dataFolder_ / "kml" / "images";
    // The flag is copied once; the logo every time, as it may have been replaced.
    const QString flag = root.filePath(QStringLiteral("kml/images/flag.png"));
    if (!QFile::exists(flag) && !CopyNew(images / "flag.png", flag))
        return "The image " + flag.toStdString() + " could not be written.";
    const QString logo = root.filePath(QStringLiteral("kml/images/ORLO_logo.png"));
    if (!CopyNew(images / "ORLO_logo.png", logo))
        return "The image " + logo.toStdString() + " could not be written.";

    // The image paths are relative to the KML file, which is why it is written to the root of the
    // folder that holds "kml/images".
    Orlo::CKmlDom kml("kml/images/");
    kml.AddMarkStyle("flag", "kml/images/flag.png", 0xFFFFFFFFUL, 1.5, nullptr, nullptr);
    kml.Mark(mark.place.latitude, mark.place.longitude, "flag", "Trevan", mark.title, mark.description);
    const QString path = root.filePath(QStringLiteral("Trevan.kml"));
    // Cleared before writing, since WriteNew removes the old file first: after a failure LastFile
    // must not name a file that is gone.
    lastFile_.clear();
    if (!WriteNew(path, QByteArray::fromStdString(kml.Str())))
        return "The file " + path.toStdString() + " could not be written.";
    lastFile_ = path.toStdString();
    // The opener's answer is not looked at: once the file is written the export counts as done,
    // even if no program opens it.
    if (opener_) opener_(lastFile_.string());
    return {};
}

}  // namespace Trevan
