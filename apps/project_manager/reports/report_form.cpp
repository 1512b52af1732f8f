/*
 * Moves form entries between a report page and an SRememberedForm by running scripts through
 * CReportView. Reading is asynchronous and hands over to the caller's continuation; writing skips
 * empty texts and zero indexes, so the page's own defaults stay in place. Both directions pair
 * text areas with ids by position.
 */
#include "apps/project_manager/reports/report_form.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include "apps/project_manager/reports/report_host.h"

namespace Orlo::ProjectManager {

void SaveReportForm(CReportView& view, const QStringList& areas, SRememberedForm& form,
                    std::function<void()> then) {
    // A missing element yields null, not a gap, so later values keep their index.
    const QString script =
        QStringLiteral(
            "(function(ids){function v(id){var e=document.getElementById(id);return e?e.value:null;}"
            "function t(id){var e=document.getElementById(id);return e?e.textContent:null;}"
            "function s(id){var e=document.getElementById(id);return e?e.selectedIndex:null;}"
            "return {values:ids.map(v),labelGPRSys:t('labelGPRSys'),labelSysConfig:t('labelSysConfig'),"
            "GPRSys:s('GPRSys'),SysConfig:s('SysConfig')};})(%1);")
            .arg(QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(areas)).toJson(QJsonDocument::Compact)));
    // The form is captured by reference and must still exist when the page answers. If the result
    // is not a map, the old entries stay, but the continuation runs all the same, so a window
    // waiting to close is not held up.
    view.ExecPageScript(script, [&form, then = std::move(then)](const QVariant& result) {
        const QVariantMap fields = result.toMap();
        if (!fields.isEmpty()) {
            form.values = fields.value(QStringLiteral("values")).toStringList();
            form.labelGprSys = fields.value(QStringLiteral("labelGPRSys")).toString();
            form.labelSysConfig = fields.value(QStringLiteral("labelSysConfig")).toString();
            form.gprSys = fields.value(QStringLiteral("GPRSys")).toInt();
            form.sysConfig = fields.value(QStringLiteral("SysConfig")).toInt();
        }
        then();
    });
}

void RestoreReportForm(CReportView& view, const QStringList& areas, const SRememberedForm& form) {
    // Both lengths are checked because the kept list may be shorter or longer than the id list.
    for (qsizetype i = 0; i < form.values.size() && i < areas.size(); ++i)
        if (!form.values[i].isEmpty())
            view.SetElementProperty(areas[i], form.values[i], EElementProperty::Value);
    if (form.gprSys != 0)
        view.SetElementProperty(QStringLiteral("GPRSys"), QString::number(form.gprSys),
                                EElementProperty::SelectedIndex);
    if (!form.labelGprSys.isEmpty())
        view.SetElementProperty(QStringLiteral("labelGPRSys"), form.labelGprSys, EElementProperty::InnerText);
    if (form.sysConfig != 0)
        view.SetElementProperty(QStringLiteral("SysConfig"), QString::number(form.sysConfig),
                                EElementProperty::SelectedIndex);
    if (!form.labelSysConfig.isEmpty())
        view.SetElementProperty(QStringLiteral("labelSysConfig"), form.labelSysConfig,
                                EElementProperty::InnerText);
    // Setting a value from script fires no key event, so the page's keyup handlers are triggered
    // by hand.
    view.ExecPageScript(QStringLiteral("$('.divGeneral').find('textarea').keyup();"));
}

}  // namespace Orlo::ProjectManager
