#pragma once
// A program's document: the file it stands for, its title, whether it changed since it was saved, and
// the update hints it sends to its views. Views connect to `updated` instead of being listed here.

#include <QObject>
#include <QString>
#include <QVariant>

namespace Orlo::Ui {

class CDocument : public QObject {
    Q_OBJECT
public:
    explicit CDocument(QObject* parent = nullptr);
    ~CDocument() override;

    /// The file the document was opened from or last saved to; empty for a new document.
    const QString& PathName() const { return path_; }
    /// Takes the path and makes its file name the title.
    virtual void SetPathName(const QString& path);
    const QString& Title() const { return title_; }
    virtual void SetTitle(const QString& title);

    bool IsModified() const { return modified_; }
    virtual void SetModifiedFlag(bool modified = true);

    /// Tells every view: `hint` says what changed, `hintObject` carries what it needs (none when empty).
    void UpdateAllViews(int hint, const QVariant& hintObject = {});

signals:
    void updated(int hint, const QVariant& hintObject);
    void titleChanged(const QString& title);
    void modifiedChanged(bool modified);

private:
    QString path_;
    QString title_;
    bool modified_ = false;
};

}  // namespace Orlo::Ui
