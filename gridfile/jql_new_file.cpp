// The cursor's writers of new grid files: the whole document from a selection of line files, its site
// definition, data block and settings blocks, the creation and modification records, and the settings
// record of a header.

#include <algorithm>
#include <cstdint>

#include "gridfile/blocks/jql_site_definition.h"
#include "gridfile/jql_xml_file.h"
#include "gridfile/line_offset.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

namespace {

const char kSource[] = "jql_xml_file";
const char kComment[] = "Halvex Inc. Grid, File information, & Project File";
// Marks both the root and the Data element. The Settings element carries a version of its own.
const char kFileVersion[] = "1.1.0";
// A date-time that could not be read prints as this, as the grid files of the first writer show it.
const char kInvalidDateTime[] = "Invalid DateTime";

std::string FormatDateTime(const SJqlDateTime& time, const char* format) {
    return time.valid ? time.Format(format) : kInvalidDateTime;
}

// The values of a header; an empty header's when it holds none (never loaded, or its load failed).
const SGprParam& Values(const GprParam& header) {
    // Static because a reference to it is returned and must outlive the call.
    static const SGprParam empty;
    // This pointer ends with the call, so the returned reference relies on the header still
    // holding its record. Take the values again after another Load on the same header.
    const std::shared_ptr<const SGprParam> record = header.GetGprParam();
    return record ? *record : empty;
}

std::string StepUnitSymbol(const SGprParam& values) {
    return CMeasure::UnitToString(values.StepSizeUsed.units);
}

// The header's date line, read the same whatever the user's locale: "2013-Jan-05", "2013-01-05", ...
SJqlDateTime HeaderDate(const SGprParam& values) {
    std::string numeric;
    // When the text is not recognised as a date it is parsed unchanged, and a failure there gives
    // an invalid time, which prints as kInvalidDateTime.
    if (!CStr::LooksLikeDate(values.DateLine, &numeric, true)) numeric = values.DateLine;
    return SJqlDateTime::Parse(numeric);
}

// The file name of a path without its extension, as the user selected it.
std::string BaseName(const std::string& path) {
    const std::string name = StoredFileName(path);
    return name.substr(0, name.size() - StoredExtension(path).size());
}

}  // namespace

int CJQLXmlFile::AppendCreatedByBlock(const SCreatedBy& record) {
    if (!hXmlDom_ || !hXmlDom_->HasCurrentNode()) return 0;
    PushPosition();
    int result = 0;
    // Appending depends on the lookup having failed, so an element gets one creation record at
    // most. An existing record is left alone and the result is 0.
    if (GotoChildNode("CreatedBy") != 1 && AppendChildNode("CreatedBy") == 1) {
        SetNodeAttribute("name", record.name);
        SetNodeAttribute("version", record.version);
        SetNodeAttribute("DIP", record.DIP);
        SetNodeAttribute("date", FormatDateTime(record.time, "%Y-%m-%d"));
        SetNodeAttribute("time", FormatDateTime(record.time, "%H:%M:%S"));
        result = 1;
    }
    // The cursor may be inside the record or still on the element, and returning to the saved
    // position covers both.
    GotoTopPosition();
    PopPosition();
    return result;
}

int CJQLXmlFile::AppendModifiedByBlock(const SCreatedBy& record) {
    if (!hXmlDom_ || !hXmlDom_->HasCurrentNode()) return 0;
    PushPosition();
    int result = 0;
    std::string name;
    // The caller may stand on the CreatedBy element or on its parent. The modification is added
    // beneath CreatedBy, and without that element nothing is written and the result is 0.
    const bool onCreatedBy = GetNodeName(name) == 1 && name == "CreatedBy";
    if ((onCreatedBy || GotoChildNode("CreatedBy") == 1) && AppendChildNode("ModifiedBy") == 1) {
        SetNodeAttribute("name", record.name);
        SetNodeAttribute("version", record.version);
        SetNodeAttribute("DIP", record.DIP);
        SetNodeAttribute("date", FormatDateTime(record.time, "%Y-%m-%d"));
        SetNodeAttribute("time", FormatDateTime(record.time, "%H:%M:%S"));
        SetNodeAttribute("comment", record.comment);
        result = 1;
    }
    GotoTopPosition();
    PopPosition();
    return result;
}

// Builds the document in memory from the root down and saves it at the end. Whatever this cursor
// held before is dropped first.
int CJQLXmlFile::CreateNewFile_V110(const std::string& path, const SCreatedBy& record,
                                    const std::vector<std::string>& files, const char* dataFolder) {
    Uninitialize();
    hXmlDom_ = std::make_unique<CXmlDom>();
    hXmlDom_->InitializeNewXmlFile(kComment, "ORLO_JQL");
    GotoRootNode();
    SetNodeAttribute("version", kFileVersion);
    // An empty selection leaves a document with just its root in memory and returns 1 without
    // saving to path.
    if (files.empty()) return 1;

    std::string folder;
    if (dataFolder) {
        folder = dataFolder;
    } else {
        // The separator stays on the folder, because file names are appended to it directly:
        // "data/LINEC1B1.DT1" gives "data/". A dataFolder passed by the caller has to end in a
        // separator for the same reason. A bare file name leaves the folder empty.
        const size_t cut = files.front().find_last_of("\\/");
        if (cut != std::string::npos) folder = files.front().substr(0, cut + 1);
    }
    try {
        // The first .dt1 in the order of selection supplies the job date. A selection of sensor
        // files alone gets no SiteDefinition.
        const auto header = std::find_if(files.begin(), files.end(), [](const std::string& file) {
            return EqualsIgnoringAsciiCase(StoredExtension(file), ".dt1");
        });
        if (header != files.end()) WriteSiteDefinition(record, folder + BaseName(*header) + ".hd");
        WriteDataBlock_V110(record, files, folder);
    } catch (const CError& error) {
        // The half-built document stays for the caller to look at; nothing is saved.
        DiscardPositions();
        if (messenger_)
            messenger_->Message(
                std::string("The JQL file could not be created due to the following error(s):\n") +
                error.what());
        // An exception skips the calls that pop saved positions, which is why they were discarded
        // above. The caller learns from this code that Save was not reached.
        return kNewFileNotBuilt;
    }
    return Save(path);
}

// Expects the cursor on the root and returns it there, so that the Data element written next
// becomes a sibling of SiteDefinition.
int CJQLXmlFile::WriteSiteDefinition(const SCreatedBy& record, const std::string& headerPath) {
    GprParam header;
    header.Load(headerPath);  // a missing header leaves the date unknown, nothing more
    AppendChildNode("SiteDefinition");
    AppendCreatedByBlock(record);
    for (const char* field : {"Operator", "CompanyName", "SiteName"}) {
        AppendChildNode(field);
        SetNodeText("NA");
        GotoParentNode();
    }
    const SJqlDateTime date = HeaderDate(Values(header));
    AppendChildNode("Job");
    // The date is written three times, as text and as two attributes. The attributes use the forms
    // that CSiteDefinition::Load joins and parses; an invalid date puts the same fixed wording in
    // all three places.
    SetNodeText("Unknown job " + FormatDateTime(date, "%Y-%m-%d %H:%M:%S"));
    SetNodeAttribute("date", FormatDateTime(date, "%Y-%m-%d"));
    SetNodeAttribute("time", FormatDateTime(date, "%H:%M:%S"));
    GotoRootNode();
    return 1;
}

int CJQLXmlFile::WriteDataBlock_V110(const SCreatedBy& record, const std::vector<std::string>& files,
                                     const std::string& dataFolder) {
    // Also protects the front and back calls below, which need at least one entry.
    if (files.empty()) return 1;
    AppendChildNode("Data");
    SetNodeAttribute("version", kFileVersion);
    AppendCreatedByBlock(record);
    AppendChildNode("DataDirPath");
    SetNodeText(dataFolder);
    GotoParentNode();

    std::vector<CDataLineAndSequenceFileParams> selected(files.size());
    // Titles and extensions come back in upper case, and the paths below are built from those and
    // not from the selected spelling.
    for (size_t i = 0; i < files.size(); ++i) selected[i].ParseFileName(files[i]);
    // Sorting brings the files of one line together, which the grouping below relies on. Files
    // with equal line and sequence keep the order of selection.
    std::stable_sort(selected.begin(), selected.end(), [](const auto& a, const auto& b) {
        return a.line != b.line ? a.line < b.line : a.sequence < b.sequence;
    });
    // Only a grid of several lines has a distance between them to ask for.
    const double spacing =
        selected.front().line == selected.back().line ? 0.0 : AskLineOffset(kDefaultLineOffset);

    // Shared by all the lines: LinearRef takes its unit from whatever this header holds when the
    // line ends, so a line of sensor files alone uses what an earlier line left.
    GprParam header;
    // Has no increment because the inner loop moves run up to runEnd, where the next line starts.
    for (auto run = selected.begin(); run != selected.end();) {
        const int line = run->line;
        const auto runEnd =
            std::find_if(run, selected.end(), [line](const auto& file) { return file.line != line; });
        AppendChildNode("Line");
        SetNodeAttribute("name", "Line" + Orlo::NumberText::Integer(line));
        // The two kinds of file are numbered separately, and both counts restart at 1 with a new
        // line.
        std::int32_t headerCount = 1, sensorCount = 1;
        bool settingsWritten = false;
        for (; run != runEnd; ++run) {
            if (run->extension == ".SEN") {
                AppendChildNode("DataFile");
                SetNodeAttribute("name", run->title);
                CJQLNodeValue::Set(sensorCount, this, "seq");
                double start = 0.0, end = 0.0;
                std::string units;
                // An unreadable sensor file abandons the whole document through the catch in
                // CreateNewFile_V110, whereas a line whose header does not load is merely left
                // out.
                if (GetSenOdometer(dataFolder + run->title + run->extension, start, end, units) != 1)
                    throw CError(kNewFileNotBuilt, "Cannot read SEN file!", 3, kSource);
                SetNodeAttribute("ext", ".SEN");
                AppendChildNode("Odometer");
                CJQLNodeValue::Set(start, this, "start");
                CJQLNodeValue::Set(end, this, "end");
                SetNodeAttribute("step", "NA");
                SetNodeAttribute("units", units);
                GotoParentNode();
                ++sensorCount;
            } else if (run->extension == ".DT1" && header.Load(dataFolder + run->title + ".hd") == 0) {
                const SGprParam& values = Values(header);
                // The first header that loads supplies the settings for the whole line. The step
                // of 0.0 asks for the header's own step size.
                if (!settingsWritten) {
                    WriteSettingsBlock_V110(header, 0.0);
                    settingsWritten = true;
                }
                AppendChildNode("DataFile");
                SetNodeAttribute("name", run->title);
                CJQLNodeValue::Set(headerCount, this, "seq");
                // One entry stands for the header and the trace file together.
                SetNodeAttribute("ext", "HD+DT1");
                AppendChildNode("FileType");
                SetNodeAttribute("UID", "COR@@@");
                GotoParentNode();
                AppendChildNode("Odometer");
                CJQLNodeValue::Set(values.StartPosition.value, this, "start");
                CJQLNodeValue::Set(values.FinalPosition.value, this, "end");
                CJQLNodeValue::Set(values.StepSizeUsed.value, this, "step");
                SetNodeAttribute("units", StepUnitSymbol(values));
                GotoParentNode();
                ++headerCount;
            } else {
                // Nothing was appended for this file, so the step up below must be skipped; it
                // would take the cursor out of the Line element. The sequence counts stay as they
                // are too.
                continue;  // neither a sensor file nor a line whose header loads
            }
            GotoParentNode();
        }
        AppendChildNode("LinearRef");
        SetNodeAttribute("ododist", "0.0");
        SetNodeAttribute("refdist", "0.0");
        CJQLNodeValue::Set((line - 1) * spacing, this, "reflateral");
        SetNodeAttribute("units", StepUnitSymbol(Values(header)));
        GotoParentNode();
        // The first step leaves LinearRef and this one leaves Line, so the next Line is appended
        // to Data.
        GotoParentNode();
    }
    GotoRootNode();
    return 1;
}

// Appends the Settings element to the current node and returns the cursor there. A stepSize of 0
// takes the step from the header.
int CJQLXmlFile::WriteSettingsBlock_V110(const GprParam& header, double stepSize) {
    const SGprParam& v = Values(header);
    const std::string unit = StepUnitSymbol(v);
    PushPosition();
    AppendChildNode("Settings");
    SetNodeAttribute("version", "1.2.0");

    AppendChildNode("Trace");
    CJQLNodeValue::Set(v.PtsPerTrace, this, "sample_cnt");
    CJQLNodeValue::Set(v.TimeZeroPt, this, "time_zero_cnt");
    // The window is divided by the number of points: 100 ns over 500 points gives 0.2 ns.
    CJQLNodeValue::Set(v.TimeWindow_ns / v.PtsPerTrace, this, "interval_ns");
    GotoParentNode();

    AppendChildNode("OdometerCal");
    CJQLNodeValue::Set(v.OdometerCal, this, "ticks_per_m");
    SetNodeAttribute("sensorID", "NA");
    GotoParentNode();

    AppendChildNode("StepSize");
    // A NaN step is "not 0" and is written as given.
    CJQLNodeValue::Set(stepSize != 0.0 ? stepSize : v.StepSizeUsed.value, this, nullptr);
    SetNodeAttribute("units", unit);
    GotoParentNode();

    AppendChildNode("NominalFrequency");
    CJQLNodeValue::Set(v.Freq_MHz, this, nullptr);
    // LoadSettings compares this spelling without regard to case, so the value is read back as
    // megahertz with no scaling.
    SetNodeAttribute("units", "Mhz");
    GotoParentNode();

    AppendChildNode("Pulse");
    CJQLNodeValue::Set(v.PulserVoltage, this, nullptr);
    SetNodeAttribute("units", "Vpp");
    GotoParentNode();

    // The antenna separation stays in the header's position unit.
    AppendChildNode("Antenna");
    // Half the separation goes to either side of the midpoint. For a separation of 1 the receiver
    // is at Y 0.5 and the transmitter at -0.5, which are again 1 apart.
    for (const auto& [element, sign] : {std::pair{"Receiver", 0.5}, std::pair{"Transmitter", -0.5}}) {
        AppendChildNode(element);
        AppendChildNode("AntPosition");
        SetNodeAttribute("X", "0");
        CJQLNodeValue::Set(sign * v.AntennaSeparation.value, this, "Y");
        SetNodeAttribute("Z", "0");
        SetNodeAttribute("units", unit);
        SetNodeAttribute("reference", "relative");
        GotoParentNode();
        AppendChildNode("AntOrientation");
        // The angles can stay "NA" because LoadAntenna derives them from the word "Perpendicular"
        // for a relative reference and does not read these attributes.
        SetNodeAttribute("X", "NA");
        SetNodeAttribute("Y", "NA");
        SetNodeAttribute("Z", "NA");
        SetNodeAttribute("units", "Perpendicular");
        SetNodeAttribute("reference", "relative");
        GotoParentNode();
        GotoParentNode();
    }
    GotoParentNode();

    AppendChildNode("SurveyMode");
    // The header's text goes in unchanged, and LoadSettings turns it into a code when it equals
    // one of its five mode names.
    SetNodeText(v.SurveyMode);
    GotoParentNode();

    // Leaves the cursor inside the new Process element, so that the Stack element and any further
    // process nest within it.
    auto process = [this](const char* id) {
        AppendChildNode("Process");
        SetNodeAttribute("operationUID", "STACK@");
        SetNodeAttribute("implementation", "GPR System");
        SetNodeAttribute("version", "NA");
        SetNodeAttribute("DIP", "NA");
        SetNodeAttribute("buffer", "no");
        SetNodeAttribute("ID", id);
    };
    process("-1");
    AppendChildNode("Stack");
    CJQLNodeValue::Set(static_cast<std::uint32_t>(v.NumStacks), this, nullptr);
    SetNodeAttribute("type", "sample");
    // Leaves Stack but not Process. A second process is thereby nested in the first, the layout
    // that LoadSettings follows when it reads the history.
    GotoParentNode();
    if (!v.StackingType.empty()) {
        process("-2");
        AppendChildNode("Stack");
        SetNodeText(v.StackingType);
        SetNodeAttribute("type", "trace");
    }

    // Climbs out of Settings whether one or two processes are open, which a fixed number of parent
    // steps could not do.
    GotoTopPosition();
    PopPosition();
    return 1;
}

// Uses a cursor of its own, so the document being written keeps its position. Failure to open the
// file or find the Odometer element gives 0.
int CJQLXmlFile::GetSenOdometer(const std::string& path, double& start, double& end, std::string& units) {
    try {
        CJQLXmlFile sensor;
        if (sensor.Initialize(ResolveExistingPath(path).string()) != 1) return 0;
        sensor.GotoRootNode();
        if (sensor.GotoChildNode("Odometer") != 1) return 0;
        // The string goes in as the attribute's name and comes out as its value, so it has to be
        // set again before the next read. A missing start or end leaves the caller's number, which
        // WriteDataBlock_V110 presets to 0.
        std::string value = "start";
        if (sensor.GetNodeAttribute(value) == 1) start = Orlo::NumberText::ToDouble(value);
        value = "end";
        if (sensor.GetNodeAttribute(value) == 1) end = Orlo::NumberText::ToDouble(value);
        value = "units";
        // Missing units do not count as failure; the word "units" takes their place.
        units = sensor.GetNodeAttribute(value) == 1 ? value : "units";
        return 1;
    } catch (const CError&) {
        return 0;  // a document the layer could not walk is no odometer either
    }
}

// The in-memory counterpart of WriteSettingsBlock_V110, filled straight from the header. The
// caller owns the block, whose process list is empty.
std::unique_ptr<CJqlSettingsBlock_V110> CJQLXmlFile::LoadSettings110FromHd(const GprParam& header) const {
    const SGprParam& v = Values(header);
    auto block = std::make_unique<CJqlSettingsBlock_V110>();
    block->sampleCount = static_cast<std::int32_t>(v.PtsPerTrace);
    block->timeWindow = v.TimeWindow_ns;
    block->timeZero = v.TimeZeroPt;
    block->sampleInterval = v.TimeWindow_ns / v.PtsPerTrace;
    block->stepSize = v.StepSizeUsed;
    block->frequency = v.Freq_MHz;
    block->pulseVoltage = v.PulserVoltage;
    block->odometerTicksPerMetre = v.OdometerCal;
    block->odometerSensorId = 0;
    // CMP and WARR share one code. Any other text, an empty one included, becomes Reflection.
    const bool cmp =
        EqualsIgnoringAsciiCase(v.SurveyMode, "CMP") || EqualsIgnoringAsciiCase(v.SurveyMode, "WARR");
    block->surveyMode = cmp ? CJqlSettingsBlock_V110::CmpWarr : CJqlSettingsBlock_V110::Reflection;
    // Unlike the document, the record holds the antenna positions in metres.
    const double half = 0.5 * v.AntennaSeparation.Meters();
    // The pairs hold pointers to the antennas, so assignments in the loop reach the block although
    // the pair itself is a copy.
    for (auto [antenna, y] : {std::pair{&block->receiver, half}, std::pair{&block->transmitter, -half}}) {
        antenna->x = 0.0;
        antenna->y = y;
        antenna->z = 0.0;
        antenna->positionReference = 0;
        // The orientation is stated by the kind, 1 for perpendicular. The angles hold -1, not the
        // 0, 90 and 0 that LoadAntenna derives from a relative "Perpendicular".
        antenna->orientationX = antenna->orientationY = antenna->orientationZ = -1.0;
        antenna->orientationKind = 1;
        antenna->reversed = 0;
        antenna->orientationReference = 0;
    }
    return block;
}

}  // namespace Orlo
