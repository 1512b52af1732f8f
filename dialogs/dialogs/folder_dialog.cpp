#include "dialogs/dialogs/folder_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <map>

#include "dialogs/modal_run.h"

namespace Orlo {

namespace {
// The folder last chosen under each client key, for this process.
std::map<QUuid, QString>& LastFolders() {
    static std::map<QUuid, QString> folders;
    return folders;
}
}  // namespace

CFolderDialog::CFolderDialog(const QString& title, const char* initialFolder, int keyIndex, unsigned,
                             QWidget* parent)
    : title_(title),
      initial_(initialFolder ? QString::fromUtf8(initialFolder) : QString()),
      path_(initial_),
      parent_(parent),
      keyIndex_(keyIndex) {}

CFolderDialog::~CFolderDialog() = default;

std::array<QUuid, CFolderDialog::kKeyCount>& CFolderDialog::Guids() {
    static std::array<QUuid, kKeyCount> guids{};
    return guids;
}

int CFolderDialog::DoModal() {
    path_ = initial_;
    QFileDialog dialog(parent_, title_);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Where this key's picker was left, else the caller's folder.
    QString start = initial_;
    if (keyIndex_ >= 0 && keyIndex_ < kKeyCount) {
        const auto last = LastFolders().find(Guids()[std::size_t(keyIndex_)]);
        if (last != LastFolders().end() && QFileInfo(last->second).isDir()) start = last->second;
    }
    if (!start.isEmpty()) dialog.setDirectory(start);
    QObject::connect(&dialog, &QFileDialog::currentChanged, [this](const QString& p) { OnSelChanged(p); });
    if (RunModal(dialog) != kDialogOk) {
        path_ = initial_;
        return kDialogCancel;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) {
        path_ = initial_;
        return kDialogCancel;
    }
    path_ = chosen.first();
    if (keyIndex_ >= 0 && keyIndex_ < kKeyCount) LastFolders()[Guids()[std::size_t(keyIndex_)]] = path_;
    return kDialogOk;
}

void CFolderDialog::OnSelChanged(const QString& path) {
    if (!path.isEmpty()) path_ = path;
}

QString CFolderDialog::ShortName(const QString& text) {
    constexpr int kShown = 35;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

bool CFolderDialog::GetFolder(const QString& title, std::string& result, int keyIndex,
                              const char* initialFolder, QWidget* parent) {
    CFolderDialog dialog(title, initialFolder, keyIndex, 0, parent);
    if (dialog.DoModal() != kDialogOk) return false;
    result = dialog.GetPathName().toStdString();
    return true;
}

bool CFolderDialog::SetGuids(const char*, int count) {
    for (int i = 0; i < count && i < kKeyCount; ++i) {
        Guids()[std::size_t(i)] = QUuid::createUuid();
        if (Guids()[std::size_t(i)].isNull()) return false;
    }
    return count <= kKeyCount;
}

}  // namespace Orlo
