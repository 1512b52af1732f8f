/*
 * Parses the date and time texts of grid files into a value in whole seconds and formats such
 * values again. Parse starts from an invalid result and sets the flag only after the shape and
 * ranges have passed, so callers test valid before using the value. Format turns an invalid value
 * into empty text.
 */
#include "gridfile/jql_date_time.h"

#include <cstdio>

namespace Orlo {

SJqlDateTime SJqlDateTime::Parse(const std::string& text) {
    using namespace std::chrono;
    SJqlDateTime out;
    out.valid = false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, end = -1;
    char sep1 = 0, sep2 = 0;
    const char* t = text.c_str();
    // The count excludes %n, so end starts at -1 to show whether scanning got that far. The blank
    // before %n also skips the space after the date: for "2013-01-05 12:30", end is 11 and rest
    // begins at "12:30".
    if (std::sscanf(t, " %4d%c%2d%c%2d %n", &y, &sep1, &mo, &sep2, &d, &end) < 5 || end < 0) return out;
    if (sep1 != sep2 || (sep1 != '-' && sep1 != '/')) return out;
    const char* rest = t + end;
    if (*rest) {
        int tend = -1;
        // Success needs no further work here. The check for the terminator rejects trailing text,
        // and tend is reset before the shorter form is tried.
        if (std::sscanf(rest, "%2d:%2d:%2d %n", &h, &mi, &s, &tend) == 3 && tend >= 0 && rest[tend] == '\0') {
        } else if (tend = -1,
                   std::sscanf(rest, "%2d:%2d %n", &h, &mi, &tend) == 2 && tend >= 0 && rest[tend] == '\0') {
            s = 0;
        } else {
            return out;
        }
    }
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // The calendar check rejects days such as 2013-02-30, and a leap second written as 60 is
    // invalid too.
    if (!ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return out;
    out.value = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
    out.valid = true;
    return out;
}

std::string SJqlDateTime::Format(const char* format) const {
    using namespace std::chrono;
    if (!valid || !format) return {};
    // Rounding down, not towards zero, keeps the time of day positive before 1970. 1899-12-30
    // 18:00 is split into day -25569 and 18:00.
    const sys_days days = floor<std::chrono::days>(value);
    const year_month_day ymd{days};
    const hh_mm_ss<seconds> tod{value - days};
    std::string out;
    char buf[16];
    for (const char* p = format; *p; ++p) {
        // A percent sign at the very end has no letter after it and is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
            case 'Y':
                std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(ymd.year()));
                break;
            case 'm':
                std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(ymd.month()));
                break;
            case 'd':
                std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(ymd.day()));
                break;
            case 'H':
                std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(tod.hours().count()));
                break;
            case 'M':
                std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(tod.minutes().count()));
                break;
            case 'S':
                std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(tod.seconds().count()));
                break;
            default:
                // An unknown letter is kept together with its percent sign, so "%q" stays "%q".
                std::snprintf(buf, sizeof buf, "%%%c", *p);
                break;
        }
        out += buf;
    }
    return out;
}

}  // namespace Orlo
