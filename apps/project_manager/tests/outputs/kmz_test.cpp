// "Google Earth (KMZ)...": the archive the command writes (doc.kml at its root, the program folder's
// images beside it, nothing else), what KML readers make of it, and what happens when a step fails or
// no program opens ".kmz" files.

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

/// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The fixture project with its GPS system, tied to UTM zone 17T at LINE02's first fix; `xdg-mime` and
/// `xdg-open` replaced by scripts that record what they were asked to open.
class KmzTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(nullptr, Orlo::Testing::FixtureProjectOptions{.gpsSystem = true}));
        work_ = project().WorkDir();
        ASSERT_TRUE(UiTesting::TieProjectToFirstFix(
            project(), *project().Collection(frame_->lineSet)->Line(frame_->setLines.at(1))));

        const fs::path bin = frame_->home / "bin";
        fs::create_directories(bin);
        opened_ = frame_->home / "opened.txt";
        Associate(true);
        WriteFileBytes(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened_.string() + "'\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        path_.emplace("PATH", bin.string() + ":" + std::getenv("PATH"));
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    /// Whether a program is associated with ".kmz" files.
    void Associate(bool associated) {
        const fs::path script = frame_->home / "bin" / "xdg-mime";
        WriteFileBytes(script, associated ? "#!/bin/sh\nif [ \"$2\" = filetype ]; then echo "
                                            "application/vnd.google-earth.kmz; else echo viewer.desktop; fi\n"
                                          : "#!/bin/sh\nexit 0\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    /// Runs the command: the style dialog cancelled, the file dialog answered with `file`, then the
    /// answers given. The texts of the boxes shown.
    std::vector<std::string> Export(const fs::path& file, std::deque<Testing::SAnswer> more = {}) {
        more.push_front(SaveTo(file));
        ModalScript script(std::move(more));
        int styles = 0;
        {
            const ModalAnswer boxes = CScopedModalAnswer::Current();
            const CScopedModalAnswer answer([&](QDialog& dialog) {
                if (dynamic_cast<CKmzStyleDlg*>(&dialog)) {
                    ++styles;
                    return dialog.reject();
                }
                boxes(dialog);
            });
            EXPECT_TRUE(doc().OnCommand(kKmzExport));
        }
        EXPECT_EQ(styles, 1);
        EXPECT_TRUE(script.Finished());
        return std::vector<std::string>(script.asked.begin() + 1, script.asked.end());
    }
    /// What the recording xdg-open was given, once `count` lines arrived (it runs apart from this
    /// process); with a count of 0, what it wrote after a short wait.
    std::vector<std::string> Opened(size_t count) {
        std::vector<std::string> lines;
        for (int i = 0; i < (count ? 500 : 10) && (count == 0 || lines.size() < count); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lines = fs::exists(opened_) ? Lines(ReadFileBytes(opened_)) : std::vector<std::string>();
        }
        return lines;
    }

    fs::path work_;
    fs::path opened_;
    std::optional<Orlo::Testing::ScopedEnv> path_;
};

// Acceptance: the archive holds doc.kml at its root and the images below kml/images, no entry of the
// work folder's temp/kml (planted there by an earlier export); xmllint and ogrinfo read doc.kml, every
// icon it names is in the archive, and the file goes to the program that opens ".kmz" files.
TEST_F(KmzTest, TheArchiveHoldsTheKmlAndItsImagesAndIsOpened) {
    const fs::path planted = work_ / "temp" / "kml";
    fs::create_directories(planted / "kml" / "images");
    WriteFileBytes(planted / "doc.kml", "left over");
    WriteFileBytes(planted / "kml" / "images" / "flag.png", "left over");

    EXPECT_TRUE(Export(frame_->home / "survey").empty());
    const fs::path kmz = frame_->home / "survey.kmz";
    ASSERT_TRUE(fs::exists(kmz));

    const std::vector<std::string> entries = Lines(RunCommand("unzip -Z1 '" + kmz.string() + "'"));
    const std::set<std::string> names(entries.begin(), entries.end());
    EXPECT_EQ(names.count("doc.kml"), 1u);
    for (const std::string& name : entries) {
        // (Folders are stored as "./kml/", as every archive of the suite stores them.)
        EXPECT_TRUE(name == "doc.kml" || name.rfind("kml/", 0) == 0 || name.rfind("./kml/", 0) == 0) << name;
        EXPECT_EQ(name.find("temp"), std::string::npos) << name;
    }
    for (const char* image : {"flag.png", "tag.png", "ORLO_logo.png", "marker_uptriangle.png"})
        EXPECT_EQ(names.count(std::string("kml/images/") + image), 1u) << image;
    EXPECT_NE(RunCommand("unzip -l '" + kmz.string() + "'").find(" doc.kml\n"), std::string::npos);

    const fs::path kml = frame_->home / "doc.kml";
    RunCommand("unzip -p '" + kmz.string() + "' doc.kml > '" + kml.string() + "'");
    EXPECT_EQ(RunCommand("xmllint --noout '" + kml.string() + "' 2>&1"), "");
    // The root declares the KML namespace, which readers that check it require.
    EXPECT_EQ(RunCommand("xmllint --xpath 'namespace-uri(/*)' '" + kml.string() + "' 2>&1"),
              "http://www.opengis.net/kml/2.2\n");
    const std::string listing = RunCommand("ogrinfo -ro -al '" + kml.string() + "' 2>&1");
    EXPECT_EQ(listing.find("FAILED"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Layer name: Grid1/lines"), std::string::npos) << listing;
    const std::string text = ReadFileBytes(kml);
    for (size_t at = text.find("<href>"); at != std::string::npos; at = text.find("<href>", at + 1)) {
        const std::string href = text.substr(at + 6, text.find("</href>", at) - at - 6);
        EXPECT_EQ(names.count(href), 1u) << href;
    }

    EXPECT_EQ(Opened(1), std::vector<std::string>{kmz.string()});
    EXPECT_EQ(ReadFileBytes(planted / "doc.kml"), "left over");
}

// A step that fails is told and opens nothing: no images in the program folder (no archive written), an
// archive that may not be replaced (the old one kept). Without a program for ".kmz" files the archive is
// written and the user told where to find one; a project that exports nothing gets its archive,
// unopened, with the project's own note of why it placed nothing.
TEST_F(KmzTest, FailuresAreToldAndNothingIsOpened) {
    const std::string programFolder = frame_->app->AppDir();
    const fs::path readOnly = frame_->home / "b.kmz";
    WriteFileBytes(readOnly, "an earlier export");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct SCase {
        const char* what;
        fs::path file;
        std::function<void()> prepare;
        std::deque<Testing::SAnswer> answers;
        const char* told;  ///< the start of the last box shown
        bool written;
    };
    const SCase cases[] = {
        {"no images",
         frame_->home / "a.kmz",
         [&] { frame_->app->AppDir((frame_->home / "bin").string()); },
         {Press(QMessageBox::Ok)},
         "The KMZ file was not written.\nThe images of the KMZ file were not found in ",
         false},
        {"an archive that may not be replaced",
         readOnly,
         [] {},
         {Press(QMessageBox::Yes), Press(QMessageBox::Ok)},
         "The KMZ file was not written.\nCannot write ",
         false},
        {"no program for kmz",
         frame_->home / "c.kmz",
         [&] { Associate(false); },
         {Press(QMessageBox::Ok)},
         "Kmz file created, but you do not appear to have an application that supports .kmz files.\nYou "
         "can install Google Earth from https://",
         true},
        // (The project says why it placed nothing.)
        {"nothing exported",
         frame_->home / "d.kmz",
         [&] { project().ResetUTMZone(); },
         {Press(QMessageBox::Ok)},
         "The project has no UTM zone or GPS coordinate system",
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const std::vector<std::string> told = Export(c.file, c.answers);
        frame_->app->AppDir(programFolder);
        Associate(true);
        ASSERT_EQ(told.size(), c.answers.size());
        EXPECT_EQ(told.back().rfind(c.told, 0), 0u) << told.back();
        if (c.written) {
            EXPECT_EQ(RunCommand("unzip -Z1 '" + c.file.string() + "' doc.kml"), "doc.kml\n");
        }
    }
    EXPECT_FALSE(fs::exists(frame_->home / "a.kmz"));
    EXPECT_EQ(ReadFileBytes(readOnly), "an earlier export");
    EXPECT_TRUE(Opened(0).empty());
    // Nothing was left beside the archives.
    std::set<std::string> archives;
    for (const auto& entry : fs::directory_iterator(frame_->home.path()))
        if (entry.path().filename().string().find(".kmz") != std::string::npos)
            archives.insert(entry.path().filename().string());
    EXPECT_EQ(archives, (std::set<std::string>{"b.kmz", "c.kmz", "d.kmz"}));
}

}  // namespace
}  // namespace Orlo::ProjectManager
