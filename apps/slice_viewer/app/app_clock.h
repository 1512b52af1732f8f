#pragma once
// How long the slice viewer is actively used, and how the pauses between a user's inputs are spread,
// per program version, kept in the program's settings file. Only the coverage log and the feedback form
// read the figures; nothing in the program depends on them.
//
// A thread samples the time of the user's last input; the gaps between inputs up to the idle threshold
// count as active time, and every gap of at least the shortest histogram length is counted. The thread
// touches only this object's memory: the settings file is written on the caller's thread, when the
// clock stops and when it is destroyed, so it never races the program's other settings writes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Orlo {
class INIAccess;
}

namespace Orlo::Kordel {

/// The gap histogram: pair 0 holds the idle threshold in seconds and the sampling interval in
/// milliseconds; the further pairs a gap length in seconds (ascending) and how many gaps were counted
/// for it.
class CAppClockStats {
public:
    static constexpr const char* kDefaultText =
        "11,5,500,1,0,5,0,10,0,30,0,60,0,120,0,300,0,600,0,1800,0,3600,0";

    /// Takes a statistics text: the pair count (at least 2), then exactly that many pairs. A text that
    /// does not parse is refused and the pairs stay as they were.
    bool Parse(const std::string& text);
    /// The pair count, then ", a, b" for each pair.
    std::string Text() const;

    /// Keeps the version and takes `text`, else the settings file's text, else the default (also when
    /// the stored text is refused). False without a version.
    bool Load(INIAccess* ini, const std::string& version,
              const std::optional<std::string>& text = std::nullopt);
    /// Writes `text` (which must parse) or the current pairs to the settings file; false without a
    /// version or a file, or when the text is refused.
    bool Save(INIAccess* ini, const std::optional<std::string>& text = std::nullopt);

    /// Counts a gap of `ms` under the last length it reaches in whole seconds (shorter than the first
    /// length: not counted); true when it is longer than the idle threshold.
    bool CountGap(std::uint32_t ms);

    int IdleSeconds() const { return pairs_.empty() ? 5 : pairs_[0].first; }
    int IntervalMs() const { return pairs_.empty() ? 500 : pairs_[0].second; }
    const std::vector<std::pair<int, int>>& Pairs() const { return pairs_; }
    const std::string& Version() const { return version_; }
    /// "Ver(<version>)", the key of the version's values.
    std::string Key() const { return "Ver(" + version_ + ")"; }

private:
    std::string version_;
    std::vector<std::pair<int, int>> pairs_;
};

class CAppClock {
public:
    /// Where the clock reads time: the tick count now and the tick of the user's last input (both in
    /// milliseconds; they may wrap). Tests give their own.
    struct SSource {
        std::function<std::uint32_t()> now;
        std::function<std::uint32_t()> lastInput;
    };

    /// `ini` is the settings file the figures go to (may be null: nothing is kept). `version` empty
    /// means "?, ?, ?, ?". Without a source the clock reads a steady clock and sees input through an
    /// event filter on the running application.
    CAppClock(INIAccess* ini, std::string version, std::optional<SSource> source = std::nullopt);
    /// Stops and joins the thread, then saves the figures.
    ~CAppClock();
    CAppClock(const CAppClock&) = delete;
    CAppClock& operator=(const CAppClock&) = delete;

    /// 0 asks, 1 starts, anything else stops (and waits for the thread); returns the state: 0 stopped,
    /// 1 running.
    int SetRunState(int request);
    /// The settings file's total active seconds of this version, plus the seconds not yet saved when
    /// asked.
    long long GetTotalSeconds(bool withPending) const;
    /// The statistics text; false when there are no statistics.
    bool GetStatsText(std::string& text) const;
    /// Takes and saves a statistics text, only while the clock is stopped; false otherwise or when the
    /// text does not parse.
    bool SetStatsText(const std::string& text);

    /// One sampling step of the thread: a new input since the last step closes a gap, which is counted
    /// and, up to the idle threshold, added to the active time.
    void Sample();

    /// "ProductVersion" of the program's version block, "?, ?, ?, ?" when it cannot be read.
    static std::string ProgramVersion();
    const std::string& Version() const { return version_; }

private:
    class CInputFilter;

    void Run();
    /// Writes the pending whole seconds to the settings file.
    void SavePending();

    INIAccess* ini_;
    std::string version_;
    SSource source_;
    std::unique_ptr<CInputFilter> filter_;
    std::atomic<int> state_{0};
    std::atomic<long long> pendingMs_{0};
    mutable std::mutex mutex_;  // guards stats_, previous_ and wakes the thread
    std::condition_variable wake_;
    CAppClockStats stats_;
    std::uint32_t previous_ = 0;
    std::thread thread_;
};

}  // namespace Orlo::Kordel
