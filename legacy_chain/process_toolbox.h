#pragma once
// The factory and catalogue of the legacy chain: creates stages by their six-letter type code, owns
// every stage it created, describes the registered types and their parameters, and carries the static
// processing operations the slice viewer runs on its own buffers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "legacy_chain/gain_stages.h"
#include "utils/gpr/clvr_data.h"
#include "utils/gpr/raw_gpr_line.h"

class CCdpProcess;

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
    /// Destroys a stage this toolbox created.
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

private:
    bool AddProcessType(uint32_t uid, int level);
    static int ApplyDefaults(CCdpProcess& stage);
    void AddCategory(const char* code, int level, const char* name, const char* description);

    std::unique_ptr<std::vector<CCdpProcess*>> created_;
    std::unique_ptr<std::vector<uint32_t>> registered_;
    std::unique_ptr<std::vector<SProcessTypeDef>> catalogue_;
};
