#pragma once
// The factory and catalogue of the legacy chain: creates stages by their six-letter type code, owns
// every stage it created, describes the registered types and their parameters, and carries the static
// processing operations the slice viewer runs on its own buffers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "legacy_chain/sample_stats.h"
#include "legacy_chain/stages/gain_stages.h"
#include "utils/gpr/clvr_data.h"
#include "utils/gpr/raw_gpr_line.h"

class CCdpProcess;

/// How a migration gets its work arrays. With `refuse` every request fails as it does when the system
/// has no memory to give: the way to check that a refused migration leaves its output alone.
struct SMigrationMemory {
    bool refuse = false;
};

/// Creates and owns stages; lists categories and registered process types.
class CCdpProcessToolbox {
public:
    /// One catalogue row: a category (kind 0) or a process type (kind 1).
    struct SProcessTypeDef {
        int kind = 0;
        uint32_t uid = 0;
        std::string name;
        std::string description;
        int level = 0;
    };

    CCdpProcessToolbox();
    virtual ~CCdpProcessToolbox();
    CCdpProcessToolbox(const CCdpProcessToolbox&) = delete;
    CCdpProcessToolbox& operator=(const CCdpProcessToolbox&) = delete;

    /// A new stage of that type with its defaults, owned by the toolbox; null for a code it cannot create.
    CCdpProcess* GetProcess(unsigned int uid);
    /// Destroys a stage this toolbox created; any other pointer is left alone.
    void ReleaseProcess(CCdpProcess* stage);
    unsigned int GetAvailableProcessCount() const;
    /// The i-th registered code (0 past the end); row, when given, receives its catalogue row.
    uint32_t GetAvailableProcessUID(unsigned int i, SProcessTypeDef* row) const;
    /// Leaves the array as it is.
    void GetProcessTypeDefArray(std::vector<SProcessTypeDef>& rows) const;
    /// A registered type's declaration (-1 name, -2 description, 0.. a parameter); empty otherwise.
    std::string GetDeclaration(unsigned int uid, int index) const;
    bool GetDeclaration(std::string& out, unsigned int uid, int index) const;
    /// Creates a stage of that type (kept) and returns its parameter count; 0 when not creatable.
    int GetDeclarationParamCount(unsigned int uid);
    /// Applies the stage's declared defaults: its SetParams result, 1 without parameters, 0 for null.
    int SetProcessParamsToDefaults(CCdpProcess* stage);

    /// Chooses SEC2 parameters from the amplitude statistics of the stage's source (or of stats) and
    /// applies them: the SetParams result, -999 not a SEC2 stage, -200 no header, -201/-202/-204 an
    /// argument, -205 no statistics, -100 no result.
    int SecAutoSetParams(CCdpProcess* stage, double a, double b, double c, double d, ClvrDataPtr* stats,
                         unsigned int e, unsigned int f);
    /// The record form: result receives the values; -100 once the arguments pass (-201 also without a
    /// header or with a frequency or interval of 0, -202, -204, -205 no statistics records).
    static int SecAutoSetParamStruct(Sec2GainParam* result, const ICdpDataSource::SGprParam* header, double a,
                                     double b, double c, double d, ClvrDataPtr* stats, unsigned int e,
                                     unsigned int f);
    /// Per-sample minimum and maximum of data into stats, or merged into stats with accumulate.
    bool GetDataMinMaxStats(ClvrDataPtr& stats, const ClvrDataPtr& data, bool accumulate);

    /// The SEC2 gain with the given values (see the SECCGN stage); lastIndex may be null.
    static int CdpSec2Gain(ClvrDataPtr& out, ClvrDataPtr& in, double attenuation, double startGain,
                           double maxGain, double t0, double dt, double f, int* lastIndex);

    /// Running mean along each trace removed; meanTrace (may be null) receives the mean output trace from
    /// its cursor on. 0, 1 (out narrowed), a negative view code, -3 meanTrace too small, -201 a frequency
    /// or interval that is not positive.
    static int CdpDewow(ClvrDataPtr& out, const ClvrDataPtr& in, ClvrDataPtr* meanTrace, double window,
                        double f, double dt);
    /// Running mean across 2 window + 1 traces removed, or background subtracted from every trace. 0
    /// (-1 for buffers that do not fit together).
    static int CdpBackgroundSubtract(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* background, int window);
    /// Instantaneous amplitude; its values are gathered into stats. 0 (-1 as above).
    static int CdpEnvelope(ClvrDataPtr& out, const ClvrDataPtr& in, SCDPPrc_DataStatsMode& stats, int width);

    /// Stolt migration at velocity v (m/ns) of every line of in into out. 0; -1 when its work arrays
    /// cannot be had (out is then left as it was).
    static int CdpMigrate(ClvrDataPtr& out, const ClvrDataPtr& in, double v, double t0, double dx, double dt,
                          SMigrationMemory memory = {});
    /// Resamples each trace (traces on axis 0, samples on axis 1) from time to equal depth steps. 0; -1
    /// when the depth step is not a positive number.
    static int CdpDeseparate(ClvrDataPtr& out, const ClvrDataPtr& in, double v, double s, double t0,
                             double dt);
    /// De-separation and a shift of each trace down by |D - its elevation| (traces on axis 0, samples on
    /// axis 1; elevation: 32-bit floats, one per trace on axis 0). spare is not used.
    static int CdpComboShift(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr& elevation, double v,
                             double D, double spare, double s, double t0, double dt);
    /// CdpComboShift with its sixth argument as the datum (its fifth not used).
    static int CdpTopoShift(ClvrDataPtr& out, const ClvrDataPtr& in, const ClvrDataPtr& elevation, double v,
                            double unused, double D, double s, double t0, double dt);
    /// The output sample where depth zero lands in the combined shift before the elevation shift.
    static uint32_t GroundZeroSampleIdx(uint32_t outLast, uint32_t inLast, double v, double s, double t0,
                                        double dt);

    /// Keeps the local extremes of each group of samples (axis 0): 0, 1, -1 ratio not above 1, -2..-6.
    static int CdpMinMaxReduction(ClvrDataPtr& out, const ClvrDataPtr& in);
    /// Averages groups of samples (axis 0) or traces (axis 1): 0, 1, -2..-6.
    static int CdpAverageReduction(ClvrDataPtr& out, const ClvrDataPtr& in, int axis);
    /// Picks single samples (axis 0): 0, 1, -1 ratio not above 1, -2..-6.
    int CdpDecimation(ClvrDataPtr& out, const ClvrDataPtr& in);

private:
    bool AddProcessType(uint32_t uid, int level);
    static int ApplyDefaults(CCdpProcess& stage);
    void AddCategory(const char* code, int level, const char* name, const char* description);

    std::unique_ptr<std::vector<std::unique_ptr<CCdpProcess>>> created_;
    std::unique_ptr<std::vector<uint32_t>> registered_;
    std::unique_ptr<std::vector<SProcessTypeDef>> catalogue_;
};
