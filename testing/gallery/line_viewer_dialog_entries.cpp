// The line viewer's small dialogs in the gallery: the header window over a synthetic line's header, the
// About box, the recovery question and the text entry, each made by the program's own classes.

#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "apps/line_viewer/dialogs/about_dlg.h"
#include "apps/line_viewer/dialogs/dlg_recover.h"
#include "apps/line_viewer/dialogs/hd_file_list.h"
#include "apps/line_viewer/dialogs/text_edit.h"
#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"
#include "testing/gallery/gallery.h"
#include "testing/synthetic_line.h"

namespace Orlo::Testing {

namespace {

/// A synthetic line's header, written once into a folder that lasts as long as the gallery.
std::string SampleHeader() {
    static QTemporaryDir folder;
    static const std::string header = [] {
        const std::filesystem::path stem = folder.filePath(QStringLiteral("LINE07")).toStdString();
        SyntheticLineOptions options;
        options.traces = 120;
        options.samples = 256;
        WriteSyntheticLine(stem, options);
        return stem.string() + ".HD";
    }();
    return header;
}

}  // namespace

std::vector<GalleryEntry> LineViewerDialogGalleryEntries() {
    return {
        {"line_viewer_line_properties",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<Trevan::CHDFileList>(SampleHeader(), QFont()));
         }},
        {"line_viewer_about",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<Trevan::CAboutDlg>(
                 Trevan::SAboutTexts{{3, 3, 0, 0},
                                     "VQ_Trevan",
                                     "Copyright (C) Halvex Inc. All rights reserved.",
                                     "Ground-penetrating radar line viewer."}));
         }},
        {"line_viewer_recovery",
         [] { return std::unique_ptr<QWidget>(std::make_unique<Trevan::DlgRecover>()); }},
        {"line_viewer_text_entry",
         [] {
             auto dialog = std::make_unique<Trevan::CTextEdit>();
             dialog->SetText(QStringLiteral("Utility crossing, 1.2 m deep\nsee field notes"));
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"line_viewer_time_shift_dialog",
         [] { return std::unique_ptr<QWidget>(std::make_unique<Trevan::CTimeShiftSettingDlg>(0.2101)); }},
    };
}

}  // namespace Orlo::Testing
