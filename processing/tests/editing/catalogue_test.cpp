// The factory and the catalogue: creation by exact name, the processes built so far described in name
// order with their rows, and registration that keeps the first creator.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>

#include "processing/editing/antenna_separation.h"
#include "processing/editing/crop/time_crop.h"
#include "processing/editing/crop/time_pad.h"
#include "processing/editing/crop/trace_crop.h"
#include "processing/editing/crop/trace_pad.h"
#include "processing/editing/edit_timezero.h"
#include "processing/editing/repick_firstbreak.h"
#include "processing/editing/reposition_by_gps.h"
#include "processing/editing/trace_reposition.h"
#include "processing/exports/ascii2_export.h"
#include "processing/exports/csv_export.h"
#include "processing/exports/segy_export.h"
#include "processing/exports/trace_hdr_export.h"
#include "processing/framework/catalogue.h"
#include "processing/gains/agc.h"
#include "processing/gains/constant_gain.h"
#include "processing/gains/envelope.h"
#include "processing/gains/instant_freq.h"
#include "processing/gains/instant_phase.h"
#include "processing/gains/sec2.h"
#include "processing/operations/amplitude_spectra.h"
#include "processing/operations/average_trace.h"
#include "processing/operations/delete_trace.h"
#include "processing/operations/flip_polarity.h"
#include "processing/operations/insert_trace.h"
#include "processing/operations/mute_data.h"
#include "processing/operations/nmo_correct.h"
#include "processing/operations/rectify.h"
#include "processing/spatial/background_average_subtraction.h"
#include "processing/spatial/background_subtraction.h"
#include "processing/spatial/horizontal_filter.h"
#include "processing/spatial/migration_fft.h"
#include "processing/spatial/spatial_median.h"
#include "processing/temporal/band_pass.h"
#include "processing/temporal/dc_offset.h"
#include "processing/temporal/deconvolution.h"
#include "processing/temporal/dewow.h"
#include "processing/temporal/high_low_spectral_bal.h"
#include "processing/temporal/high_pass.h"
#include "processing/temporal/low_pass.h"
#include "processing/temporal/time_median.h"
#include "processing/temporal/vertical_filter.h"
#include "processing/tests/fakes.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/core/orlo_error.h"

namespace CorvelTest {
namespace {

TEST(Catalogue, ProcessesAreCreatedByTheirExactName) {
    const auto a = ICorvelProcess::CreateCorvelProcess("SEC2");
    const auto b = ICorvelProcess::CreateCorvelProcess("SEC2");
    ASSERT_TRUE(a && b);
    // Two calls with one name must give separate objects, so settings made on one process are not
    // made on the other through a shared pointer.
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::dynamic_pointer_cast<CSec2>(a));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CConstantGain>(ICorvelProcess::CreateCorvelProcess("Constant Gain")));
    // A near miss in case or spacing must give an empty pointer. "Constant gain" differs from a
    // registered name by one letter's case only.
    for (const char* name : {"sec2", "", "Constant gain", "SEC2 "}) {
        EXPECT_FALSE(ICorvelProcess::CreateCorvelProcess(name)) << '"' << name << '"';
    }
}

TEST(Catalogue, DescriptionsListTheProcessesInNameOrderWithTheirRows) {
    FakeRecipe recipe;
    // The count is compared with the nodes received rather than with a fixed number, so this test
    // holds as processes are added. The fixed total is checked in a later test.
    const int described = ICorvelProcess::GetAllProcessDescriptions(recipe);
    ASSERT_EQ(recipe.nodes.size(), std::size_t(described));
    // The map holds pointers into recipe.nodes, so the recipe must not be filled again while the
    // map is in use.
    std::map<std::string, const FakeRecipe::Node*> byName;
    for (std::size_t i = 0; i < recipe.nodes.size(); ++i) {
        const auto& node = recipe.nodes[i];
        // The first node has no predecessor, and i - 1 would wrap around for an unsigned zero. The
        // strict comparison rules out duplicate names as well as wrong order.
        if (i > 0) {
            EXPECT_LT(recipe.nodes[i - 1].def.name, node.def.name);
        }
        byName[node.def.name] = &node;
        // Every node carries its catalogue entry whole.
        const auto& entry = CatalogueEntry(node.def.name);
        EXPECT_EQ(node.def.description, entry.definition.description);
        // The table entry has one row more than the node, an end row with an empty name that is
        // not passed to the recipe. Constant Gain, for example, has one parameter in its node and
        // two rows in its entry. The assertion also keeps the loop below within both lists.
        ASSERT_EQ(node.params.size() + 1, entry.parameters.size()) << node.def.name;
        for (std::size_t k = 0; k < node.params.size(); ++k) {
            EXPECT_EQ(node.params[k].name, entry.parameters[k].name);
            EXPECT_EQ(node.params[k].list, entry.parameters[k].list);
        }
    }
    // Presence must be asserted first, because operator[] on the map would insert a null pointer
    // for a missing name and the dereference below would crash.
    for (const char* name : {"Constant Gain", "SEC2", "Horizontal", "Vertical"})
        ASSERT_TRUE(byName.count(name)) << name;
    const auto& gain = *byName["Constant Gain"];
    EXPECT_EQ(gain.def.name, "Constant Gain");
    EXPECT_EQ(gain.def.category, "Gains");
    EXPECT_EQ(gain.def.shortname, "ConstGain");
    EXPECT_EQ(gain.def.hide, "");
    ASSERT_EQ(gain.params.size(), 1u);
    EXPECT_EQ(gain.params[0].name, "Gain");
    EXPECT_EQ(gain.params[0].min, "-1000000.0");
    EXPECT_EQ(gain.params[0].list, "1.0,2.0,5.0,10.0,20.0,50.0,100.0,200.0,500.0,1000.0");

    const auto& sec2 = *byName["SEC2"];
    EXPECT_EQ(sec2.def.name, "SEC2");
    EXPECT_EQ(sec2.def.shortname, "SEC2");
    ASSERT_EQ(sec2.params.size(), 3u);
    // Names, short names, defaults and maxima are matched by index, so a change in the order of
    // the rows fails here too.
    const char* names[] = {"Attenuation", "Start Gain", "Maximum Gain"};
    const char* shorts[] = {"Atn", "StrtG", "MaxG"};
    const char* defaults[] = {"5.00", "1.00", "500.0"};
    const char* maxima[] = {"1000.0", "50000", "50000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sec2.params[i].name, names[i]);
        EXPECT_EQ(sec2.params[i].shortname, shorts[i]);
        EXPECT_EQ(sec2.params[i].default_value, defaults[i]);
        EXPECT_EQ(sec2.params[i].max, maxima[i]);
        EXPECT_EQ(sec2.params[i].type, "double");
    }
    EXPECT_EQ(sec2.params[0].units, "dB/m");
    EXPECT_EQ(sec2.params[0].resolution, "0.0001");
}

TEST(Catalogue, EveryProcessOfTheTableIsCreatedAndDescribed) {
    FakeRecipe recipe;
    // The total is fixed here, so adding a process to the table means raising this number along
    // with the other counts of 41 in these tests.
    EXPECT_EQ(ICorvelProcess::GetAllProcessDescriptions(recipe), 41);
    // The walk goes from the table to the factory and back: each entry's name must create a
    // process, and that process must report the entry's own short name and description. A table
    // row without a registered class stops the test at the assertion.
    for (const auto& entry : Catalogue()) {
        const auto process = ICorvelProcess::CreateCorvelProcess(entry.definition.name);
        ASSERT_TRUE(process) << entry.definition.name;
        EXPECT_EQ(process->ProcessDef().shortname, entry.definition.shortname);
        EXPECT_EQ(process->ProcessDef().description, entry.definition.description);
    }
}

TEST(Catalogue, ASecondRegistrationKeepsTheFirstCreator) {
    CProcessFactory factory;
    EXPECT_TRUE(factory.Register("X", [] { return std::shared_ptr<ICorvelProcess>(new CSec2()); }));
    // Register reports a name already taken by returning false and leaves the first creator in
    // place, so the name "X" still yields a CSec2.
    EXPECT_FALSE(factory.Register("X", [] { return std::shared_ptr<ICorvelProcess>(new CConstantGain()); }));
    EXPECT_TRUE(std::dynamic_pointer_cast<CSec2>(factory.Create("X")));
    // The factory's own lookup is case-sensitive too, but it signals an unknown name by throwing.
    EXPECT_THROW(factory.Create("x"), std::invalid_argument);
    EXPECT_FALSE(CConstantGain::_dummy && ICorvelProcess::CreateCorvelProcess("Constant Gain") == nullptr);
}

TEST(Catalogue, CategoriesAndLimits) {
    const char* expected[] = {"Attributes",  "Filters - 2D", "Filters - Spatial", "Filters - Time",
                              "First Break", "Gains",        "Line Editing"};
    // Both the texts and their positions in PRCCAT are fixed, compared by content rather than by
    // address.
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(PRCCAT[i], expected[i]);
    EXPECT_STREQ(ICorvelProcess::MAX_DOUBLE, "3.402823466e+37");
    EXPECT_STREQ(ICorvelProcess::MIN_LONG, "-2147483647");
    EXPECT_STREQ(ICorvelProcess::MIN_TRCOFFSET, "-10000000");
    EXPECT_STREQ(ICorvelProcess::TYPE_SELECTOR, "selector");
    EXPECT_EQ(ICorvelProcess::BAD_SOURCE_DATA, -999);
}

}  // namespace
}  // namespace CorvelTest

namespace CorvelTest {
namespace {

// Runs corvel4_run from the program directory with the given arguments and returns what it
// printed. A failed command is recognised by the "FAILED:" prefix. The check is EXPECT because the
// fatal ASSERT macros can't be used in a function that returns a value, so the caller still
// receives the failed text.
std::string ToolOutput(const std::string& args) {
    const std::string out =
        Orlo::Testing::RunCommand((Orlo::Testing::ProgramDir() / "corvel4_run").string() + " " + args);
    EXPECT_FALSE(out.starts_with("FAILED:")) << out;
    return out;
}

// Byte order puts capitals before small letters, so "DC Removal" comes before "Deconvolution" and
// "SEC2" before "Spatial Median". A sort that ignores case would give another order and fail.
TEST(CatalogueTable, HoldsFortyOneUniqueNamesInByteOrder) {
    const auto& table = Catalogue();
    ASSERT_EQ(table.size(), 41u);
    std::map<std::string, int> byCategory;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].definition.name, table[i].definition.name);
        }
        ++byCategory[table[i].definition.category];
        // Calling back() on an empty vector is undefined, so the rows are asserted to exist before
        // the end row is looked at.
        ASSERT_FALSE(table[i].parameters.empty());
        EXPECT_TRUE(table[i].parameters.back().name.empty()) << table[i].definition.name;
        // Addresses are compared, so the lookup must return a reference into the table itself and
        // not to a copy.
        EXPECT_EQ(&CatalogueEntry(table[i].definition.name), &table[i]);
    }
    std::map<std::string, int> expected;
    // These counts add up to 41, the size of the table. Because whole maps are compared, a
    // misspelt category fails twice over: it adds an unexpected key and lowers the count of the
    // right one.
    expected["Gains"] = 3;
    expected["Attributes"] = 3;
    expected["Filters - Time"] = 9;
    expected["Filters - Spatial"] = 4;
    expected["Filters - 2D"] = 1;
    expected["Operations"] = 8;
    expected["First Break"] = 2;
    expected["Line Editing"] = 7;
    expected["Data export"] = 4;

    EXPECT_EQ(byCategory, expected);
    // The real name is "Horizontal"; this lookup throws on a mismatch, unlike
    // CatalogueEntryOrEmpty.
    EXPECT_THROW(CatalogueEntry("horizontal"), Orlo::CError);
}

TEST(CatalogueTable, KeepsTheStoredTextsAsTheyStand) {
    // The ellipsis is the single Windows-1252 byte that stored recipes hold.
    const std::string& highpass = CatalogueEntry("Highpass").definition.description;
    // The hex escape ends at the comma, which is no hex digit, so exactly one byte is searched
    // for. The JSON dump writes the same character as three bytes.
    EXPECT_NE(highpass.find("10,20,30,\x85,90."), std::string::npos);
    // The hide flag is text, not a boolean: it is "false" here, "true" for the exports and empty
    // for Constant Gain, and each spelling must be kept.
    EXPECT_EQ(CatalogueEntry("Tonalo").definition.hide, "false");
    EXPECT_EQ(CatalogueEntry("Export Trace Headers").definition.hide, "true");
    // The line breaks inside the text are carriage return plus line feed, so converting them to
    // plain line feeds would fail here.
    EXPECT_EQ(CatalogueEntry("Tonalo").parameters[0].description,
              "Defines the size of target:\r\nSmall = (0,0,0,1,8,64)\r\nMedium = (0,0,1,3,5,5)\r\nLarge = "
              "(1,5,3,2,0,0)");
    // Bounds named after the shared limits carry the limits' own texts.
    const auto& insert = CatalogueEntry("Insert Traces").parameters;
    EXPECT_STREQ(insert[1].min.c_str(), ICorvelProcess::MIN_DIST);
    EXPECT_STREQ(insert[2].max.c_str(), ICorvelProcess::MAX_DIST);
    EXPECT_EQ(insert[2].group_name, "Traces");
    const auto& ascii = CatalogueEntry("Export ASCII 2").parameters;
    EXPECT_EQ(ascii[1].units, "auto");
    EXPECT_EQ(ascii[1].list, "");
    // The classes built so far take their definitions from the table.
    EXPECT_EQ(CSec2::_paramsDef, CatalogueEntry("SEC2").parameters.data());
    EXPECT_EQ(CConstantGain::_processDef.description, CatalogueEntry("Constant Gain").definition.description);
}

TEST(CatalogueTable, DumpEqualsTheGoldenAndTheRunner) {
    const std::string golden = Orlo::Testing::ReadFileBytes(Orlo::Testing::TestData() / "catalogue.json");
    // Without this check, an empty golden file would match an empty dump and the comparisons would
    // prove nothing.
    ASSERT_FALSE(golden.empty());
    const std::string dump = CatalogueJson();
    EXPECT_EQ(dump, golden);
    // The tool's output and the dump made in this process are both held against the same file, so
    // a change to the table needs a matching change to catalogue.json.
    EXPECT_EQ(ToolOutput("--catalogue"), golden);
    // Four hidden processes, the exports.
    size_t hidden = 0;
    // Each match is assigned to at, and the increment then steps past its first character so the
    // same match isn't found again. The searched text includes the single space after the colon,
    // so the count depends on the layout of the JSON.
    for (size_t at = 0; (at = dump.find("\"hide\": \"true\"", at)) != std::string::npos; ++at) ++hidden;
    EXPECT_EQ(hidden, 4u);
    // The ellipsis appears in UTF-8 in the JSON.
    EXPECT_NE(dump.find("30,\xE2\x80\xA6,90"), std::string::npos);
}

}  // namespace
}  // namespace CorvelTest

namespace CorvelTest {
namespace {

// Casting a pointer gives null on a mismatch, where casting a reference would throw. An object of
// a class derived from C also passes. Every instantiation has the same signature, which lets the
// rows below store them as plain function pointers.
template <class C>
bool Is(const ICorvelProcess& process) {
    return dynamic_cast<const C*>(&process) != nullptr;
}

// Every process of the catalogue by its name and the class that must answer to it. A name misspelt in a
// class leaves that name without a process; one misspelt in the table leaves the class without its
// definition. Either fails here, naming the process, instead of ending the program while it loads.
TEST(Catalogue, EveryNameIsRegisteredByItsClassWithItsEntry) {
    struct Row {
        const char* name;
        // A type can't be stored in a table row, so the expected class is held as the instance of
        // Is that tests for it.
        bool (*isClass)(const ICorvelProcess&);
    };
    // The list is written out by hand instead of being read from Catalogue(), so a name misspelt
    // in the table can't also supply its own expectation.
    const Row rows[] = {
        {"AGC", Is<CAgc>},
        {"Amplitude Spectra", Is<CAmplitudeSpectra>},
        {"Antenna Separation", Is<CAntennaSep>},
        {"Average Trace", Is<CAverageTrace>},
        {"Background Average Subtraction", Is<CBackgroundAverageSubtraction>},
        {"Background Subtraction", Is<CBackgroundSubtraction>},
        {"Bandpass", Is<CBandPass>},
        {"Constant Gain", Is<CConstantGain>},
        {"Crop Data - Horizontal", Is<CTraceCrop>},
        {"Crop Data - Vertical", Is<CTimeCrop>},
        {"DC Removal", Is<CDCOffset>},
        {"Deconvolution", Is<CDecon>},
        {"Delete Traces", Is<CDeleteTrace>},
        {"Dewow", Is<CDewow>},
        {"Edit First Break", Is<CEditTimezero>},
        {"Envelope", Is<CEnvelope>},
        {"Export ASCII 2", Is<CAscii2Export>},
        {"Export CSV", Is<CCsvExport>},
        {"Export SEG-Y", Is<CSEGY_Export>},
        {"Export Trace Headers", Is<CTraceHdr_Export>},
        {"Flip Polarity", Is<CFlipPolarity>},
        {"Highpass", Is<CHighPass>},
        {"Horizontal", Is<CHorizontalFilter>},
        {"Insert Traces", Is<CInsertTrace>},
        {"Instantaneous Frequency", Is<CInstantFreq>},
        {"Instantaneous Phase", Is<CInstantPhase>},
        {"Lowpass", Is<CLowPass>},
        {"Migration", Is<CMigrationFFT>},
        {"Mute", Is<CMuteData>},
        {"Normal Moveout Correction", Is<CNMO_Correct>},
        {"Pad Data - Horizontal", Is<CTracePad>},
        {"Pad Data - Vertical", Is<CTimePad>},
        {"Rectify", Is<CRectify>},
        {"Repick First Break", Is<CRepickFirstbreak>},
        {"Reposition Traces", Is<CTraceReposition>},
        {"Reposition Using GPS", Is<CReposition_byGPS>},
        {"SEC2", Is<CSec2>},
        {"Spatial Median", Is<CSpatialMedian>},
        {"Time Median", Is<CTimeMedian>},
        {"Tonalo", Is<CHighLowSpectralBal>},
        {"Vertical", Is<CVerticalFilter>},
    };
    ASSERT_EQ(std::size(rows), 41u);
    for (const Row& row : rows) {
        const auto process = ICorvelProcess::CreateCorvelProcess(row.name);
        // The failure is recorded and the loop goes on, so one run reports every name without a
        // process, and the null pointer is never dereferenced below.
        if (!process) {
            ADD_FAILURE() << "no process is registered as \"" << row.name << "\"";
            continue;
        }
        EXPECT_TRUE(row.isClass(*process)) << "\"" << row.name << "\" is registered by another class";
        // A class whose name was not found in the table would carry the empty entry, so its
        // definition's name would be empty and differ from the row's.
        EXPECT_EQ(process->ProcessDef().name, row.name) << "\"" << row.name << "\" has no catalogue entry";
    }
}

// The lower-case name is unknown, yet this lookup returns an empty entry where CatalogueEntry
// throws. That matters while static objects are being initialised, when an uncaught exception
// would end the program before a test could run.
TEST(Catalogue, AnUnknownNameHasAnEmptyEntryAtLoad) {
    const SCatalogueEntry& entry = CatalogueEntryOrEmpty("horizontal");
    EXPECT_TRUE(entry.definition.name.empty());
    EXPECT_TRUE(entry.definition.description.empty());
    // A process taking this entry still reads a parameter table: the end row alone.
    ASSERT_EQ(entry.parameters.size(), 1u);
    EXPECT_TRUE(entry.parameters[0].name.empty());
    // For a known name, both lookups must return the very same table entry, so the choice between
    // them affects only unknown names.
    EXPECT_EQ(&CatalogueEntryOrEmpty("Horizontal"), &CatalogueEntry("Horizontal"));
}

}  // namespace
}  // namespace CorvelTest
