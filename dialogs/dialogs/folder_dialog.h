#pragma once
// The folder picker. Each client key (an index into a table of ids) remembers, for the rest of the
// process, the folder last chosen with it, so a program's pickers for different purposes each open where
// the user left them.

#include <QString>
#include <QUuid>
#include <array>
#include <string>

class QWidget;

namespace Orlo {

/// Chooses one folder; the resulting path starts as the initial folder, so Cancel leaves it there.
class CFolderDialog {
public:
    /// Client keys available; the programs use 0 and 1.
    enum { kKeyCount = 4 };

    CFolderDialog(const QString& title, const char* initialFolder, int keyIndex, unsigned flags = 0,
                  QWidget* parent = nullptr);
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
                          const char* initialFolder = nullptr, QWidget* parent = nullptr);
    /// Gives the first `count` client keys new ids (`name` is not used); false when one cannot be made.
    static bool SetGuids(const char* name, int count);
    /// The client key ids, all null until SetGuids fills them.
    static std::array<QUuid, kKeyCount>& Guids();

private:
    QString title_;
    QString initial_;
    QString path_;
    QWidget* parent_;
    int keyIndex_;
};

}  // namespace Orlo
