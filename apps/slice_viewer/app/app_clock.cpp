#include "apps/slice_viewer/app/app_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/paint/ini_access.h"

namespace Orlo::Kordel {

namespace {

constexpr const char* kTotalSection = "APPCLK";
constexpr const char* kStatsSection = "APPCLKSTATS";
constexpr const char* kUnknownVersion = "?, ?, ?, ?";

std::uint32_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::optional<int> ParseInt(const std::string& field) {
    const char* begin = field.c_str();
    while (*begin == ' ') ++begin;
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

bool CAppClockStats::Parse(const std::string& text) {
    std::vector<int> values;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const auto value =
            ParseInt(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!value) return false;
        values.push_back(*value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const int count = values[0];
    if (count < 2 || values.size() != 1 + 2 * static_cast<std::size_t>(count)) return false;
    pairs_.clear();
    for (int i = 0; i < count; ++i) pairs_.emplace_back(values[1 + 2 * i], values[2 + 2 * i]);
    return true;
}

std::string CAppClockStats::Text() const {
    std::string text = std::to_string(pairs_.size());
    for (const auto& [a, b] : pairs_) text += ", " + std::to_string(a) + ", " + std::to_string(b);
    return text;
}

bool CAppClockStats::Load(INIAccess* ini, const std::string& version,
                          const std::optional<std::string>& text) {
    version_ = version;
    if (version_.empty()) return false;
    std::string stored = text.value_or(kDefaultText);
    if (!text && ini != nullptr) stored = ini->ReadIni(kStatsSection, Key(), kDefaultText);
    if (!Parse(stored)) Parse(kDefaultText);
    return true;
}

bool CAppClockStats::Save(INIAccess* ini, const std::optional<std::string>& text) {
    if (version_.empty() || ini == nullptr) return false;
    if (text && !Parse(*text)) return false;
    ini->WriteIni(kStatsSection, Key(), Text());
    return true;
}

bool CAppClockStats::CountGap(std::uint32_t ms) {
    const auto seconds = static_cast<long long>(ms / 1000);
    std::pair<int, int>* entry = nullptr;
    for (std::size_t i = 1; i < pairs_.size(); ++i)
        if (pairs_[i].first <= seconds) entry = &pairs_[i];
    if (entry != nullptr) ++entry->second;
    return static_cast<long long>(ms) > static_cast<long long>(IdleSeconds()) * 1000;
}

/// Notes the time of every key, button, wheel or pointer input the application receives: input only
/// reaches the program while one of its windows is in front.
class CAppClock::CInputFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
                last_.store(SteadyMs(), std::memory_order_relaxed);
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
    std::atomic<std::uint32_t> last_{SteadyMs()};
};

CAppClock::CAppClock(INIAccess* ini, std::string version, std::optional<SSource> source)
    : ini_(ini), version_(version.empty() ? kUnknownVersion : std::move(version)) {
    if (source) {
        source_ = std::move(*source);
    } else {
        filter_ = std::make_unique<CInputFilter>();
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->installEventFilter(filter_.get());
        CInputFilter* filter = filter_.get();
        source_ = {SteadyMs, [filter] { return filter->last_.load(std::memory_order_relaxed); }};
    }
    previous_ = source_.lastInput();
    stats_.Load(ini_, version_);
}

CAppClock::~CAppClock() {
    SetRunState(-1);
    SavePending();
    stats_.Save(ini_);
    if (filter_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(filter_.get());
}

std::string CAppClock::ProgramVersion() {
    CFileVersionInfo info;
    std::string version;
    if (info.Open() < 0 || !info.GetString("ProductVersion", version) || version.empty())
        return kUnknownVersion;
    return version;
}

int CAppClock::SetRunState(int request) {
    if (request == 0) return state_.load();
    if (request == 1) {
        if (!thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                previous_ = source_.lastInput();
            }
            state_.store(1);
            thread_ = std::thread([this] { Run(); });
        }
        return state_.load();
    }
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            state_.store(-1);
        }
        wake_.notify_all();
        thread_.join();
        {
            // The gap since the last input counts in the histogram, not as active time.
            std::lock_guard lock(mutex_);
            stats_.CountGap(source_.now() - previous_);
        }
        SavePending();
        stats_.Save(ini_);
        state_.store(0);
    }
    return state_.load();
}

void CAppClock::Run() {
    std::unique_lock lock(mutex_);
    while (state_.load() == 1) {
        lock.unlock();
        Sample();
        lock.lock();
        const int interval = stats_.IntervalMs() > 0 ? stats_.IntervalMs() : 500;
        wake_.wait_for(lock, std::chrono::milliseconds(interval), [this] { return state_.load() != 1; });
    }
}

void CAppClock::Sample() {
    const std::uint32_t current = source_.lastInput();
    std::lock_guard lock(mutex_);
    if (current == previous_) return;
    const std::uint32_t gap = current - previous_;
    if (!stats_.CountGap(gap)) pendingMs_.fetch_add(gap);
    previous_ = current;
}

void CAppClock::SavePending() {
    const long long seconds = pendingMs_.load() / 1000;
    if (ini_ == nullptr || seconds <= 0) return;
    std::lock_guard lock(mutex_);
    const int total = ini_->ReadIni(kTotalSection, stats_.Key(), 0);
    ini_->WriteIni(kTotalSection, stats_.Key(), static_cast<int>(total + seconds));
    pendingMs_.fetch_sub(seconds * 1000);
}

long long CAppClock::GetTotalSeconds(bool withPending) const {
    long long total = 0;
    if (ini_ != nullptr) {
        std::lock_guard lock(mutex_);
        total = ini_->ReadIni(kTotalSection, stats_.Key(), 0);
    }
    if (withPending) total += pendingMs_.load() / 1000;
    return total;
}

bool CAppClock::GetStatsText(std::string& text) const {
    std::lock_guard lock(mutex_);
    if (stats_.Pairs().empty()) return false;
    text = stats_.Text();
    return true;
}

bool CAppClock::SetStatsText(const std::string& text) {
    if (state_.load() != 0) return false;
    std::lock_guard lock(mutex_);
    CAppClockStats check = stats_;
    if (!check.Parse(text)) return false;
    stats_ = check;
    stats_.Save(ini_);
    return true;
}

}  // namespace Orlo::Kordel
