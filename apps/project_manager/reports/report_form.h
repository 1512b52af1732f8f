#pragma once
// The report pages' description forms: their entries are kept for the rest of the program run, read from
// the page as it closes and written into the next page of the same kind.

#include <QString>
#include <QStringList>
#include <functional>

namespace Orlo::ProjectManager {

class CReportView;

/// The values of a report form that outlive one preview for the rest of the program run.
struct SRememberedForm {
    QStringList values;  // the text areas, in the order the page's list of areas gives
    QString labelGprSys, labelSysConfig;
    int gprSys = 0, sysConfig = 0;
};

/// Reads the text areas `areas` (ids), the GPR system and configuration selects and their print labels
/// from the page into `form` (an element the page lacks reads as empty), then runs `then`.
void SaveReportForm(CReportView& view, const QStringList& areas, SRememberedForm& form,
                    std::function<void()> then);
/// Writes the non-empty kept entries of `form` into the page and lets its text areas grow to them.
void RestoreReportForm(CReportView& view, const QStringList& areas, const SRememberedForm& form);

}  // namespace Orlo::ProjectManager
