#pragma once
// What the processed lines and their manager ask of the slice viewer's document: its settings record,
// the program's settings file, the busy indicator, the automatic gain values it keeps, the current slice
// it restores, the reader of a line's per-trace values, and the user's answers. The document implements
// it; tests hand in a recording fake, so this library runs without windows.

#include <string>
#include <vector>

#include "apps/slice_viewer/slices/settings_records.h"

namespace Orlo::Kordel {

class ISliceDocument {
public:
    virtual ~ISliceDocument() = default;

    /// The document's one live settings record.
    virtual SDRNSettings& Settings() = 0;

    /// An integer or a flag of the program's settings file; the default when the key is absent.
    virtual int ReadIniInt(const std::string& section, const std::string& key, int fallback) = 0;
    virtual bool ReadIniBool(const std::string& section, const std::string& key, bool fallback) = 0;

    /// One level is being computed: the busy indicator counts up once.
    virtual void BeginBusy() = 0;
    /// The work that asked for `steps` levels is over: the indicator counts down that many.
    virtual void EndBusy(int steps) = 0;
    /// Whether the user asked the work the indicator shows to stop; asked between the steps of long work.
    virtual bool BusyCancelled() { return false; }

    /// Stores the automatic cross-section gain and makes it current.
    virtual void SetLineAutoGain(double attenuation, double startGain, double maxGain) = 0;
    /// Stores the automatic amplitude-equalisation values.
    virtual void SetSliceAutoGain(double attenuation, double startGain, double maxGain) = 0;
    /// The slice list changed: rebuild it through the manager and keep a usable current slice.
    virtual void RestoreCurrentSlice() = 0;

    /// The per-trace values of the line whose data files are `path` without extension; empty when none
    /// can be read.
    virtual void LoadPcd(const std::string& path, std::vector<double>& values) = 0;

    /// Tells the user something went wrong.
    virtual void ShowMessage(const std::string& text) = 0;
    /// A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text) = 0;
};

}  // namespace Orlo::Kordel
