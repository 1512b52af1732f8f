// The cache files of the levels and the manager of all lines: what is written, when a file is trusted,
// what a change of settings deletes, the automatic gains, the slice list and the whole-grid measures.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "apps/slice_viewer/slices/tests/open_grid.h"

namespace Orlo::Kordel::Testing {
namespace {

using Line = CProcessedGridLine;
namespace fs = std::filesystem;

/// The names of the files in the grid's temp folder.
std::set<std::string> TempFiles(const OpenGrid& g) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g.dir / "temp", ec))
        names.insert(e.path().filename().string());
    return names;
}

/// A second run over the same folder: a fresh manager on the grid as it is now.
struct Rerun {
    /// `settings`: those the run starts with, else the first run's as they are now.
    explicit Rerun(OpenGrid& first, const SDRNSettings* settings = nullptr) : grid(first) {
        doc.settings = settings ? *settings : first.doc.settings;
        doc.ini = first.doc.ini;
        file.Initialize(first.path.string());
        std::string messages;
        auto iface = CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
        block.reset(dynamic_cast<CJqlDataBlockInterface_V110*>(iface.release()));
        mng = std::make_unique<CProcessedLineMng>(&doc, block.get(), 0);
        std::string error;
        loaded = mng->LoadDataSet(first.path, error);
        mng->DoInitialSetup();
    }
    int StepsForLevel(int level, int line = 0) {
        int steps = 0;
        if (!mng->GetProcessedLine(line, 2)->GetLevelCdp(level, steps, 0)) return -1;
        return steps;
    }
    OpenGrid& grid;
    RecordingDocument doc;
    CJQLXmlFile file;
    std::unique_ptr<CJqlDataBlockInterface_V110> block;
    std::unique_ptr<CProcessedLineMng> mng;
    bool loaded = false;
};

TEST(KordelLevelCache, SliceLevelIsWrittenOnceAndTrustedOnlyWhileItsSourcesStand) {
    OpenGrid g(CrossedGrid());
    g.doc.ini["General/TempFiles"] = 3;  // cache, keep at exit
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    ASSERT_NE(g.X(0).GetLevelCdp(Line::eSlice, steps, 0), nullptr);
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(g.doc.busy, 7);
    const int reduced = g.X(0).ReducedTraceCount(), slices = g.X(0).GetAvailableSlices(nullptr);
    ASSERT_EQ(slices, 4);
    const fs::path slice = g.dir / "temp" / "g-0-X-0[Slice].tmp", migr = g.dir / "temp" / "g-0-X-0[Migr].tmp";
    EXPECT_EQ(fs::file_size(slice), uintmax_t(reduced * slices * 2));
    EXPECT_EQ(fs::file_size(migr), uintmax_t(41 * (128 + 64) * 2));
    // Only the levels kept by default (3, 7, 8) go to files, and 8 was never asked for.
    EXPECT_EQ(TempFiles(g),
              (std::set<std::string>{"g-0-X-0[Migr].tmp", "g-0-X-0[Slice].tmp", "levels.manifest"}));

    EXPECT_EQ(Rerun(g).StepsForLevel(Line::eSlice), 0);
    // One byte short: computed again from the migrated level, which is still good.
    fs::resize_file(slice, fs::file_size(slice) - 1);
    EXPECT_EQ(Rerun(g).StepsForLevel(Line::eSlice), 4);
    EXPECT_EQ(Rerun(g).StepsForLevel(Line::eSlice), 0);
    // Other settings than the file was made with: not trusted although the length fits.
    {
        Rerun r(g);
        r.doc.settings.process.sliceOverlap = 10;
        EXPECT_GT(r.StepsForLevel(Line::eSlice), 0);
    }
    // The line's trace file touched: everything above the raw level is made again.
    fs::last_write_time(g.dir / "X0F0.DT1",
                        fs::last_write_time(g.dir / "X0F0.DT1") + std::chrono::seconds(5));
    EXPECT_EQ(Rerun(g).StepsForLevel(Line::eSlice), 7);
    EXPECT_EQ(Rerun(g).StepsForLevel(Line::eSlice), 0);
    // Forced: computed again from the levels below although cached; 16 alone (the raw level) cannot be
    // computed.
    Rerun r(g);
    EXPECT_EQ(r.StepsForLevel(Line::kForced + Line::eSlice), 4);  // 4 to 6 are not kept by default
    EXPECT_EQ(r.StepsForLevel(Line::kForced + Line::eRaw), -1);
}

TEST(KordelLevelCache, ManifestIsSavedInBatchesAndNeverVouchesForAFileBeingReplaced) {
    Orlo::Testing::ScratchDir dir("orlo-kordel-manifest");
    const fs::path file = dir / "levels.manifest";
    // What a later run would trust: the saved file as another manifest reads it.
    const auto saved = [&](const std::string& name, const std::string& stamp) {
        CLevelCacheManifest later;
        later.Open(file);
        return later.Matches(name, stamp);
    };
    CLevelCacheManifest m;
    m.Open(file);
    EXPECT_TRUE(m.Flush());  // nothing waiting: nothing written
    EXPECT_FALSE(fs::exists(file));
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("g-0-X-" + std::to_string(i) + "[Slice].tmp");
        ASSERT_TRUE(m.Record(names.back(), "s" + std::to_string(i)));
        EXPECT_TRUE(m.Matches(names.back(), "s" + std::to_string(i)));  // this run trusts it at once
    }
    EXPECT_TRUE(saved(names[0], "s0"));       // the first record is saved at once
    EXPECT_FALSE(saved(names[299], "s299"));  // the last ones wait for the next batch
    ASSERT_TRUE(m.Flush());
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(saved(names[size_t(i)], "s" + std::to_string(i))) << i;

    // A file about to be written again is no longer vouched for by the saved file, at once; forgetting
    // alone (a removed file) waits for the next save.
    m.Forget(names[1]);
    EXPECT_FALSE(m.Matches(names[1], "s1"));
    EXPECT_TRUE(saved(names[1], "s1"));
    ASSERT_TRUE(m.Release(names[2]));
    EXPECT_FALSE(saved(names[2], "s2"));
    EXPECT_FALSE(saved(names[1], "s1"));
    EXPECT_TRUE(saved(names[3], "s3"));
    ASSERT_TRUE(m.Record(names[2], "new"));
    ASSERT_TRUE(m.Flush());
    EXPECT_TRUE(saved(names[2], "new"));

    // A save that fails keeps the file as it was, and this run stops trusting what it could not record.
    CLevelCacheManifest broken;
    broken.Open(dir / "no such folder" / "levels.manifest");
    EXPECT_FALSE(broken.Record("a", "1"));
    EXPECT_FALSE(broken.Matches("a", "1"));
}

TEST(KordelLevelCache, OpeningRemovesTheTemporariesOfAKilledWriteAndNothingElse) {
    Orlo::Testing::ScratchDir dir("orlo-kordel-manifest");
    const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
    // What a write killed before its rename leaves, beside what a run must keep.
    const std::vector<std::string> left = {"g-0-X-1[Slice].tmp.a1B2c3", "levels.manifest.Zz09xy"};
    const std::vector<std::string> kept = {"g-0-X-1[Slice].tmp", "levels.manifest", "notes.txt.a1B2c3",
                                           "g-0-X-1[Slice].tmp.a1B2", "g-0-X-1[Slice].tmp.a1-2c3"};
    for (const auto& name : left) touch(name);
    for (const auto& name : kept) touch(name);
    fs::create_directory(dir / "levels.manifest.Dir123");
    CLevelCacheManifest m;
    m.Open(dir / "levels.manifest");
    for (const auto& name : left) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / "levels.manifest.Dir123"));
}

TEST(KordelLevelCache, TempFilesSettingDecidesWhatIsWritten) {
    struct Case {
        int tempFiles;
        size_t files;  // cache files after asking for levels 7 and 8
    };
    const Case cases[] = {{0, 0}, {3, 3}, {5, 9}};  // 5: every level 1..8 plus the average trace
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempFiles);
        OpenGrid g(CrossedGrid());
        g.doc.ini["General/TempFiles"] = c.tempFiles;
        g.doc.settings.process.gain = true;
        g.doc.settings.process.gainMode = 2;
        g.doc.settings.process.secGain = {2, 1, 500, false};
        ASSERT_EQ(g.Load(), "");
        int steps = 0;
        ASSERT_NE(g.X(0).GetLevelCdp(Line::eSlice, steps, 0), nullptr);
        ASSERT_NE(g.X(0).GetLevelCdp(Line::eSecGain, steps, 0), nullptr);
        std::set<std::string> names = TempFiles(g);
        names.erase("levels.manifest");
        EXPECT_EQ(names.size(), c.files);
        if (c.tempFiles == 0) {
            EXPECT_FALSE(fs::exists(g.dir / "temp"));
            EXPECT_EQ(Rerun(g).StepsForLevel(Line::eSlice), 7);
        }
    }
}

TEST(KordelLevelCache, InvalidationFollowsWhatEachLevelIsBuiltOn) {
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    Line& line = g.X(0);
    line.InvalidateData(Line::eSecGain);
    for (int l = 0; l < 8; ++l) EXPECT_TRUE(line.IsCacheValid(Line::EProcessLevel(l))) << l;
    EXPECT_FALSE(line.IsCacheValid(Line::eSecGain));
    line.InvalidateData(Line::eMigr);
    EXPECT_TRUE(line.IsCacheValid(Line::eBgrSub));
    for (int l : {3, 4, 5, 6, 7}) EXPECT_FALSE(line.IsCacheValid(Line::EProcessLevel(l))) << l;
    OpenGrid h(CrossedGrid());
    ASSERT_EQ(h.Load(), "");
    h.X(0).InvalidateData(Line::eBgrSub);
    EXPECT_TRUE(h.X(0).IsCacheValid(Line::eDewow));
    for (int l : {2, 3, 4, 5, 6, 7, 8}) EXPECT_FALSE(h.X(0).IsCacheValid(Line::EProcessLevel(l))) << l;
    // Nothing to remove is no failure.
    EXPECT_TRUE(h.X(0).RemoveLevelFile(Line::eEnvelo));
}

TEST(KordelLineManager, EachSettingChangeDeletesExactlyTheLevelsBuiltOnIt) {
    struct Case {
        const char* what;
        std::function<void(SProcessParams&)> change;
        std::set<int> deleted;
        bool restores;
    };
    const Case cases[] = {
        {"velocity", [](SProcessParams& p) { p.gprVelocity.value = 0.12; }, {3, 4, 5, 6, 7}, true},
        {"resolution", [](SProcessParams& p) { p.sliceResolution.value = 0.2; }, {6, 7}, false},
        {"gain equal to 2 decimals", [](SProcessParams& p) { p.secGain.maxGain += 0.001; }, {}, false},
        {"gain", [](SProcessParams& p) { p.secGain.maxGain += 1; }, {8}, false},
        {"dewow", [](SProcessParams& p) { p.dewow = true; }, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"envelope", [](SProcessParams& p) { p.envelope = true; }, {4, 5, 6, 7}, false},
        {"overlap", [](SProcessParams& p) { p.sliceOverlap = 25; }, {7}, true},
        {"local window while off", [](SProcessParams& p) { p.bgrSubLocalValue.value = 3; }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenGrid g(CrossedGrid());
        g.doc.ini["General/TempFiles"] = 5;
        SProcessParams& p = g.doc.settings.process;
        p.gain = true;
        p.gainMode = 2;
        p.secGain = {2, 1, 500, false};
        ASSERT_EQ(g.Load(), "");
        int steps = 0;
        for (int level : {7, 8}) ASSERT_NE(g.X(0).GetLevelCdp(level, steps, 0), nullptr);
        for (int level : {1, 2, 3, 4, 5, 6})
            ASSERT_NE(g.X(0).GetLevelCdp(level + Line::kForced, steps, 0), nullptr);
        const std::set<std::string> before = TempFiles(g);
        c.change(p);
        g.mng->UpdateParameters();
        std::set<int> deleted;
        for (int level = 1; level < Line::kLevelCount; ++level) {
            const std::string name = "g-0-X-0[" + std::string(Line::LevelTag(level)) + "].tmp";
            EXPECT_TRUE(before.count(name)) << name;
            if (!fs::exists(g.dir / "temp" / name)) deleted.insert(level);
        }
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(g.doc.restores, c.restores ? 1 : 0);
    }
}

TEST(KordelLineManager, SliceGainIsComputedOnceUntilItsSourcesChange) {
    OpenGrid g(CrossedGrid());
    g.doc.settings.process.envelope = true;
    g.doc.settings.process.amplitudeEqualization = true;
    g.doc.settings.process.ampEqMode = 0;
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    g.mng->AutoSetSliceGain(steps);
    g.mng->AutoSetSliceGain(steps);
    ASSERT_EQ(g.doc.sliceGains.size(), 1u);
    EXPECT_TRUE(g.mng->IsSliceAutoGainDone());
    // Level 4 of every line was made for the statistics and released again.
    EXPECT_EQ(steps, 4 * 4);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(g.X(i).IsInMemory(Line::eEnvelo));
    g.doc.settings.process.envelope = false;
    g.mng->UpdateParameters();
    EXPECT_FALSE(g.mng->IsSliceAutoGainDone());
    g.mng->AutoSetSliceGain(steps);
    EXPECT_EQ(g.doc.sliceGains.size(), 2u);
    // The line gain: computed when level 8 needs it in automatic mode, stored as current.
    g.doc.settings.process.gain = true;
    g.doc.settings.process.gainMode = 0;
    ASSERT_NE(g.Y(0).GetLevelCdp(Line::eSecGain, steps, 0), nullptr);
    ASSERT_EQ(g.doc.lineGains.size(), 1u);
    EXPECT_TRUE(g.doc.settings.process.secGainAuto.valid);
    EXPECT_TRUE(g.mng->IsLineAutoGainDone());
}

TEST(KordelLevelCache, ANextOpeningReadsTheLevelsItsSettingsLeaveAndRebuildsOnlyTheOthers) {
    // The default processing: automatic gains for the slices and the cross-sections. The settings the
    // next opening starts from hold no gains worked out: they come back with the cache.
    OpenGrid g(CrossedGrid());
    g.doc.ini["General/TempFiles"] = 7;  // cache every level, keep at exit
    SProcessParams& p = g.doc.settings.process;
    p.dewow = p.backgroundSubtraction = p.migration = p.envelope = p.amplitudeEqualization = true;
    p.ampEqMode = 0;
    p.gain = true;
    p.gainMode = 0;
    p.autoGainPending = true;
    const SDRNSettings asStored = g.doc.settings;
    ASSERT_EQ(g.Load(), "");
    const auto openToSlices = [](CProcessedLineMng& mng) {
        std::vector<int> steps;
        for (int type : {2, 3})
            for (int i = 0; i < mng.GetLineCount(type); ++i) {
                int n = 0;
                EXPECT_NE(mng.GetProcessedLine(i, type)->GetLevelCdp(Line::eSlice, n, 0), nullptr);
                steps.push_back(n);
            }
        int n = 0;
        EXPECT_NE(mng.GetProcessedLine(0, 2)->GetLevelCdp(Line::eSecGain, n, 0), nullptr);
        steps.push_back(n);
        return steps;
    };
    const std::vector<int> first = openToSlices(*g.mng);
    ASSERT_GT(first.front(), 0);
    ASSERT_EQ(g.doc.sliceGains.size(), 1u);
    ASSERT_EQ(g.doc.lineGains.size(), 1u);
    g.mng->CacheManifest().Flush();
    struct Case {
        const char* what;
        void (*change)(SProcessParams&);
        int perLine;  // levels made again for each line's slices
    };
    const Case cases[] = {
        {"unchanged", [](SProcessParams&) {}, 0},
        // The slices' own table: level 7 alone.
        {"slice overlap", [](SProcessParams& q) { q.sliceOverlap = 20; }, 1},
        // The cell size: levels 6 and 7.
        {"resolution", [](SProcessParams& q) { q.sliceResolution = SMeasure(0.2, UNIT_TYPE::METER); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDRNSettings settings = asStored;
        c.change(settings.process);
        Rerun r(g, &settings);
        ASSERT_TRUE(r.loaded);
        const std::vector<int> steps = openToSlices(*r.mng);
        for (size_t k = 0; k + 1 < steps.size(); ++k) EXPECT_EQ(steps[k], c.perLine) << "line " << k;
        // The cross-section's level and both gains are read, whatever the slices' settings.
        EXPECT_EQ(steps.back(), 0);
        ASSERT_EQ(r.doc.sliceGains.size(), 1u);
        EXPECT_EQ(r.doc.sliceGains[0], g.doc.sliceGains[0]);
        ASSERT_EQ(r.doc.lineGains.size(), 1u);
        EXPECT_EQ(r.doc.lineGains[0], g.doc.lineGains[0]);
        r.mng->CacheManifest().Flush();
    }
    // Each changed run left its own levels in the cache; the stored settings make theirs again.
    {
        Rerun back(g, &asStored);
        openToSlices(*back.mng);
        back.mng->CacheManifest().Flush();
    }
    // A level file whose bytes are not those written (a crash before they reached the disk) is made
    // again; its length alone cannot tell.
    const fs::path slice = g.dir / "temp" / "g-0-X-0[Slice].tmp";
    std::string bytes = Orlo::Testing::ReadFileBytes(slice);
    bytes[0] = char(bytes[0] ^ 1);
    Orlo::Testing::WriteFileBytes(slice, bytes);
    Rerun r(g, &asStored);
    const std::vector<int> steps = openToSlices(*r.mng);
    EXPECT_EQ(steps[0], 1);
    EXPECT_EQ(steps[1], 0);
}

TEST(KordelLineManager, SliceListIsCutToTheShortestLine) {
    Grid grid;
    grid.lines = {With([](GridLine& l) { l.samples = 126; }), With([](GridLine& l) {
                      l.samples = 116;
                      l.across = 1;
                  }),
                  With([](GridLine& l) {
                      l.samples = 121;
                      l.across = 2;
                  })};
    OpenGrid g(grid);
    g.doc.settings.process.sliceThickness = SMeasure(0.1, UNIT_TYPE::METER);
    g.doc.settings.process.maxSliceDepth = SMeasure(10, UNIT_TYPE::METER);
    ASSERT_EQ(g.Load(), "");
    EXPECT_EQ(g.X(0).GetAvailableSlices(nullptr), 20);
    EXPECT_EQ(g.X(1).GetAvailableSlices(nullptr), 18);
    EXPECT_EQ(g.X(2).GetAvailableSlices(nullptr), 19);
    EXPECT_EQ(g.mng->Slices().size(), 18u);
    EXPECT_EQ(g.mng->GetMaxSamples(), 126);
    EXPECT_NEAR(g.mng->GetMaxDepth(0.1).Meters(), g.X(1).GetMaxDepth(0.1).Meters(), 1e-12);
    // No Y lines: the first line of any type is the first X line.
    EXPECT_EQ(g.mng->GetLineCount(3), 0);
    EXPECT_EQ(g.mng->GetProcessedLine(0, 0), &g.X(0));
    EXPECT_EQ(g.mng->GetProcessedLine(3, 2), nullptr);
    EXPECT_EQ(g.mng->GetProcessedLine(0, 1), nullptr);
}

TEST(KordelLineManager, WholeGridReadsReleaseTheRawLevelsTheyLoaded) {
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    ASSERT_NE(g.Y(1).GetLevelCdp(Line::eRaw, steps, 0), nullptr);
    EXPECT_FALSE(g.mng->ReportLoadErrors());
    g.mng->GetMaxDepth(0.1);
    EXPECT_FALSE(g.X(0).IsInMemory(Line::eRaw));
    EXPECT_FALSE(g.Y(0).IsInMemory(Line::eRaw));
    EXPECT_TRUE(g.Y(1).IsInMemory(Line::eRaw));  // held by its caller before
}

TEST(KordelLineManager, LevelListFollowsTheSwitches) {
    using L = std::vector<std::pair<int, std::string>>;
    const auto list = [](const CProcessedLineMng& m) {
        L out;
        for (const auto& e : m.Levels()) out.emplace_back(int(e.level), e.name);
        return out;
    };
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    EXPECT_EQ(list(*g.mng), (L{{0, "Raw Data"}, {6, "Depth Slice Processing"}}));
    SProcessParams all = PlainParams();
    all.dewow = all.backgroundSubtraction = all.gain = all.migration = all.envelope =
        all.amplitudeEqualization = true;
    g.mng->DetermineProcessingLevels(&all);
    EXPECT_EQ(list(*g.mng),
              (L{{0, "Raw Data"},
                 {1, "Dewow"},
                 {2, "Dewow + Bgr. Subtraction"},
                 {8, "Dewow + Bgr. Subtraction + Gain (Recommended)"},
                 {3, "Dewow + Bgr. Subtraction + Migration"},
                 {4, "Dewow + Bgr. Subtraction + Migration + Envelope"},
                 {5, "Dewow + Bgr. Subtraction + Migration + Envelope + Amplitude Equalization"},
                 {6, "Depth Slice Processing"}}));
    all.dewow = false;
    all.sliceProcessing = false;
    g.mng->DetermineProcessingLevels(&all);
    EXPECT_EQ(list(*g.mng),
              (L{{0, "Raw Data"}, {8, "Raw Data + Gain (Recommended)"}, {6, "Depth Slice Processing"}}));
}

TEST(KordelLineManager, PerTraceValuesAndTheirRange) {
    Grid grid = CrossedGrid();
    // Readings are looked for only beside a header of the line's name (the document's seam reads them).
    grid.lines[0].pcd = grid.lines[1].pcd = true;
    OpenGrid g(grid);
    g.doc.pcd["X0F0"] = std::vector<double>(50, 7.9);
    g.doc.pcd["X0F0"][3] = -2.5;
    g.doc.pcd["X1F0"] = {100.2};
    ASSERT_EQ(g.Load(), "");
    EXPECT_FALSE(g.mng->IsRangeAvailable());  // the Y lines have none
    int lo = 0, hi = 0;
    g.mng->GetDataRange(lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 100);
    int steps = 0;
    const ClvrDataPtr* pcd = g.X(0).GetLevelCdp(Line::eRaw, steps, 1);
    ASSERT_NE(pcd, nullptr);
    EXPECT_EQ(pcd->view.axes[0].last, 40);  // never more values than traces
    const ClvrDataPtr* reduced = g.X(0).GetLevelCdp(Line::eSlice, steps, 1);
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->view.axes[0].last + 1, g.X(0).ReducedTraceCount());
    EXPECT_EQ(g.Y(0).GetLevelCdp(Line::eRaw, steps, 1), nullptr);
}

// Closing an opened grid removes its cache unless the settings keep it; a grid that never opened (it was
// refused) leaves the cache folder as it found it.
TEST(KordelLineManager, ClosingRemovesTheCacheUnlessKept) {
    for (const auto& [tempFiles, opened] : {std::pair{1, true}, std::pair{3, true}, std::pair{1, false}}) {
        SCOPED_TRACE(std::to_string(tempFiles) + (opened ? " opened" : " refused"));
        OpenGrid g(CrossedGrid());
        g.doc.ini["General/TempFiles"] = tempFiles;
        ASSERT_EQ(g.Load(), "");
        int steps = 0;
        ASSERT_NE(g.X(0).GetLevelCdp(Line::eSlice, steps, 0), nullptr);
        if (opened) g.mng->SetOpened();
        g.mng.reset();
        std::set<std::string> names = TempFiles(g);
        names.erase("levels.manifest");
        EXPECT_EQ(names.empty(), tempFiles == 1 && opened);
        EXPECT_TRUE(g.doc.questions.empty());
    }
}

TEST(KordelLineManager, ClosingAsksToRetryWhenTheCacheCannotBeRemoved) {
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry);
        OpenGrid g(CrossedGrid());
        g.doc.ini["General/TempFiles"] = 1;
        ASSERT_EQ(g.Load(), "");
        g.mng->SetOpened();
        // A folder where a cache file should be: it cannot be removed as a file.
        const fs::path blocker = g.dir / "temp" / "g-0-Y-1[Slice].tmp";
        fs::create_directories(blocker / "inside");
        g.doc.answers = {retry};
        g.doc.beforeAnswer = [&] { fs::remove_all(blocker); };
        g.mng.reset();
        EXPECT_EQ(g.doc.questions.size(), 1u);
        if (retry)
            EXPECT_EQ(g.doc.messages,
                      std::vector<std::string>{"Intermediate files have been removed successfuly.\n"});
        else
            EXPECT_TRUE(g.doc.messages.empty());
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
