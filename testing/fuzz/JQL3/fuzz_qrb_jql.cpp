// Loads arbitrary bytes as a grid file into the grid document, dumps its index, reads its slice settings
// and runs the folder-organising rebuild in a private folder (the data files named do not exist).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "gridfile/qrb_jql120.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/grid_file.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace {
// Folder that is emptied for each input and then holds its grid file. One document object takes
// the file through reading its settings, loading, dumping, a walk of its tree and finally the
// rebuild, so later steps work on whatever the earlier ones accepted. The initialiser must have
// set the path first, and it also writes two seeds when a seed folder is given.
fs::path g_folder;

// One line with one data file, followed by a full settings block, so that mutation starts from
// text that already reaches the settings reader. It keeps awkward details: a Z of "NA" beside
// numeric X and Y, backslashes in the paths, and a LocalWorld_Settings element nested inside
// another of the same name.
const char* const kMapperSeed =
    "<?xml version=\"1.0\"?><ORLO_JQL><Data><DataDirPath>d\\</DataDirPath><LineSet name=\"A\"><Line "
    "name=\"L:1\">"
    "<DataFile name=\"F\" seq=\"1\" ext=\"HD+DT1\"><FileDirPath>x\\y</FileDirPath>"
    "<Position X=\"1\" Y=\"2\" Z=\"NA\" normalized_file_pos=\"0.5\" "
    "units=\"ft\"/></DataFile></Line></LineSet></Data>"
    "<VADRO_Mapper_Settings><Cross-Section><Gain>Y</Gain><User_Gain>L</User_Gain><Gain_Level>3</Gain_Level>"
    "</Cross-Section><LocalWorld_Settings><AutoImport>N</AutoImport><FiducialsNotImported>N</"
    "FiducialsNotImported>"
    "<GPSConfiguration>1</GPSConfiguration><LocalWorld_Settings>1</LocalWorld_Settings><EnableGPS>1</"
    "EnableGPS>"
    "<TwoPointDefinition>Y</TwoPointDefinition><Ratio_CHeckBox>Y</Ratio_CHeckBox><Fit_Grid>N</Fit_Grid>"
    "<Zone>17T</Zone><Shift_X>0</Shift_X><Shift_Y>0</Shift_Y><Rotation>5</Rotation><Local_X_P1>0</Local_X_P1>"
    "<Local_Y_P1>0</Local_Y_P1><EASTING_LATITUDE_P1>630000</EASTING_LATITUDE_P1>"
    "<NORTHING_LONGITUDE_P1>4830000</NORTHING_LONGITUDE_P1><Zone1>0</Zone1><Local_X_P2>0</Local_X_P2>"
    "<Local_Y_P2>1</Local_Y_P2><EASTING_LATITUDE_P2>630000</EASTING_LATITUDE_P2>"
    "<NORTHING_LONGITUDE_P2>4830001</NORTHING_LONGITUDE_P2><Zone2>0</Zone2><Unit>f</Unit></"
    "LocalWorld_Settings>"
    "</VADRO_Mapper_Settings></ORLO_JQL>";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = Orlo::Testing::FuzzPrivateDir("fuzz_qrb_jql") / "grid";
    Orlo::Testing::FuzzFreshFolder(g_folder);
    if (const char* seeds = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::GridFileOptions o;
        o.lineSets = {"b", "a"};
        o.positionsPerLine = 4;
        Orlo::Testing::WriteSyntheticGrid(fs::path(seeds) / "sets.jql", o);
        std::ofstream(fs::path(seeds) / "mapper.jql", std::ios::binary) << kMapperSeed;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh folder for each input: the rebuild may create line folders.
    Orlo::Testing::FuzzFreshFolder(g_folder);
    const fs::path file = g_folder / "grid.jql";
    // The temporary stream closes at the end of the statement, so the document reads a complete
    // file.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // All steps share one try: a CError from LoadSettings, for example, skips the load, the walk
    // and the rebuild for that input. Other exception types are not caught and stop the fuzzer.
    try {
        Orlo::QrbJql120 document;
        document.LoadSettings(file);
        document.Load(file);
        // The dump goes to memory and is thrown away; only producing it matters.
        std::ostringstream out;
        document.Dump(out);
        // Goes down three levels, each iterator giving the range of the next, and asks Last for
        // every innermost entry.
        for (auto s = document.Begin(); s != document.End(); ++s)
            for (auto l = document.Begin(s); l != document.End(s); ++l)
                for (auto f = document.Begin(l); f != document.End(l); ++f) document.Last(f);
        // Comes last because it may change the document and its folders, after the dump and walk
        // have seen the input as loaded.
        document.Modify(true, true, true, false);
    } catch (const Orlo::CError&) {  // the grid document's one error type, the XML layer's included
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
