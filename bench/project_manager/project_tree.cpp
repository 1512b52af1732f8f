// Filling the project explorer for one collection: a lineset of 1,000 and of 2,000 lines (copies of the
// fixture project's first line) put into the tree by the explorer's refresh of that collection, each
// line's label, image and tip computed from the project's records. The peer, in the same run on the
// same project: one prepared sqlite3 SELECT of the same lines (name, status and user-attachment count)
// filling a plain QTreeWidget with the same labels, images and natural order. Goal: ours / peer within
// 2 at both sizes, and the fill linear (2,000 / 1,000 lines near 2; goal 2.5). Counter: the lines the
// refresh read beyond the collection's own (other collections untouched: 0). Ours is the refresh that
// puts the collection's row back and the opening of that row, which reads its lines into the model.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/panes/project_tree_model.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "utils/core/chelper.h"

namespace fs = std::filesystem;

// The smaller of the two collections: a tenth of it at the least work.
const int kThousand = Orlo::Bench::WorkSize(1000, 100);
using namespace Orlo::ProjectManager;

namespace {

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct STimes {
    double ours = 1e300;
    double peer = 1e300;
    long otherLines = 0;
    int shown = 0;
};

/// The peer: one statement, rows sorted by name, one plain tree item per line.
int PeerFill(const fs::path& database, int collectionId, QTreeWidget& tree) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char* sql =
        "SELECT l.gpr_line_id, f.title, l.status, (SELECT COUNT(*) FROM file a WHERE a.owner_type = 1 AND "
        "a.owner_id = l.gpr_line_id AND NOT (LOWER(SUBSTR(a.pathname, -4)) IN ('.hd2', '.dt1', '.dt2', "
        "'.ini', '.gp2', '.top', '.jql') OR LOWER(SUBSTR(a.pathname, -3)) = '.hd' OR "
        "LOWER(SUBSTR(a.pathname, -6)) = '.hdraw' OR LOWER(SUBSTR(a.pathname, -7)) = '.dt1raw')) "
        "FROM gpr_line l JOIN file f ON f.file_id = l.gpr_file_id WHERE l.collection_id = ?1";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, collectionId);
    struct SRow {
        std::string name;
        QTreeWidgetItem* item;
    };
    std::vector<SRow> rows;
    const QIcon line = CViewTree::Picture(CViewTree::kProjectImages, CProjectTreeView::kImageLine);
    const QIcon attached =
        CViewTree::Picture(CViewTree::kProjectImages, CProjectTreeView::kImageLineAttached);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int id = sqlite3_column_int(stmt, 0);
        const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const int status = sqlite3_column_int(stmt, 2);
        std::string twig = "----";
        if (status & 0x10) twig[0] = 't';
        if (status & 0x20) twig[1] = 'i';
        if (status & 0x40) twig[2] = 'g';
        if (status & 0x80) twig[3] = 'p';
        const std::string name = title ? title : "";
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(twig + "     " + name));
        item->setData(0, CViewTree::kItemDataRole, id);
        item->setIcon(0, sqlite3_column_int(stmt, 3) > 0 ? attached : line);
        item->setToolTip(0, QString::fromLatin1(CProjectTreeView::kLineTip));
        item->setCheckState(0, Qt::Unchecked);
        rows.push_back({name, item});
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    std::stable_sort(rows.begin(), rows.end(), [](const SRow& a, const SRow& b) {
        return Orlo::DictionaryCompare(a.name, b.name, true) < 0;
    });
    auto* collection = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("set1")});
    QList<QTreeWidgetItem*> items;
    for (const SRow& row : rows) items.push_back(row.item);
    collection->addChildren(items);
    return static_cast<int>(items.size());
}

STimes Measure(int lines) {
    Orlo::Testing::ScratchDir home("orlo-bench-tree");
    const fs::path qrb = home / "bench.qrb";
    int lineSet = 0;
    {
        Orlo::Testing::FixtureProjectOptions options;
        options.extraLines = lines - 3;
        Orlo::Testing::FixtureProject fixture(options);
        lineSet = fixture.lineSetId;
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    STimes times;
    CVADRO_ProjectApp app(home / "settings.ini");
    CVADRO_ProjectDoc* document = app.OpenDocumentFile(QString::fromStdString(qrb.string()));
    if (!document) return times;
    // The collection's lines are read in as the document reads them when the collection changes.
    document->ProjectPtr().Collection(lineSet)->line_cbegin();
    CProjectTreeView pane(app);
    CProjectTreeModel& model = *pane.Model();
    for (int run = 0; run < 5; ++run) {
        // The collection's row goes, so that the refresh adds it afresh and opening it reads its lines.
        model.RemoveRow(model.FindChild(model.Root(), -lineSet));
        const long before = pane.LinesRead();
        const auto start = std::chrono::steady_clock::now();
        pane.RefreshTree(lineSet, 0);
        const QModelIndex set = model.FindChild(model.Root(), -lineSet);
        if (model.canFetchMore(set)) model.fetchMore(set);
        times.ours = std::min(times.ours, Since(start));
        times.otherLines = pane.LinesRead() - before - lines;
        times.shown = model.rowCount(set);
    }
    const fs::path database = document->ProjectPtr().WorkDir() / "interp.sdb";
    for (int run = 0; run < 5; ++run) {
        QTreeWidget plain;
        const auto start = std::chrono::steady_clock::now();
        PeerFill(database, lineSet, plain);
        times.peer = std::min(times.peer, Since(start));
    }
    app.CloseActiveDocument();
    return times;
}

void BM_ProjectTreeFill(benchmark::State& state) {
    STimes thousand, twoThousand;
    for (auto _ : state) {
        thousand = Measure(kThousand);
        twoThousand = Measure(2 * kThousand);
    }
    if (thousand.shown != kThousand || twoThousand.shown != 2 * kThousand)
        state.SkipWithError("the tree should show every line of the collection");
    state.counters["ours1000_ms"] = thousand.ours * 1e3;
    state.counters["peer1000_ms"] = thousand.peer * 1e3;
    state.counters["ours2000_ms"] = twoThousand.ours * 1e3;
    state.counters["peer2000_ms"] = twoThousand.peer * 1e3;
    state.counters["other_lines_read"] = static_cast<double>(thousand.otherLines + twoThousand.otherLines);
    BenchVerdict::Label label;
    label.Verdict("ours / peer at 1000 lines", thousand.ours / thousand.peer, 2);
    label.Verdict("ours / peer at 2000 lines", twoThousand.ours / twoThousand.peer, 2);
    label.Verdict("2000 lines / 1000 lines", twoThousand.ours / thousand.ours, 2.5);
    state.SetLabel(label.Text());
}

}  // namespace

BENCHMARK(BM_ProjectTreeFill)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
