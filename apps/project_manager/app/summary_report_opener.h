#pragma once
// The seat of the GPR summary report window: the report pages are built in a library of their own,
// which links this one, so the document reaches the window through an opener that library supplies to
// the application's services.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace Orlo::ProjectManager {

/// Shows the summary report window modally over `parent`: the images named relative to `imagesFolder`
/// (the project's work folder), the project's name without extension and its survey date. Returns why
/// the window could not be shown (empty once it was).
using SummaryReportOpener =
    std::function<QString(const QString& imagesFolder, const QStringList& imageNames,
                          const QString& projectName, const QString& surveyDate, QWidget* parent)>;

}  // namespace Orlo::ProjectManager
