// The slice viewer's document without any window, application object or Qt application: a host that
// records what the document asks and a settings file in memory stand in for the program, and a generated
// grid is opened, changed, saved (the grid file's save failing once) and closed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariant>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/document/document_host.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/document/settings_file.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "gridfile/jql_xml_file.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

/// The program's settings file as a table in memory, each read writing its value back as the file does.
class CMemorySettings final : public ISettingsFile {
public:
    std::string ReadIni(const std::string& section, const std::string& key,
                        const std::string& fallback) override {
        return Read(section, key, fallback);
    }
    int ReadIni(const std::string& section, const std::string& key, int fallback) override {
        return std::stoi(Read(section, key, std::to_string(fallback)));
    }
    double ReadIni(const std::string& section, const std::string& key, double fallback) override {
        return std::stod(Read(section, key, std::to_string(fallback)));
    }
    using ISettingsFile::ReadIni;
    bool ReadLogical(const std::string& section, const std::string& key, int fallback) override {
        return Read(section, key, fallback ? "Y" : "N") == "Y";
    }
    void WriteLogical(const std::string& section, const std::string& key, bool value) override {
        values[section + "/" + key] = value ? "Y" : "N";
    }

    std::map<std::string, std::string> values;
    int batches = 0;
    int depth = 0;

protected:
    void BeginBatch() override {
        if (depth++ == 0) ++batches;
    }
    void EndBatch() override { --depth; }

private:
    std::string Read(const std::string& section, const std::string& key, const std::string& fallback) {
        return values.emplace(section + "/" + key, fallback).first->second;
    }
};

/// A host that records every box and busy level and saves the grid file with the results it is given.
class CRecordingHost final : public IDocumentHost {
public:
    struct SAsked {
        std::string text;
        Ui::EBoxIcon icon;
        int buttons;
    };

    Ui::EBoxButton ShowBox(const Ui::SBox& box) override {
        boxes.push_back({box.text, box.icon, box.buttons});
        if (answers.empty()) return IDocumentHost::ShowBox(box);
        const Ui::EBoxButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int SaveGridFile(CJQLXmlFile& file) override {
        ++saves;
        if (!saveResults.empty()) {
            const int result = saveResults.front();
            saveResults.pop_front();
            if (result != 0) return result;
        }
        return IDocumentHost::SaveGridFile(file);
    }
    void BeginBusy() override { ++busy; }
    void EndBusy(int levels) override { busy = levels < 0 ? 0 : busy - levels; }
    void Log(const std::string& text) override { logged.push_back(text); }

    std::vector<SAsked> boxes;
    std::deque<Ui::EBoxButton> answers;
    /// The grid-file library's answers to the saves, in turn (0, and once they run out: the real save).
    std::deque<int> saveResults;
    int saves = 0;
    int busy = 0;
    std::vector<std::string> logged;
};

TEST(WindowlessDocument, OpensChangesSavesThroughAFailureAndClosesWithoutAnApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    Orlo::Testing::ScratchDir dir("kordel-windowless");
    const std::string path = Testing::WriteGrid(dir.path(), Testing::CrossedGrid()).string();
    CRecordingHost host;
    CMemorySettings settings;
    std::vector<std::pair<int, int>> hints;
    uint32_t changed = 0;
    {
        CDRNDoc doc(1, &host, &settings, SCreatedBy{"VQ_Kordel", "1.0", "PN", {}, {}});
        QObject::connect(&doc, &Ui::CDocument::updated, [&hints](int hint, const QVariant& value) {
            hints.emplace_back(hint, value.toInt());
        });

        ASSERT_TRUE(doc.OnOpenDocument(path)) << (host.boxes.empty() ? "" : host.boxes.back().text);
        EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text;
        EXPECT_EQ(host.busy, 0) << "every busy level begun was ended";
        EXPECT_EQ(doc.PathName().toStdString(), path);
        EXPECT_EQ(doc.Title().toStdString(), "g.jql");
        EXPECT_FALSE(doc.IsModified());
        ASSERT_NE(doc.GetProcessedLineMng(), nullptr);
        EXPECT_FALSE(doc.GetProcessedLineMng()->Slices().empty());
        // The opening read its defaults from the settings file, in one batch.
        EXPECT_EQ(settings.values.count("Processing/LowResolution"), 1u);
        EXPECT_EQ(settings.batches, 1);

        // A setting changes: the views are told through the document base's signal.
        hints.clear();
        SViewSettings view = doc.GetViewSettings();
        view.cursorColour ^= 0x00FF00;
        changed = view.cursorColour;
        doc.SaveViewSettings(view);
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0], std::make_pair(int(kHintViewSettings), 0));
        const int last = int(doc.GetProcessedLineMng()->Slices().size()) - 1;
        doc.SetCurrentSlice(last);
        EXPECT_EQ(hints.back(), std::make_pair(int(kHintSliceSelected), last));

        // The close saves: the grid file's library refuses the first save as read-only; the host is told
        // so and asked whether to retry, and the retry saves.
        host.saveResults = {202};
        host.answers = {Ui::kBoxYes};
        doc.OnCloseDocument();
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_NE(host.boxes[0].text.find("read-only"), std::string::npos) << host.boxes[0].text;
        EXPECT_EQ(host.boxes[0].buttons, Ui::kBoxYes | Ui::kBoxNo);
        EXPECT_GE(host.saves, 3) << "both settings saves were tried again after the failure";
    }
    // The retry reached the grid file: a document opened on it reads the changed colour back.
    CRecordingHost again;
    CMemorySettings fresh;
    CDRNDoc reopened(1, &again, &fresh);
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.GetViewSettings().cursorColour, changed);
    EXPECT_TRUE(again.boxes.empty());
}

TEST(WindowlessDocument, AFailedSaveAnsweredNoLeavesTheGridFileAsItWas) {
    Orlo::Testing::ScratchDir dir("kordel-windowless");
    const std::string path = Testing::WriteGrid(dir.path(), Testing::CrossedGrid()).string();
    const std::string before = Orlo::Testing::ReadFileBytes(path);
    CRecordingHost host;
    CMemorySettings settings;
    CDRNDoc doc(1, &host, &settings);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    SViewSettings view = doc.GetViewSettings();
    view.scaleColour ^= 0xFF;
    doc.SaveViewSettings(view);
    host.saveResults = {5, 5};
    host.answers = {Ui::kBoxNo};
    doc.OnCloseDocument();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.find("read-only"), std::string::npos) << "not a read-only failure";
    EXPECT_NE(host.boxes[0].text.find("Saving changes failed"), std::string::npos) << host.boxes[0].text;
    EXPECT_EQ(host.boxes[0].icon, Ui::EBoxIcon::kQuestion);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(path), before);
}

}  // namespace
}  // namespace Orlo::Kordel
