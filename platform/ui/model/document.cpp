/*
 * Holds a document's path, title and modified flag and reports by signal: the title and the flag
 * when they really change, an update hint each time.
 */
#include "platform/ui/model/document.h"

#include <QFileInfo>

namespace Orlo::Ui {

CDocument::CDocument(QObject* parent) : QObject(parent) {}

CDocument::~CDocument() = default;

void CDocument::SetPathName(const QString& path) {
    path_ = path;
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetTitle(const QString& title) {
    if (title == title_) return;
    // Stored before the signal, so a slot reads the new title.
    title_ = title;
    emit titleChanged(title_);
}

void CDocument::SetModifiedFlag(bool modified) {
    if (modified == modified_) return;
    modified_ = modified;
    emit modifiedChanged(modified_);
}

void CDocument::UpdateAllViews(int hint, const QVariant& hintObject) {
    emit updated(hint, hintObject);
}

}  // namespace Orlo::Ui
