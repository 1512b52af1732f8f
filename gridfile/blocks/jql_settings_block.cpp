/*
 * Turns the Settings element under an XML cursor into the members of CJqlSettingsBlock_V110, and
 * compares or copies such blocks. LoadSettings walks the children by name, hands the two antennas
 * to LoadAntenna, and collects the nested Process elements as text lines. Reading goes through a
 * Reader, whose one work string carries a name in and a value out, so a result has to be used or
 * copied before the next read. A step down in the cursor is paired with a step up, which brings it
 * back to the Settings element.
 */
#include "gridfile/blocks/jql_settings_block.h"

#include <cmath>

#include "gridfile/jql_xml_file.h"
#include "platform/xml/xml_dom.h"
#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

const char kBanner[] = "JQLSettingsBlock\t1.1.1.0\tVersion 1 Release 1\t2005-10-14";

// Reads through a work string, as the cursor's in/out convention does: a missing attribute leaves its
// own name, a missing text leaves what the work string held before.
struct Reader {
    CJQLXmlFile* file;
    std::string work;

    // The returned reference is the work string itself, so the next Attr or Text call overwrites
    // it.
    const std::string& Attr(const char* name) {
        work = name;
        file->GetNodeAttribute(work);
        return work;
    }
    const std::string& Text() {
        file->GetNodeText(work);
        return work;
    }
};

// Unknown text, or the attribute's own name left by a missing attribute, keeps the current code.
// The code for "trace_header" is open to positions but not to orientations, which have just three
// references.
std::int32_t ReferenceCode(const std::string& text, bool allowTraceHeader, std::int32_t current) {
    if (text == "relative") return 0;
    if (text == "absolute") return 1;
    if (text == "file") return 2;
    if (allowTraceHeader && text == "trace_header") return 3;
    return current;
}

}  // namespace

void JQLSettingsBlock_GetVerStr(char* buffer, int size) {
    CopyVersionBanner(kBanner, buffer, size);
}

// Expects the cursor on the Receiver or Transmitter element and leaves it there. A missing child
// keeps that half of the antenna as it was, apart from reversed, which is cleared first.
void CJqlSettingsBlock_V110::LoadAntenna(CJQLXmlFile* file, SAntenna& a) {
    Reader r{file, {}};
    a.reversed = 0;
    if (file->GotoChildNode("AntPosition") == 1) {
        a.positionReference = ReferenceCode(r.Attr("reference"), true, a.positionReference);
        a.x = Orlo::NumberText::ToDouble(r.Attr("X"));
        a.y = Orlo::NumberText::ToDouble(r.Attr("Y"));
        // The test reads Z into r.work and the conversion then reuses that same string, so the
        // attribute is fetched once. A Z containing "NA" counts as 0.
        a.z = r.Attr("Z").find("NA") != std::string::npos ? 0.0 : Orlo::NumberText::ToDouble(r.work);
        // File and trace header references (2 and 3) keep their numbers as read, because the unit
        // conversion applies to relative and absolute positions.
        if (a.positionReference == 0 || a.positionReference == 1) {
            const Enum<UNIT_TYPE> unit = CMeasure::StringToUnit(r.Attr("units"), false);
            a.x = CMeasure::ConvertTo(a.x, unit, UNIT_TYPE::METER);
            a.y = CMeasure::ConvertTo(a.y, unit, UNIT_TYPE::METER);
            a.z = CMeasure::ConvertTo(a.z, unit, UNIT_TYPE::METER);
        }
        file->GotoParentNode();
    }
    if (file->GotoChildNode("AntOrientation") == 1) {
        a.orientationReference = ReferenceCode(r.Attr("reference"), false, a.orientationReference);
        // Copied into the antenna before more attributes are read, since u is searched again after
        // r.work has changed.
        a.orientationUnits = r.Attr("units");
        const std::string& u = a.orientationUnits;
        const bool minus = u.find('-') != std::string::npos;
        // Absolute orientations take explicit angles at once, and relative ones do so when the
        // units name neither word below. A file reference takes neither path and keeps the stored
        // angles and kind.
        bool angles = a.orientationReference == 1;
        if (a.orientationReference == 0) {
            a.orientationY = 90.0;
            a.orientationZ = 0.0;
            // The units text carries the direction here, and a minus sign anywhere in it turns the
            // antenna by 180 degrees. "-Perpendicular" gives X 180, Y 90, Z 0 with reversed set,
            // and "Parallel" gives X 90 with reversed clear.
            if (u.find("Perpendicular") != std::string::npos) {
                a.orientationKind = 1;
                a.orientationX = minus ? 180.0 : 0.0;
                if (minus) a.reversed = 1;
            } else if (u.find("Parallel") != std::string::npos) {
                a.orientationKind = 2;
                a.orientationX = minus ? 270.0 : 90.0;
                if (minus) a.reversed = 1;
            } else {
                angles = true;
            }
        }
        if (angles) {
            a.orientationKind = u.find("Spherical") != std::string::npos ? 0 : 3;
            a.orientationX = Orlo::NumberText::ToDouble(r.Attr("X"));
            a.orientationY = Orlo::NumberText::ToDouble(r.Attr("Y"));
            a.orientationZ = Orlo::NumberText::ToDouble(r.Attr("Z"));
        }
        file->GotoParentNode();
    }
}

int CJqlSettingsBlock_V110::LoadSettings(CJQLXmlFile* file, std::string& messages) {
    std::string name;
    if (!file || file->GetNodeName(name) != 1 || name != "Settings") return 0;
    int result = 1;
    Reader r{file, {}};

    // Passed in as the version this reader handles. A result of 1 with a positive overall counts
    // as a newer block, which brings a warning but does not stop the load.
    std::string version = "1.2.0";
    int overall = 0, major = 0, minor = 0, revision = 0;
    if (file->NodeVersionCompatibility(version, overall, major, minor, revision) == 1 && overall > 0)
        messages += "\nWarning: JQL Settings block is of a newer version than this program.";

    // Each required child is entered, read and left again; a missing one is reported and the rest read.
    auto child = [&](const char* element, auto&& read) {
        // Returns before GotoParentNode when the element is missing, so a step up follows a
        // successful step down and nothing else.
        if (file->GotoChildNode(element) != 1) {
            messages += std::string("\nError: Missing element in <Settings> block: <") + element + ">";
            result = 0;
            return;
        }
        read();
        file->GotoParentNode();
    };

    child("Trace", [&] {
        sampleCount = Orlo::NumberText::ToInt32(r.Attr("sample_cnt"));
        timeZero = Orlo::NumberText::ToDouble(r.Attr("time_zero_cnt"));
        sampleInterval = Orlo::NumberText::ToDouble(r.Attr("interval_ns"));
    });
    child("StepSize", [&] {
        // The unit is converted and stored before Text reuses the work string.
        stepSize.units = CMeasure::StringToUnit(r.Attr("units"), false);
        stepSize.value = Orlo::NumberText::ToDouble(r.Text());
    });
    child("NominalFrequency", [&] {
        // The units need a copy of their own, as Text writes to the string that Attr returned. A
        // value of 250 in "MHz" stays 250, while 250000000 in hertz becomes 250.
        std::string units = r.Attr("units");
        const double value = Orlo::NumberText::ToDouble(r.Text());
        // Megahertz by name or symbol; anything else is taken as hertz.
        frequency = EqualsIgnoringAsciiCase(units, "mhz") || EqualsIgnoringAsciiCase(units, "megahertz")
                        ? value
                        : value / 1000000.0;
    });
    child("Pulse", [&] {
        // A wrong unit adds a message but leaves the result at 1, and the voltage is still read as
        // it stands.
        if (r.Attr("units") != "Vpp") messages += "\nError: <Pulse> must be in units of \"Vpp\".";
        pulseVoltage = Orlo::NumberText::ToDouble(r.Text());
    });
    child("OdometerCal", [&] {
        odometerTicksPerMetre = Orlo::NumberText::ToDouble(r.Attr("ticks_per_m"));
        odometerSensorId = Orlo::NumberText::ToInt32(r.Attr("sensorID"));
    });
    child("Antenna", [&] {
        // Neither antenna is reported when missing, since the required element is Antenna itself.
        if (file->GotoChildNode("Receiver") == 1) {
            LoadAntenna(file, receiver);
            file->GotoParentNode();
        }
        if (file->GotoChildNode("Transmitter") == 1) {
            LoadAntenna(file, transmitter);
            file->GotoParentNode();
        }
    });
    child("SurveyMode", [&] {
        static const char* const kModes[] = {"Reflection", "CMP/WARR", "Trans. - MOP", "Trans. - ZOP",
                                             "Trans. - VRP"};
        const std::string& text = r.Text();
        // The index in kModes is the ESurveyMode code, so the two orders must agree: "CMP/WARR" is
        // at index 1 and so is CmpWarr. Text that matches none keeps the former mode.
        for (std::int32_t i = 0; i < 5; ++i)
            if (text == kModes[i]) surveyMode = i;
    });

    // The processing history nests each step inside the one before.
    int depth = 0;
    // Going down without coming back reaches the next nested step, and depth counts the levels to
    // climb afterwards.
    while (file->GotoChildNode("Process") == 1) {
        ++depth;
        std::string uid = r.Attr("operationUID");
        if (uid != "STACK@") {
            processes.push_back(uid);
        } else {
            // Both strings go in as names and come out as values: type names an attribute of the
            // Stack child, count names the child whose text is wanted. A trace stack of 4 is
            // stored as "Stack trace=4".
            std::string type = "type", count = "Stack";
            file->GetSubNodeAttribute(type, "Stack");
            file->GetSubNodeText(count);
            processes.push_back("Stack " + type + "=" + count);
        }
    }
    for (; depth > 0; --depth) file->GotoParentNode();
    return result;
}

// Reals are compared without tolerance, whereas the orientation units ignore case. A member added
// here belongs in the pointer assignment below too, or a copy could differ from its source.
int CJqlSettingsBlock_V110::Compare(const CJqlSettingsBlock_V110* o) const {
    if (!o) return 0;
    const SAntenna &a = receiver, &b = o->receiver;
    return sampleInterval == o->sampleInterval && frequency == o->frequency &&
                   odometerTicksPerMetre == o->odometerTicksPerMetre && pulseVoltage == o->pulseVoltage &&
                   stepSize.value == o->stepSize.value && stepSize.units == o->stepSize.units &&
                   timeWindow == o->timeWindow && timeZero == o->timeZero && surveyMode == o->surveyMode &&
                   odometerSensorId == o->odometerSensorId && sampleCount == o->sampleCount &&
                   a.reversed == b.reversed && a.orientationReference == b.orientationReference &&
                   EqualsIgnoringAsciiCase(a.orientationUnits, b.orientationUnits) &&
                   a.orientationKind == b.orientationKind && a.orientationX == b.orientationX &&
                   a.orientationY == b.orientationY && a.orientationZ == b.orientationZ &&
                   a.positionReference == b.positionReference && a.x == b.x && a.y == b.y && a.z == b.z
               ? 1
               : 0;
}

// Chosen by a pointer on the right: a = &b copies this subset, while a = b uses the implicit
// assignment, which takes the transmitter and processes as well. Null and self leave the block
// unchanged.
void CJqlSettingsBlock_V110::operator=(const CJqlSettingsBlock_V110* o) {
    if (!o || o == this) return;
    sampleInterval = o->sampleInterval;
    frequency = o->frequency;
    odometerTicksPerMetre = o->odometerTicksPerMetre;
    pulseVoltage = o->pulseVoltage;
    stepSize = o->stepSize;
    timeWindow = o->timeWindow;
    timeZero = o->timeZero;
    surveyMode = o->surveyMode;
    odometerSensorId = o->odometerSensorId;
    sampleCount = o->sampleCount;
    receiver = o->receiver;
}

// Both positions must be in the same unit and frame. Y values of 0.5 and -0.5, with X and Z equal,
// give 1.
double CJqlSettingsBlock_V110::AntennaSeparation(SAntenna a, SAntenna b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace Orlo
