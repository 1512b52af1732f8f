// The chart dialog and the GIF writer: the trace plot's controls (legend for many lines, typed trace
// numbers, positions of lines with different steps), the plain plot's axes and read-outs, and the image
// exports as another program reads them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/views/plots/chart_dlg.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::SaveTo;

std::shared_ptr<IGprLineData> LoadLine(const fs::path& stem, const Testing::SyntheticLineOptions& options) {
    return GprLineData::MakeGprLine(nullptr, Testing::WriteSyntheticLine(stem, options).hd);
}

/// Width and height of an image file as ImageMagick reads it; empty when it cannot.
QString Identify(const fs::path& file) {
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                                QString::fromStdString(file.string())});
    if (!identify.waitForFinished(30000) || identify.exitCode() != 0) return {};
    return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
}

class ChartTest : public Testing::ApplicationTest {
protected:
    std::shared_ptr<IGprLineData> Line(const std::string& name, uint32_t traces, double step = 0.05) {
        Testing::SyntheticLineOptions options;
        options.traces = traces;
        options.samples = 64;
        options.stepSize = step;
        options.startPosition = 2;
        return LoadLine(dir_ / name, options);
    }

    Testing::ScratchDir dir_{"orlo-chart"};
};

// More than ten lines hide the legend whatever the caller chose; ten keep the caller's position.
TEST_F(ChartTest, ElevenLinesOpenWithTheLegendHidden) {
    const std::shared_ptr<IGprLineData> line = Line("L", 20);
    for (const int count : {10, 11}) {
        SCOPED_TRACE(count);
        CChartDlg dialog("Trace Plot", UNIT_TYPE::METER);
        for (int i = 0; i < count; ++i) dialog.AddLineData(line);
        dialog.SetLegendPosition(2);
        dialog.Prepare();
        EXPECT_EQ(dialog.LegendPosition(), count > 10 ? 0 : 2);
        EXPECT_EQ(dialog.Chart()->legend()->isVisible(), count <= 10);
        EXPECT_EQ(dialog.SeriesCount(), count);  // trace 1 plotted on opening
    }
}

// Typed trace numbers: a thousands comma is dropped, 0 becomes 1 and a number past the longest line
// becomes its trace count; a line shorter than the trace keeps an empty series; the position follows the
// first line's start and step in the display unit.
TEST_F(ChartTest, TypedTraceNumbersSelectTracesWithinTheLines) {
    CChartDlg dialog("Trace Plot", UNIT_TYPE::METER);
    dialog.AddLineData(Line("LONG", 2000));
    dialog.AddLineData(Line("SHORT", 1200));
    dialog.Prepare();
    ASSERT_TRUE(dialog.TraceControlsVisible());
    EXPECT_EQ(dialog.TraceCountText(), QStringLiteral("2000"));
    EXPECT_EQ(dialog.TraceEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.PositionText(), QStringLiteral("2.0000"));
    EXPECT_EQ(dialog.HorizontalCaption(), QStringLiteral("Time (ns):"));
    EXPECT_EQ(dialog.VerticalCaption(), QStringLiteral("Amplitude (mV):"));

    struct Case {
        const char* typed;
        const char* shown;
        int trace;
    };
    for (const Case& c :
         {Case{"1,500", "1,500", 1500}, Case{"0", "1", 1}, Case{"99999", "2000", 2000}, Case{"7", "7", 7}}) {
        SCOPED_TRACE(c.typed);
        dialog.TraceEdit()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.TraceEdit()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialog.CurrentTrace(), c.trace);
        EXPECT_EQ(dialog.PositionText(), QString::asprintf("%.4f", 2 + (c.trace - 1) * 0.05));
    }
    dialog.TraceEdit()->setText(QStringLiteral("1,500"));
    const QList<QAbstractSeries*> series = dialog.Chart()->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(static_cast<QLineSeries*>(series[0])->count(), 64);
    EXPECT_EQ(static_cast<QLineSeries*>(series[1])->count(), 0);  // SHORT has 1200 traces
    EXPECT_FALSE(series[1]->name().isEmpty());                    // still in the legend
}

// Lines with different trace steps have no common position: "n/a", whatever the trace.
TEST_F(ChartTest, LinesOfDifferentStepsShowNoPosition) {
    CChartDlg dialog("Trace Plot", UNIT_TYPE::METER);
    dialog.AddLineData(Line("A", 50, 0.05));
    dialog.AddLineData(Line("B", 50, 0.1));
    dialog.Prepare();
    EXPECT_EQ(dialog.PositionText(), QStringLiteral("n/a"));
    dialog.TraceEdit()->setText(QStringLiteral("30"));
    EXPECT_EQ(dialog.PositionText(), QStringLiteral("n/a"));
}

// A plain plot: no trace controls, axis captions from the axis titles, a logarithmic axis that leaves
// out what it cannot place, series refused without axes, and the cursor read-outs in axis values.
TEST_F(ChartTest, PlainPlotAxesSeriesAndReadOuts) {
    CChartDlg dialog("Average Trace Amplitude Plot", UNIT_TYPE::METER);
    const double x[] = {0, 10, 20, 30}, y[] = {0.01, 0, -1, 1};
    EXPECT_FALSE(dialog.AddSeries(x, y, 4, "early", 0x33));
    ASSERT_TRUE(dialog.SetAxis(0x11, 0, 30, "Time", "ns", false));
    ASSERT_TRUE(dialog.SetAxis(0x22, 0.001, 10, "Amplitude", "mV", true));
    EXPECT_FALSE(dialog.AddSeries(x, y, 4, "on the right", 0x99));  // no right axis
    ASSERT_TRUE(dialog.AddSeries(x, y, 4, "LINE01", 0x33));
    dialog.resize(600, 400);
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.TraceControlsVisible());
    EXPECT_EQ(dialog.HorizontalCaption(), QStringLiteral("Time (ns):"));
    EXPECT_EQ(dialog.VerticalCaption(), QStringLiteral("Amplitude (mV):"));
    auto* series = static_cast<QLineSeries*>(dialog.Chart()->series().at(0));
    EXPECT_EQ(series->count(), 2);  // 0 and -1 cannot lie on a logarithmic axis
    EXPECT_EQ(series->pen().width(), 2);
    const auto* axis = qobject_cast<QLogValueAxis*>(dialog.Chart()->axes(Qt::Vertical).at(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_DOUBLE_EQ(axis->min(), 0.001);
    EXPECT_DOUBLE_EQ(axis->max(), 10);

    // The middle of the plot area: half of 0..30 across, the geometric middle of 0.001..10 up.
    const QRectF area = dialog.Chart()->plotArea();
    const QPointF scene = dialog.Chart()->mapToScene(area.center());
    dialog.ShowCursorValues(dialog.ChartView()->mapFromScene(scene));
    EXPECT_NEAR(dialog.HorizontalValueText().toDouble(), 15.0, 0.2);
    EXPECT_NEAR(dialog.VerticalValueText().toDouble(), 0.1, 0.01);
    dialog.hide();
}

// Exports by extension in any case, read back by ImageMagick at the chart's size; a point of the one
// series has the series' colour in the PNG; other extensions write nothing.
TEST_F(ChartTest, ExportsAreReadAtTheChartSize) {
    CChartDlg dialog("Plot", UNIT_TYPE::METER);
    dialog.SetAxis(0x11, 0, 10, "Time", "ns", false);
    dialog.SetAxis(0x22, -1, 1, "Amplitude", "mV", false);
    const double x[] = {0, 10}, y[] = {0, 0};
    ASSERT_TRUE(dialog.AddSeries(x, y, 2, "flat", 0x33, 0, 6));
    dialog.resize(640, 480);
    dialog.show();
    QApplication::processEvents();
    const QImage image = dialog.ChartImage();
    const QString size = QStringLiteral("%1 %2").arg(image.width()).arg(image.height());

    for (const char* name : {"chart.png", "chart.JPG", "chart.jpeg", "chart.gif", "chart.Bmp"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir_ / name;
        QString why;
        ASSERT_TRUE(dialog.SaveImage(QString::fromStdString(file.string()), &why)) << why.toStdString();
        EXPECT_EQ(Identify(file), size);
    }
    // The series runs along the middle of the plot: its colour is there in the PNG.
    auto* series = static_cast<QLineSeries*>(dialog.Chart()->series().at(0));
    const QPointF onLine = dialog.Chart()->mapToPosition(QPointF(5, 0), series);
    const QPoint viewPoint = dialog.ChartView()->mapFromScene(dialog.Chart()->mapToScene(onLine));
    const QImage png(QString::fromStdString((dir_ / "chart.png").string()));
    const double ratio = png.width() / double(dialog.ChartView()->width());
    const QColor pixel = png.pixelColor(int(viewPoint.x() * ratio), int(viewPoint.y() * ratio));
    EXPECT_EQ(pixel.rgb(), series->pen().color().rgb());

    QString why;
    EXPECT_FALSE(dialog.SaveImage(QString::fromStdString((dir_ / "chart.tiff").string()), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(fs::exists(dir_ / "chart.tiff"));

    // Through the menu's file dialog, and the clipboard.
    {
        ModalScript script({SaveTo(dir_ / "picked.JPG")});
        dialog.ExportImage();
        EXPECT_EQ(script.unexpected, 0);
    }
    EXPECT_EQ(Identify(dir_ / "picked.JPG"), size);
    dialog.CopyImageToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), image.size());
    dialog.hide();
}

// The legend menu docks the legend where asked and hides it with position 0.
TEST_F(ChartTest, LegendPositionsDockTheLegend) {
    CChartDlg dialog("Plot", UNIT_TYPE::METER);
    const std::pair<int, Qt::Alignment> sides[] = {
        {1, Qt::AlignTop}, {2, Qt::AlignRight}, {3, Qt::AlignBottom}, {4, Qt::AlignLeft}};
    for (const auto& [position, side] : sides) {
        dialog.SetLegendPosition(position);
        EXPECT_TRUE(dialog.Chart()->legend()->isVisible());
        EXPECT_EQ(dialog.Chart()->legend()->alignment(), side);
    }
    dialog.SetLegendPosition(0);
    EXPECT_FALSE(dialog.Chart()->legend()->isVisible());
    EXPECT_EQ(dialog.LegendPosition(), 0);
}

// GIF: an image of few colours keeps them exactly; a photo-like image of many is reduced to a palette
// close to it; a failed save leaves the old file.
TEST_F(ChartTest, GifKeepsFewColoursAndQuantisesMany) {
    QImage few(40, 30, QImage::Format_RGB32);
    few.fill(QColor(12, 200, 99));
    for (int xx = 0; xx < 40; ++xx) few.setPixelColor(xx, 10, QColor(255, 0, 0));
    const fs::path a = dir_ / "few.gif";
    ASSERT_TRUE(WriteGif(few, a));
    const QImage back(QString::fromStdString(a.string()));
    ASSERT_EQ(back.size(), few.size());
    for (const QPoint p : {QPoint(3, 3), QPoint(5, 10), QPoint(39, 29)})
        EXPECT_EQ(back.pixel(p) & 0xffffffu, few.pixel(p) & 0xffffffu);

    QImage many(256, 64, QImage::Format_RGB32);
    for (int yy = 0; yy < 64; ++yy)
        for (int xx = 0; xx < 256; ++xx) many.setPixelColor(xx, yy, QColor(xx, yy * 4, (xx + yy) % 256));
    const fs::path b = dir_ / "many.gif";
    ASSERT_TRUE(WriteGif(many, b));
    EXPECT_EQ(Identify(b), QStringLiteral("256 64"));
    const QImage quantised(QString::fromStdString(b.string()));
    ASSERT_EQ(quantised.size(), many.size());
    double error = 0;
    for (int yy = 0; yy < 64; ++yy)
        for (int xx = 0; xx < 256; ++xx) {
            const QColor o = many.pixelColor(xx, yy), q = quantised.pixelColor(xx, yy);
            error +=
                std::abs(o.red() - q.red()) + std::abs(o.green() - q.green()) + std::abs(o.blue() - q.blue());
        }
    EXPECT_LT(error / (256.0 * 64 * 3), 12.0);

    // A folder where the file should go: refused, nothing else touched.
    fs::create_directory(dir_ / "folder.gif");
    std::error_code why;
    EXPECT_FALSE(WriteGif(few, dir_ / "folder.gif", &why));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.gif"));
    EXPECT_TRUE(EncodeGif(QImage()).empty());
}

}  // namespace
}  // namespace Orlo
