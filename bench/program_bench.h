#pragma once
// What the benchmarks of the project manager's commands share: the program as a surveyor starts it on the
// fixture project, with one folder of generated lines imported as a lineset. Any box a command shows is
// closed at once, so a failed command is reported by its result, not by a wait.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/synthetic/bench_line.h"

namespace Orlo::Bench {

class ProgramOnLines {
public:
    /// Packs the fixture project into home, writes `lines` generated lines of traces x samples into
    /// home/lines (stems BENCH01, BENCH02, ...), opens the project and imports that folder.
    ProgramOnLines(const std::filesystem::path& home, int lines, uint32_t traces, uint32_t samples)
        : answer_([](QDialog& dialog) { dialog.reject(); }), app_(home / "settings.ini") {
        const std::filesystem::path qrb = home / "bench.qrb";
        {
            Orlo::Testing::FixtureProject fixture;
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        const std::filesystem::path generated = home / "lines";
        std::filesystem::create_directories(generated);
        for (int i = 1; i <= lines; ++i) {
            auto options = Orlo::Testing::BenchLineOptions(traces, samples);
            options.seed = static_cast<uint32_t>(i);
            stems.push_back(generated / ("BENCH" + std::to_string(100 + i).substr(1)));
            Orlo::Testing::WriteSyntheticLine(stems.back(), options);
        }
        document =
            app_.InitInstance({QString::fromStdString(qrb.string())}) ? app_.ActiveDocument() : nullptr;
        if (!document) {
            error_ = "the project does not open";
            return;
        }
        const auto imported = document->ProjectPtr().ImportCollection(generated, Orlo::CB_RENAME_NEW, false);
        if (!imported || imported->size() != 1) {
            error_ = "the lines were not imported";
            return;
        }
        collection = imported->front();
    }
    /// Closes the project without saving what the benchmark changed.
    ~ProgramOnLines() {
        collection.reset();
        if (document) {
            document->SetModifiedFlag(false);
            app_.CloseActiveDocument();
        }
    }
    ProgramOnLines(const ProgramOnLines&) = delete;
    ProgramOnLines& operator=(const ProgramOnLines&) = delete;

    ProjectManager::CVADRO_ProjectApp& App() { return app_; }
    /// Why the program is not ready, or nullptr when it is.
    const char* Error() const { return error_; }

    std::vector<std::filesystem::path> stems;  ///< the generated lines, outside the project
    ProjectManager::CVADRO_ProjectDoc* document = nullptr;
    std::shared_ptr<Orlo::DB::CDBCollection> collection;

private:
    Orlo::CScopedModalAnswer answer_;
    ProjectManager::CVADRO_ProjectApp app_;
    const char* error_ = nullptr;
};

}  // namespace Orlo::Bench
