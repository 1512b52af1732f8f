#pragma once
// The folder picker. Each client key (an index into a table of ids) remembers the folder last chosen
// with it, so a program's pickers for different purposes each open where the user left them. What is
// remembered lives in an object the program owns and hands to its pickers, not in the process.

#include <QString>
#include <QUuid>
#include <array>
#include <map>
#include <string>

class QWidget;

namespace Orlo {

/// The client key ids of a program's folder pickers and the folder last chosen under each. The program
/// keeps one as long as it runs and hands it to every picker; a test makes its own.
class CRememberedFolders {
public:
    /// Client keys available; the programs use 0 and 1.
    static constexpr int kKeyCount = 4;

    /// Gives the first `count` client keys new ids (`name` is not used); false when one cannot be made
    /// or there are not that many keys. Until then every key has the null id, so all share one folder.
    bool SetGuids(const char* name, int count);
    /// The client key ids, all null until SetGuids fills them.
    const std::array<QUuid, kKeyCount>& Guids() const { return guids_; }

    /// The folder last chosen under the key at `keyIndex`; empty when none was, or for no key.
    QString Last(int keyIndex) const;
    /// `folder` was chosen under the key at `keyIndex` (nothing for an index that is no key).
    void Remember(int keyIndex, const QString& folder);

private:
    std::array<QUuid, kKeyCount> guids_{};
    std::map<QUuid, QString> folders_;
};

/// Chooses one folder; the resulting path starts as the initial folder, so Cancel leaves it there.
class CFolderDialog {
public:
    /// Client keys available; the programs use 0 and 1.
    enum { kKeyCount = CRememberedFolders::kKeyCount };

    /// The picker starts where `remembered` says its key was left (while that folder exists), else in
    /// the initial folder, and a chosen folder is noted there. Without `remembered` nothing is kept.
    CFolderDialog(const QString& title, const char* initialFolder, int keyIndex, unsigned flags = 0,
                  QWidget* parent = nullptr, CRememberedFolders* remembered = nullptr);
    CFolderDialog(const CFolderDialog&) = default;
    CFolderDialog& operator=(const CFolderDialog&) = default;
    virtual ~CFolderDialog();

    /// 1 when a folder was chosen (it becomes the resulting path), 2 otherwise.
    virtual int DoModal();
    /// The resulting path.
    const QString& GetPathName() const { return path_; }

    /// The selection moved to `path`: it becomes the resulting path.
    virtual void OnSelChanged(const QString& path);

    /// The text itself when it has at most 35 characters, else its first 35 followed by "...".
    static QString ShortName(const QString& text);

    /// Runs a picker: true with the chosen folder in `result`, false (result untouched) otherwise.
    static bool GetFolder(const QString& title, std::string& result, int keyIndex = 0,
                          const char* initialFolder = nullptr, QWidget* parent = nullptr,
                          CRememberedFolders* remembered = nullptr);

private:
    QString title_;
    QString initial_;
    QString path_;
    QWidget* parent_;
    int keyIndex_;
    CRememberedFolders* remembered_;
};

}  // namespace Orlo
