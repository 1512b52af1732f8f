#pragma once
// The position under the line view's cursor as text and as a one-placemark KML file. Only lines whose
// positions are geographic give a placemark: UTM positions are converted with the line's own ellipsoid,
// latitude/longitude ones are taken as they are, local coordinates give none (they are no place on Earth).
// The file goes into a folder of the view's own, made private on first use and removed with the view;
// it is created anew each time without following a link, and opened only once it is fully written.

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "utils/gpr/raw_gpr_line.h"
#include "utils/gps/ll2utm.h"

namespace Trevan {

/// The latitude and longitude of a trace's stored position: a UTM one (kind 2) converted on `ellipsoid`
/// (WGS-84 for a number outside the table), a latitude/longitude one (kind 3) as stored; none otherwise.
std::optional<SLatLong> TraceLatLong(const Orlo::GPSPos& position, int ellipsoid);

/// The GPS read-out of a trace: "No GPS" for a line without positions, else the position in `format`
/// (empty for a position that is neither UTM nor latitude/longitude).
std::string GpsReadout(const Orlo::GPSPos& position, int positionMode, const std::string& format,
                       int ellipsoid);

/// What a placemark says.
struct SPlacemark {
    SLatLong place{};
    std::string title;
    std::string description;
};

class CPositionKml {
public:
    /// Opens a file in the program that the system associates with its type; false when it cannot.
    using FileOpener = std::function<bool(const std::string&)>;

    /// `dataFolder` holds "kml/images/flag.png" and "kml/images/ORLO_logo.png".
    explicit CPositionKml(std::filesystem::path dataFolder);
    void SetOpener(FileOpener opener) { opener_ = std::move(opener); }

    /// Writes "Trevan.kml" with the placemark and opens it. The error text when the folder, an image
    /// or the file cannot be written (then nothing is opened), else empty.
    std::string Export(const SPlacemark& mark);
    /// The file written last; empty before the first export.
    std::filesystem::path LastFile() const { return lastFile_; }

private:
    std::filesystem::path dataFolder_;
    FileOpener opener_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::filesystem::path lastFile_;
};

}  // namespace Trevan
