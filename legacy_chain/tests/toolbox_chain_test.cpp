// The toolbox's catalogue and declarations, the stage base (pulling, requesters, texts) and the chain's
// order and links.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/stages/reduction_stage.h"
#include "legacy_chain/tests/memory_source.h"
#include "testing/test_paths.h"
#include "utils/core/file_type.h"

namespace {

// Exercises the processing stages end to end, from six-letter type codes to the sample buffers
// they deliver. Stages come out of a toolbox or are added to a chain by code, except the reduction
// stage, which is constructed directly. Data is pulled from the top: GetDataCdp on the last stage
// asks the stage below it, down to an in-memory ramp whose values can be worked out by hand. An
// output descriptor is cleared before its first use, and one that was filled is released at the
// end of its scope, so the block reference counts checked here stay meaningful. Requesters are
// plain addresses, so a local variable or the chain itself can act as one.
uint32_t Uid(const char* code) {
    return Orlo::Str2UID(code);
}

// Turns a UID back into its code so that failures print readable text. The buffer holds the six
// characters plus the terminator that the conversion to std::string relies on; shorter codes are
// padded with '@', as in "AGC@@@".
std::string Code(uint32_t uid) {
    char text[7];
    Orlo::UID2Str(uid, text);
    return text;
}

// Reads in binary mode so that line ends reach the comparison unchanged. A file that cannot be
// opened gives an empty string, not an error, so callers have to check for that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sample s of trace t is (s - 20) * 10 + t, so the default trace 0 runs from -200 at s = 0 to 190
// at s = 39. The zero crossing at s = 20 gives stages both signs to work on, and the trace number
// in the last digit shows up swapped traces.
CMemorySource Ramp(int32_t traces = 6, int32_t samples = 40) {
    return CMemorySource(traces, samples, [](int32_t t, int32_t s) { return (s - 20) * 10 + t; });
}

TEST(Corvel3Toolbox, CataloguesTheRegisteredTypesInOrder) {
    CCdpProcessToolbox toolbox;
    const char* expected[] = {"SECCGN", "AGC@@@", "KTQGN@", "CONST@", "DEWOW@", "ANDSEP", "COMBSH", "BGSUB@"};
    ASSERT_EQ(toolbox.GetAvailableProcessCount(), 8u);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(Code(toolbox.GetAvailableProcessUID(i, nullptr)), expected[i]);

    CCdpProcessToolbox::SProcessTypeDef row;
    EXPECT_EQ(Code(toolbox.GetAvailableProcessUID(2, &row)), "KTQGN@");
    EXPECT_EQ(row.kind, 1);
    EXPECT_EQ(row.level, 2);
    EXPECT_EQ(row.name, "KTQ Gain");
    EXPECT_EQ(row.description.substr(0, 14), "KTQ gain appli");

    // An index one past the end answers UID 0 and must not touch the row; the preset name would
    // reveal a write.
    CCdpProcessToolbox::SProcessTypeDef untouched;
    untouched.name = "kept";
    EXPECT_EQ(toolbox.GetAvailableProcessUID(8, &untouched), 0u);
    EXPECT_EQ(untouched.name, "kept");

    // Negative indices select texts about the type itself: -1 its name, -2 its description.
    // Indices from 0 up select the declaration of one parameter.
    EXPECT_EQ(toolbox.GetDeclaration(Uid("BGSUB@"), -1), "Background Subtraction");
    EXPECT_EQ(toolbox.GetDeclaration(Uid("COMBSH"), -1), "Topo shift");
    EXPECT_EQ(toolbox.GetDeclaration(Uid("ANDSEP"), -2),
              "Normalize data to linear depth intervals (Antenna Deseparation).");
}

TEST(Corvel3Toolbox, DeclarationOfAgcWindowIsByteExact) {
    CCdpProcessToolbox toolbox;
    const std::string golden = ReadFile((Orlo::Testing::TestData() / "agc_window_declaration.txt").string());
    // A missing golden file reads as "", which is also what a refused declaration returns, so
    // without this check two failures could compare as equal.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(toolbox.GetDeclaration(Uid("AGC@@@"), 0), golden);
    std::string out;
    EXPECT_TRUE(toolbox.GetDeclaration(out, Uid("AGC@@@"), 0));
    EXPECT_EQ(out, golden);
}

// Three groups of codes are told apart: catalogued types, types that can be created but have no
// declaration through the toolbox (MIGRAT, ENVLP@), and codes for which no stage is made at all.
// The parameter count does not follow the declarations: MIGRAT counts 1 although its declaration 0
// is empty.
TEST(Corvel3Toolbox, CreatableTypesAndDeclarationsOfUnregisteredOnes) {
    CCdpProcessToolbox toolbox;
    for (const char* code : {"MIGRAT", "ENVLP@"}) {
        EXPECT_NE(toolbox.GetProcess(Uid(code)), nullptr) << code;
        EXPECT_EQ(toolbox.GetDeclaration(Uid(code), 0), "") << code;
        std::string out = "x";
        EXPECT_FALSE(toolbox.GetDeclaration(out, Uid(code), -1)) << code;
    }
    for (const char* code : {"TOPOSH", "MMREDU", "NOSUCH"}) {
        EXPECT_EQ(toolbox.GetProcess(Uid(code)), nullptr) << code;
        EXPECT_EQ(toolbox.GetDeclarationParamCount(Uid(code)), 0) << code;
    }
    EXPECT_EQ(toolbox.GetDeclarationParamCount(Uid("SECCGN")), 3);
    EXPECT_EQ(toolbox.GetDeclarationParamCount(Uid("COMBSH")), 2);
    EXPECT_EQ(toolbox.GetDeclarationParamCount(Uid("MIGRAT")), 1);
}

TEST(Corvel3Toolbox, DeclarationsPrintTheirNumbersByType) {
    CCdpProcessToolbox toolbox;
    EXPECT_EQ(toolbox.GetDeclaration(Uid("BGSUB@"), 0).substr(0, 35),
              "D\nWINDOW=10\n10\n2\n2147483647\n1\n0.500");
    // The stage is asked directly because the toolbox itself returns an empty declaration for this
    // type.
    CCdpProcess* envelope = toolbox.GetProcess(Uid("ENVLP@"));
    EXPECT_EQ(envelope->GetDeclaration(0).substr(0, 29), "D\nFILWID=1\n  1\n  0\n1000\n  0\n.");
    EXPECT_EQ(envelope->GetDeclaration(0).substr(envelope->GetDeclaration(0).size() - 3), "\nww");
    // The datum's limits are the extreme doubles, printed in full: the buffer grows to hold them.
    const std::string datum = toolbox.GetDeclaration(Uid("COMBSH"), 1);
    EXPECT_EQ(datum.substr(0, 19), "D\nDATUM@=0.000000\n0");
    // The largest double has 309 digits before its decimal point, so the two limits alone take 618
    // characters.
    EXPECT_GT(datum.size(), 600u);
    EXPECT_NE(datum.find("\n-179769313486231570"), std::string::npos);
    EXPECT_EQ(datum.substr(datum.size() - 14), "cross section.");
    // SECCGN has three parameters, so its valid indices are 0 to 2. Index 3 is the first one past
    // them and -3 the first one below the name and description; both give an empty text.
    EXPECT_EQ(toolbox.GetDeclaration(Uid("SECCGN"), 3), "");
    EXPECT_EQ(toolbox.GetDeclaration(Uid("SECCGN"), -3), "");
}

// The min/max reduction type is declared but never created by the toolbox: the stage exists on its own,
// declares its factor and refuses to process.
TEST(Corvel3Toolbox, MinMaxReductionStageDeclaresItsFactorAndNeverProcesses) {
    CCdpPrcMinMaxReduction stage;
    EXPECT_EQ(Code(stage.GetTypeUID()), "MMREDU");
    EXPECT_EQ(stage.GetDeclaration(-1), "MinMax Reduction");
    EXPECT_EQ(stage.GetDeclaration(-2),
              "Reduces data samples, maintaining the local minimum and maximum extremes.");
    EXPECT_EQ(stage.GetParams(), "REDUCT=2.000000000000000");
    EXPECT_EQ(
        stage.GetDeclaration(0),
        "D\nREDUCT=2.000000\n2.000000000000000\n0.000000000000000\n2147483647.000000000000000\n"
        "0.000000000000000\n\nReduction Factor\nSpecifies the reduction of data along axis 1 i.e. new = "
        "old/reduction.");
    EXPECT_EQ(stage.SetParams("REDUCT=3.5"), 0);
    EXPECT_DOUBLE_EQ(stage.Reduction(), 3.5);
    EXPECT_EQ(stage.SetParams("REDUCT=-1"), 1);  // below its minimum: refused, the value stays
    EXPECT_DOUBLE_EQ(stage.Reduction(), 3.5);

    // With a source attached, the -1 below is the stage's own refusal and cannot be put down to a
    // missing source.
    CMemorySource source = Ramp();
    stage.SetDataSource(&source);
    ClvrDataPtr out;
    CdpClear(&out);
    EXPECT_EQ(stage.GetDataCdp(out, nullptr, nullptr), -1);
    CdpRelease(&out);
}

TEST(Corvel3Toolbox, DefaultsAreAppliedThroughTheDeclarations) {
    CCdpProcessToolbox toolbox;
    // A null stage is accepted as nothing to do and reports success.
    EXPECT_EQ(toolbox.SetProcessParamsToDefaults(nullptr), 0);
    CCdpProcess* agc = toolbox.GetProcess(Uid("AGC@@@"));
    EXPECT_EQ(toolbox.SetProcessParamsToDefaults(agc), 0);
    EXPECT_EQ(agc->GetParams(), "WINDOW=1.5\nMAXGN@=500");
    // The declarations carry the current values: a changed stage keeps them (the setup pages rely on it).
    agc->SetParams("WINDOW=3.0\nMAXGN@=20");
    EXPECT_EQ(toolbox.SetProcessParamsToDefaults(agc), 0);
    EXPECT_EQ(agc->GetParams(), "WINDOW=3.0\nMAXGN@=20");
    // A refused declaration (dewow) leaves an empty text, which the dewow parser rejects.
    EXPECT_EQ(toolbox.SetProcessParamsToDefaults(toolbox.GetProcess(Uid("DEWOW@"))), -1);
}

// Two stages of one type are separate objects: releasing the first must leave the second usable.
// The second is never released here, so it is left to the toolbox, whose destruction at the end of
// the scope must not free the first one again.
TEST(Corvel3Toolbox, ReleasedStagesAreDestroyedOnce) {
    CCdpProcessToolbox toolbox;
    CCdpProcess* a = toolbox.GetProcess(Uid("CONST@"));
    CCdpProcess* b = toolbox.GetProcess(Uid("CONST@"));
    toolbox.ReleaseProcess(a);
    EXPECT_EQ(b->GetParams(), "GAIN@@=100.00");
    // the registered stages still answer
    EXPECT_EQ(toolbox.GetDeclaration(Uid("CONST@"), -1), "Constant Gain");
}

TEST(Corvel3Stage, WithoutSourceAndWithout) {
    CCdpProcessToolbox toolbox;
    CCdpProcess* stage = toolbox.GetProcess(Uid("CONST@"));
    ClvrDataPtr out;
    CdpClear(&out);
    // The failure codes tell the cause apart: -200 when no source is set, -201 further down when
    // the source has no header. The cleared output stays empty after the first of these.
    EXPECT_EQ(stage->GetDataCdp(out, nullptr, nullptr), -200);
    EXPECT_EQ(out.block, nullptr);
    EXPECT_EQ(stage->GprParamPtr(), nullptr);
    Clvr3DDataAxis axes[3];
    EXPECT_FALSE(stage->GetAvailableRange(axes, -1));
    // Without a source the edge effect is 0, and with one it becomes 7 for the true argument, so
    // the figure comes from the source and not from the gain stage.
    EXPECT_EQ(stage->EdgeEffect(true), 0u);

    CMemorySource source = Ramp();
    stage->SetDataSource(&source);
    EXPECT_EQ(stage->EdgeEffect(true), 7u);
    EXPECT_EQ(stage->EdgeEffect(false), 0u);
    EXPECT_TRUE(stage->GetAvailableRange(axes, -1));
    // The axis limit is inclusive: 40 samples end at index 39.
    EXPECT_EQ(axes[0].last, 39);

    source.DropHeader();
    EXPECT_EQ(stage->GetDataCdp(out, nullptr, nullptr), -201);
    CdpRelease(&out);
}

TEST(Corvel3Stage, RequestersAreRecordedOnceAndForgottenOnChange) {
    CCdpProcessToolbox toolbox;
    CCdpProcess* stage = toolbox.GetProcess(Uid("CONST@"));
    CMemorySource source = Ramp();
    stage->SetDataSource(&source);
    // Only the addresses of the tags matter, as the identity of a requester; their values are
    // never used.
    int tagA = 0, tagB = 0;
    ClvrDataPtr out;
    CdpClear(&out);
    // SourceChanged answers true only for a requester that has pulled since the list was last
    // emptied, so it is false before the first pull.
    EXPECT_FALSE(stage->SourceChanged(&tagA));
    EXPECT_EQ(stage->GetDataCdp(out, nullptr, &tagA), 0);
    EXPECT_EQ(stage->GetDataCdp(out, nullptr, &tagA), 0);
    EXPECT_TRUE(stage->SourceChanged(&tagA));
    EXPECT_FALSE(stage->SourceChanged(&tagB));
    stage->SetParams("GAIN@@=-1");  // rejected, but the list is emptied all the same
    EXPECT_FALSE(stage->SourceChanged(&tagA));
    EXPECT_EQ(stage->GetDataCdp(out, nullptr, &tagB), 0);
    // Setting the very same source again still empties the list, so callers cannot use an
    // unchanged pointer to keep their record.
    stage->SetDataSource(&source);
    EXPECT_FALSE(stage->SourceChanged(&tagB));
    EXPECT_EQ(stage->GetParams(), "GAIN@@=100.00");
    CdpRelease(&out);
}

TEST(Corvel3Stage, AuxiliaryBufferIsSharedAndReleased) {
    CCdpProcessToolbox toolbox;
    CCdpProcess* stage = toolbox.GetProcess(Uid("AGC@@@"));
    ClvrDataPtr buffer;
    CdpClear(&buffer);
    ASSERT_TRUE(CdpAllocateCounts(&buffer, 2, 4, 1, 1, 1));
    EXPECT_EQ(stage->SetAuxDataCdp(&buffer), 0);
    // The stage shares the block instead of copying it: the count goes from 1 to 2 and both
    // descriptors point to the same block. Passing null gives up the stage's share, which leaves
    // the caller's reference to be released by the caller.
    EXPECT_EQ(buffer.block->references, 2);
    EXPECT_EQ(stage->GetAuxDataCdp()->block, buffer.block);
    EXPECT_EQ(stage->SetAuxDataCdp(nullptr), 0);
    EXPECT_EQ(buffer.block->references, 1);
    EXPECT_EQ(stage->GetAuxDataCdp()->block, nullptr);
    CdpRelease(&buffer);
}

std::vector<std::string> Order(CProcessChain& chain) {
    std::vector<std::string> codes;
    for (unsigned i = 0; i < chain.Size(); ++i) codes.push_back(Code(chain.GetProcessPtr(i)->GetTypeUID()));
    return codes;
}

// Walks the chain from the bottom, carrying the expected source along: the first stage must read
// from the base, each later one from the stage before it, and the result must be the last stage.
// For an empty chain the loop does not run and the result must be the base itself.
void ExpectLinked(CProcessChain& chain, const ICdpDataSource* base) {
    const ICdpDataSource* below = base;
    for (unsigned i = 0; i < chain.Size(); ++i) {
        EXPECT_EQ(chain.GetProcessPtr(i)->GetDataSource(), below) << i;
        below = chain.GetProcessPtr(i);
    }
    EXPECT_EQ(chain.ResultData(), below);
}

TEST(Corvel3Chain, AppendInsertRefuseAndRemoveKeepTheLinks) {
    CMemorySource source = Ramp();
    CProcessChain chain(&source);
    EXPECT_EQ(chain.ResultData(), &source);
    // Position -1 appends, 0 inserts at the front and a position equal to the size appends as
    // well; anything larger is refused.
    EXPECT_TRUE(chain.AddProcess(Uid("CONST@"), -1, false));
    EXPECT_TRUE(chain.AddProcess(Uid("AGC@@@"), 1, false));  // position == Size appends
    EXPECT_TRUE(chain.AddProcess(Uid("KTQGN@"), 0, true));   // front
    EXPECT_EQ(Order(chain), (std::vector<std::string>{"KTQGN@", "CONST@", "AGC@@@"}));
    ExpectLinked(chain, &source);
    EXPECT_TRUE(chain.AddProcess(Uid("SECCGN"), 2, false));
    EXPECT_EQ(Order(chain), (std::vector<std::string>{"KTQGN@", "CONST@", "SECCGN", "AGC@@@"}));
    ExpectLinked(chain, &source);

    // The chain holds four stages here, so 4 would still append and 5 is the first position
    // refused. Refused calls must leave the chain as it was, which the size of 6 after two more
    // successful additions confirms.
    EXPECT_FALSE(chain.AddProcess(Uid("CONST@"), 5, false));  // beyond the end
    EXPECT_FALSE(chain.AddProcess(Uid("TOPOSH"), -1, false));
    EXPECT_FALSE(chain.AddProcess(Uid("MMREDU"), -1, false));
    EXPECT_TRUE(chain.AddProcess(Uid("MIGRAT"), -1, false));
    EXPECT_TRUE(chain.AddProcess(Uid("ENVLP@"), -1, false));
    EXPECT_EQ(chain.Size(), 6u);

    EXPECT_FALSE(chain.RemoveProcess(6));
    EXPECT_EQ(chain.GetProcessPtr(6), nullptr);
    // The pointer is taken before the removal because the chain no longer hands the stage out
    // afterwards.
    CCdpProcess* removed = chain.GetProcessPtr(0);
    EXPECT_TRUE(chain.RemoveProcess(0));
    EXPECT_EQ(Order(chain), (std::vector<std::string>{"CONST@", "SECCGN", "AGC@@@", "MIGRAT", "ENVLP@"}));
    ExpectLinked(chain, &source);
    // a removed stage stays alive (owned by the toolbox) until the chain goes
    EXPECT_EQ(Code(removed->GetTypeUID()), "KTQGN@");
    while (chain.Size() > 1) chain.RemoveProcess(1);
    // Emptying from position 1 upwards leaves the bottom stage, which must still read from the
    // source and now be the result. Removing that one too makes the source the result again.
    EXPECT_EQ(chain.GetProcessPtr(0)->GetDataSource(), &source);
    EXPECT_EQ(chain.ResultData(), chain.GetProcessPtr(0));
    EXPECT_TRUE(chain.RemoveProcess(0));
    EXPECT_EQ(chain.ResultData(), &source);
}

/// A source that hands out a fresh copy of its samples on every pull, as a stage does with its output,
/// and remembers where the last copy's samples lie.
class CFreshCopySource : public ICdpDataSource {
public:
    explicit CFreshCopySource(const CMemorySource& samples) : samples_(samples) {}
    const SGprParam* GprParamPtr() const override { return samples_.GprParamPtr(); }
    bool GetAvailableRange(Clvr3DDataAxis* axes, int which) const override {
        return samples_.GetAvailableRange(axes, which);
    }
    // Ignores the requested range and the requester and always duplicates everything. The caller
    // ends up as the only holder of the new block, which is the condition under which a stage may
    // write into it.
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis*, const void*) const override {
        if (!CdpDuplicate(&out, &samples_.Data())) return -1;
        handedOut = out.view.data;
        return 0;
    }
    bool SourceChanged(const void*) const override { return false; }
    unsigned int EdgeEffect(bool) const override { return 0; }
    // Mutable because pulling is const. It is only compared as an address, never read through,
    // since the block may be gone by then.
    mutable const void* handedOut = nullptr;

private:
    // Held by reference, so the wrapped source has to outlive this object.
    const CMemorySource& samples_;
};

TEST(Corvel3Chain, TraceStagesWorkInTheBufferTheirSourceHandsOverAndGiveTheSameSamples) {
    // A gain or the dewow works in the buffer a stage before it made, which nothing else holds; the AGC,
    // or any stage over a source's own buffer, gets a buffer of its own. The samples are the same either
    // way, also for the dewow of traces too long for its running sums, whose window reads samples behind
    // the one it writes.
    struct Case {
        const char* code;
        // An empty text means that SetParams is not called and the stage runs on its defaults.
        const char* text;
        bool inPlace;
        int32_t samples = 300;
    };
    for (const Case& c :
         {Case{"CONST@", "GAIN@@=3.5", true}, Case{"SECCGN", "ATTENU=2\nSTRTGN=2\nMAXGN@=400", true},
          Case{"KTQGN@", "", true}, Case{"AGC@@@", "", false}, Case{"DEWOW@", "", true},
          Case{"DEWOW@", "", true, 70000}}) {
        // DEWOW@ occurs twice in the table, so the sample count is needed to tell which case
        // failed.
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.samples));
        const CMemorySource samples = Ramp(5, c.samples);
        const CFreshCopySource fresh(samples);
        // The same stage runs over two sources: one whose blocks nobody else holds, and one that
        // hands out its own buffer, which the stage must not overwrite.
        CProcessChain overFresh(&fresh), overShared(&samples);
        ASSERT_TRUE(overFresh.AddProcess(Uid(c.code), -1, false));
        ASSERT_TRUE(overShared.AddProcess(Uid(c.code), -1, false));
        if (*c.text) {
            ASSERT_EQ(overFresh.GetProcessPtr(0)->SetParams(c.text), 0);
            ASSERT_EQ(overShared.GetProcessPtr(0)->SetParams(c.text), 0);
        }
        ClvrDataPtr a, b;
        CdpClear(&a);
        CdpClear(&b);
        ASSERT_GE(overFresh.ResultData()->GetDataCdp(a, nullptr, nullptr), 0);
        ASSERT_GE(overShared.ResultData()->GetDataCdp(b, nullptr, nullptr), 0);
        // Equal addresses mean that the stage wrote its result into the very block it was given.
        // For the AGC they must differ, even over the fresh copy.
        EXPECT_EQ(a.view.data == fresh.handedOut, c.inPlace);
        EXPECT_NE(b.view.data, samples.Data().view.data);
        // One reference means that the stage kept no share of the block it delivered, so a stage
        // above could in turn work in it.
        EXPECT_EQ(a.block->references, 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.view.axes[k].first, b.view.axes[k].first);
            EXPECT_EQ(a.view.axes[k].last, b.view.axes[k].last);
            EXPECT_EQ(a.view.axes[k].stride, b.view.axes[k].stride);
        }
        // Samples are two bytes wide, hence the factor 2. Comparing the raw bytes demands
        // identical results, not merely close ones.
        const std::size_t bytes = std::size_t(samples.Traces()) * std::size_t(samples.Samples()) * 2;
        EXPECT_EQ(std::memcmp(a.view.data, b.view.data, bytes), 0);
        // The source's own samples are never written.
        for (int32_t s = 0; s < samples.Samples(); ++s)
            EXPECT_EQ(samples.At(2, s), int16_t((s - 20) * 10 + 2));
        CdpRelease(&a);
        CdpRelease(&b);
    }
}

TEST(Corvel3Chain, EmptyChainSharesTheRawBuffer) {
    CMemorySource source = Ramp();
    CProcessChain chain(&source);
    ClvrDataPtr out;
    CdpClear(&out);
    // With no stages, ResultData is the source itself, so the pull goes straight to it and shares
    // its block.
    ASSERT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &chain), 0);
    EXPECT_EQ(out.block, source.Data().block);  // no copy
    EXPECT_EQ(Samples(out), Samples(source.Data()));
    CdpRelease(&out);
}

TEST(Corvel3Chain, RelinkingForgetsRequestersButKeepsParameters) {
    CMemorySource source = Ramp();
    CProcessChain chain(&source);
    ASSERT_TRUE(chain.AddProcess(Uid("CONST@"), -1, false));
    ASSERT_TRUE(chain.AddProcess(Uid("CONST@"), -1, false));
    chain.GetProcessPtr(0)->SetParams("GAIN@@=2");
    chain.GetProcessPtr(1)->SetParams("GAIN@@=3");
    ClvrDataPtr out;
    CdpClear(&out);
    int viewer = 0;
    ASSERT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &viewer), 0);
    // The gains multiply along the chain: sample 0 of trace 0 is -200, the first stage makes it
    // -400 and the second -1200, six times the source.
    EXPECT_EQ(Samples(out)[0], source.At(0, 0) * 6);
    // each stage is recorded as the requester of the stage below it
    EXPECT_TRUE(chain.GetProcessPtr(0)->SourceChanged(chain.GetProcessPtr(1)));
    EXPECT_TRUE(chain.GetProcessPtr(1)->SourceChanged(&viewer));
    ASSERT_TRUE(chain.AddProcess(Uid("CONST@"), -1, false));
    // The new stage went on top, yet the records of both stages below it are gone: adding a stage
    // relinks the whole chain, not just its end. Parameters are not part of that reset, so the
    // gain of 3 survives.
    EXPECT_FALSE(chain.GetProcessPtr(0)->SourceChanged(chain.GetProcessPtr(1)));
    EXPECT_FALSE(chain.GetProcessPtr(1)->SourceChanged(&viewer));
    EXPECT_EQ(chain.GetProcessPtr(1)->GetParams(), "GAIN@@=3.00");
    CdpRelease(&out);
}

}  // namespace
