#pragma once
// The one exception type that the libraries and programs of the suite throw at each other, and the
// condition that status-returning operations fill in instead of throwing.

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace Orlo {

/// An error with a message, a numeric code (0 = none), a severity that travels unread, and a pointer to a
/// static text naming where it was raised. Thrown by value, caught by reference, in any library.
class CError : public std::runtime_error {
public:
    CError(int code, const char* message, int severity, const char* source)
        : std::runtime_error(message ? message : ""), code_(code), severity_(severity), source_(source) {}
    CError(int code, const std::string& message, int severity, const char* source)
        : std::runtime_error(message), code_(code), severity_(severity), source_(source) {}
    CError(const CError&) = default;
    CError& operator=(const CError&) = default;
    ~CError() override = default;

    int Code() const { return code_; }
    int Severity() const { return severity_; }
    /// The raiser's static text; the pointer is kept, never copied or freed.
    const char* Source() const { return source_; }

protected:
    int code_;
    int severity_;
    const char* source_;
};

/// A `CError` with a second message, handed by pointer as an optional out-parameter. The operation sets
/// the code and the message string; `what()` keeps the text the condition was built with.
class CCondition : public CError {
public:
    CCondition() : CError(0, "No Error", 0, "") {}
    explicit CCondition(const CError& error) : CError(error) {}
    CCondition(const CCondition&) = default;
    CCondition& operator=(const CCondition&) = default;
    ~CCondition() override = default;

    void Message(const std::string& text) { message_ = text; }
    std::string Message() const { return message_; }
    CCondition& SetCode(int code) {
        code_ = code;
        return *this;
    }

private:
    std::string message_;
};

/// Called inside a catch block: rethrows the exception being handled as a `CError` with the given code,
/// severity and source and the foreign error's text. With `errnoCode`, a `std::system_error` (a
/// `std::filesystem::filesystem_error` among them) takes `code` minus its error number, the suite's
/// -1600 - errno. `CError` passes unchanged and `std::bad_alloc` passes for the callers that catch it.
/// `prefix` goes before the foreign text (what was being done).
[[noreturn]] inline void RethrowAsCError(int code, int severity, const char* source, bool errnoCode,
                                         const char* prefix = "") {
    try {
        throw;
    } catch (const CError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::system_error& e) {
        throw CError(errnoCode ? code - e.code().value() : code, std::string(prefix) + e.what(), severity,
                     source);
    } catch (const std::exception& e) {
        throw CError(code, std::string(prefix) + e.what(), severity, source);
    }
}

/// Runs `body` and returns what it returns; an exception of a library underneath (a std or Boost error,
/// a file-system error) leaves as a `CError` with the given code, severity and source (RethrowAsCError).
template <typename Body>
decltype(auto) AsCError(int code, int severity, const char* source, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        RethrowAsCError(code, severity, source, false);
    }
}

/// As AsCError, for bodies whose foreign failures are mostly the file system's: a `std::system_error`
/// leaves with `code` minus its error number.
template <typename Body>
decltype(auto) AsCErrorWithErrno(int code, int severity, const char* source, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        RethrowAsCError(code, severity, source, true);
    }
}

}  // namespace Orlo
