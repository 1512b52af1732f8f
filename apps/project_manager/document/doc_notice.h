#pragma once
// What the document's windowless work leaves for the user: the controller that ran the work shows the
// notices, in order, once it returns. The document itself shows no box.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

struct SNotice {
    /// The box: plain, with an icon, or an error shown with its code.
    enum class EKind { kPlain, kInformation, kWarning, kCritical, kError };

    static SNotice Plain(QString text) { return {EKind::kPlain, std::move(text), std::nullopt}; }
    static SNotice Information(QString text) { return {EKind::kInformation, std::move(text), std::nullopt}; }
    static SNotice Warning(QString text) { return {EKind::kWarning, std::move(text), std::nullopt}; }
    static SNotice Critical(QString text) { return {EKind::kCritical, std::move(text), std::nullopt}; }
    static SNotice Error(const CError& error) { return {EKind::kError, QString(), error}; }

    EKind kind = EKind::kPlain;
    QString text;
    /// kError: the error as it was thrown.
    std::optional<CError> error;
};

using Notices = std::vector<SNotice>;

}  // namespace Orlo::ProjectManager
