#include "platform/ui/themed_icons.h"

#include <QAction>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace Orlo::Ui {

namespace {

/// A session that names no theme of its own (or only the bare base theme, which holds no actions) gets
/// the suite's; the user's theme gets it as the theme to fall back on.
void ChooseIconTheme() {
    // A platform without a desktop theme (offscreen) searches the program's resources only: the system's
    // icon folders (the XDG data folders' "icons") are added once.
    static const bool searched = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(folder)) paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    (void)searched;
    const QString base = QStringLiteral("hicolor");
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == base)
        QIcon::setThemeName(QString::fromLatin1(kSuiteIconTheme));
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == base)
        QIcon::setFallbackThemeName(QString::fromLatin1(kSuiteIconTheme));
}

}  // namespace

const char* ThemeNameOf(int id, std::span<const SThemedCommand> table) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [id](const SThemedCommand& entry) { return entry.id == id; });
    return found == table.end() ? nullptr : found->themeName;
}

QIcon ThemedIcon(const char* themeName, const QIcon& drawn) {
    if (!themeName || !*themeName) return drawn;
    ChooseIconTheme();
    const QString name = QString::fromLatin1(themeName);
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : drawn;
}

void SetToolbarImage(QAction& action, int id, std::span<const SThemedCommand> table, const QIcon& drawn) {
    action.setIcon(ThemedIcon(ThemeNameOf(id, table), drawn));
    // Qt shows the action's text as its tip when it has none; the text may still carry the mnemonic's
    // ampersand or the ellipsis of a menu item, which a tip does not.
    QString tip = action.toolTip();
    if (tip.isEmpty() || tip == action.text()) {
        tip = action.text();
        tip.remove(QLatin1Char('&'));
        if (tip.endsWith(QStringLiteral("..."))) tip.chop(3);
        action.setToolTip(tip.trimmed());
    }
}

}  // namespace Orlo::Ui
