/*
 * Runs a directory picker and keeps, per client key, the folder last accepted. DoModal looks up
 * the key's folder to choose where to start, follows the selection while the picker is open and
 * stores the folder only after OK. GetFolder wraps one such run for callers that want just a path.
 */
#include "dialogs/dialogs/folder_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "dialogs/modal_run.h"

namespace Orlo {

// Only the first kKeyCount keys can be filled: a count of 6 renews all 4 and returns false. A
// repeated call gives new ids, so folders stored under the old ones are no longer found.
bool CRememberedFolders::SetGuids(const char*, int count) {
    for (int i = 0; i < count && i < kKeyCount; ++i) {
        guids_[std::size_t(i)] = QUuid::createUuid();
        if (guids_[std::size_t(i)].isNull()) return false;
    }
    return count <= kKeyCount;
}

QString CRememberedFolders::Last(int keyIndex) const {
    if (keyIndex < 0 || keyIndex >= kKeyCount) return {};
    const auto last = folders_.find(guids_[std::size_t(keyIndex)]);
    return last == folders_.end() ? QString() : last->second;
}

void CRememberedFolders::Remember(int keyIndex, const QString& folder) {
    if (keyIndex >= 0 && keyIndex < kKeyCount) folders_[guids_[std::size_t(keyIndex)]] = folder;
}

CFolderDialog::CFolderDialog(const QString& title, const char* initialFolder, int keyIndex, unsigned,
                             QWidget* parent, CRememberedFolders* remembered)
    : title_(title),
      initial_(initialFolder ? QString::fromUtf8(initialFolder) : QString()),
      path_(initial_),
      parent_(parent),
      keyIndex_(keyIndex),
      remembered_(remembered) {}

CFolderDialog::~CFolderDialog() = default;

int CFolderDialog::DoModal() {
    // Drops the result of an earlier run, so the same object can be run again.
    path_ = initial_;
    QFileDialog dialog(parent_, title_);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Where this key's picker was left, else the caller's folder.
    QString start = initial_;
    if (remembered_) {
        const QString last = remembered_->Last(keyIndex_);
        // A folder that has since been removed is passed over in favour of the initial one.
        if (!last.isEmpty() && QFileInfo(last).isDir()) start = last;
    }
    if (!start.isEmpty()) dialog.setDirectory(start);
    QObject::connect(&dialog, &QFileDialog::currentChanged, [this](const QString& p) { OnSelChanged(p); });
    if (RunModal(dialog) != kDialogOk) {
        // OnSelChanged may have moved the path while the user browsed, so Cancel has to put it
        // back.
        path_ = initial_;
        return kDialogCancel;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) {
        path_ = initial_;
        return kDialogCancel;
    }
    path_ = chosen.first();
    if (remembered_) remembered_->Remember(keyIndex_, path_);
    return kDialogOk;
}

void CFolderDialog::OnSelChanged(const QString& path) {
    if (!path.isEmpty()) path_ = path;
}

QString CFolderDialog::ShortName(const QString& text) {
    constexpr int kShown = 35;
    // A text of 40 characters becomes 38: 35 and the three dots. The length counts UTF-16 units.
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

bool CFolderDialog::GetFolder(const QString& title, std::string& result, int keyIndex,
                              const char* initialFolder, QWidget* parent, CRememberedFolders* remembered) {
    CFolderDialog dialog(title, initialFolder, keyIndex, 0, parent, remembered);
    if (dialog.DoModal() != kDialogOk) return false;
    // The path is returned as UTF-8.
    result = dialog.GetPathName().toStdString();
    return true;
}

}  // namespace Orlo
