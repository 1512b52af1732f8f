// The pavement structure report page: the form, the summary table, and per line a table and stacked-area
// charts of the layer thicknesses, cut into charts of CHART_WIDTH along the line. Every text that comes
// from the project (line and boundary names) is set as text, never as markup.
var yAxisUnit = "mm";
var xAxisUnit = "m";
var CHART_WIDTH = 500;
var CHART_DEPTH = 0;
var MARGIN_AXIS_LABEL = 80;
var chartCount = 0;

$(function () {
    $(".forPrint").each(function () {
        var select = document.getElementById(this.id.substring(5));
        if (select && select.options.length) this.textContent = select.options[select.selectedIndex].text;
    });
    $(".forPrint").hide();
    $("select").change(set_select_label);
    $(".divGeneral").on("keyup", "textarea", function () {
        this.style.height = "auto";
        this.style.height = this.scrollHeight + "px";
    });
    ["ButtonOK", "ButtonPdf"].forEach(function (id) {
        $("#" + id).click(function () { call_native(function (n) { n.Clicked(id); }); });
    });
});

function cell(row, tag, text, span) {
    var c = document.createElement(tag);
    c.textContent = text;
    if (span) c.colSpan = span;
    row.appendChild(c);
    return c;
}

// A table of class dataTable: two header rows, then one row per entry of `rows` (arrays of cell texts).
function data_table(id, firstHeader, secondHeader, rows) {
    var table = document.createElement("table");
    if (id) table.id = id;
    table.className = "dataTable";
    var head = table.insertRow();
    firstHeader.forEach(function (h) { cell(head, "th", h[0], h[1]); });
    head = table.insertRow();
    secondHeader.forEach(function (h) { cell(head, "th", h); });
    rows.forEach(function (values, i) {
        var row = table.insertRow();
        if (i % 2 === 1) row.className = "alt";
        values.forEach(function (v) { cell(row, "td", v); });
    });
    return table;
}

// Takes the report from the JSON document the program published under `name`: the summary table, then
// every line's table and charts.
function receive_report(name) {
    fetch_data(name, function (data) {
        if (!data) return;
        yAxisUnit = data.thicknessUnit;
        xAxisUnit = data.lengthUnit;
        CHART_WIDTH = data.chartWidth;
        CHART_DEPTH = data.chartDepth;
        var thickness = "Thickness (" + yAxisUnit + ")";
        var old = document.getElementById("sumTable");
        if (old) {
            old.parentNode.replaceChild(data_table("sumTable", [["", 0], ["", 0], [thickness, 3]],
                ["Layer", "Signal Velocity (" + data.velocityUnit + ")", "Minimum", "Maximum", "Average"],
                data.summary), old);
        }
        var layer = document.getElementById("divLayer");
        data.lines.forEach(function (line) {
            var p = document.createElement("p");
            p.style.pageBreakAfter = "always";
            layer.appendChild(p);
            var heading = document.createElement("h2");
            heading.textContent = "Line Name:\u00a0" + line.name;
            layer.appendChild(heading);
            layer.appendChild(data_table(null, [["", 0], [thickness, 3]],
                ["Layer", "Minimum", "Maximum", "Average"], line.rows));
            createLayerMap(line.name, line.dataset, line.colors, line.lastPos);
        });
        call_native(function (n) { n.Drawn(); });
    });
}

// The points of every series between two positions, as the chart of one section of the line shows them.
function chart_section(dataset, from, to, previous) {
    return dataset.map(function (series, s) {
        var values = series.values;
        var first = values.length ? values[0][0] : 0;
        var step = values.length > 1 ? values[1][0] - values[0][0] : 1;
        var lo = from <= first ? 0 : Math.ceil((from - first) / step);
        var hi = Math.min(Math.floor((to - first) / step), values.length - 1);
        var section = values.slice(lo, hi + 1);
        if (previous && previous[s].values.length) {
            var last = previous[s].values[previous[s].values.length - 1];
            if (!section.length || section[0][0] > last[0]) section.unshift(last);
        }
        var next = values[hi + 1];
        if (next && section.length) {
            var end = section[section.length - 1];
            if (end[0] < to && next[0] > to) {
                section.push([to, end[1] + (next[1] - end[1]) * (to - end[0]) / (next[0] - end[0])]);
            }
        }
        return {key: series.key, values: section};
    });
}

// Draws the line's charts (with last_pos) or one chart of it (index of count, from start_pos).
function createLayerMap(line_name, dataset, color_map, last_pos, index, count, start_pos, y_max) {
    if (last_pos !== undefined && index === undefined) {
        var depth = 0;
        if (CHART_DEPTH === 0 && dataset.length) {
            var n = dataset[0].values.length;
            for (var i = 0; i < n; ++i) {
                var sum = 0;
                dataset.forEach(function (series) { if (series.values[i]) sum += series.values[i][1]; });
                depth = Math.max(depth, sum);
            }
        }
        var first = dataset.length && dataset[0].values.length ? dataset[0].values[0][0] : 0;
        var start = Math.floor(first / CHART_WIDTH) * CHART_WIDTH;
        var charts = last_pos - start > CHART_WIDTH ? Math.ceil((last_pos - start) / CHART_WIDTH) : 1;
        var previous = null;
        for (var c = 0; c < charts; ++c) {
            var section = charts === 1 ? dataset
                : chart_section(dataset, start + c * CHART_WIDTH, start + (c + 1) * CHART_WIDTH, previous);
            if (c > 0 && c % 2 === 0) $("#divLayer").append('<p style="page-break-after:always;"/>');
            createLayerMap(line_name, section, color_map, last_pos, c, charts, start, depth);
            previous = section;
        }
        return;
    }
    var scale = CHART_DEPTH === 0 ? y_max : CHART_DEPTH;
    var layer = document.getElementById("divLayer");
    var title = document.createElement("div");
    title.className = "chartTitle";
    title.textContent = line_name + " - Profile " + (index + 1) + " of " + count;
    layer.appendChild(title);
    layer.appendChild(document.createElement("br"));
    var id = "chart" + (++chartCount);
    var block = document.createElement("div");
    block.id = id;
    block.style.width = "100%";
    block.style.height = "400px";
    block.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "svg"));
    layer.appendChild(block);
    var fmt = function (d) { return d === Math.round(d) ? d3.format(",d")(d) : d3.format(",.2f")(d); };
    var chart = nv.models.stackedAreaChart()
        .margin({left: MARGIN_AXIS_LABEL})
        .x(function (d) { return d[0]; })
        .y(function (d) { return d[1]; })
        .useInteractiveGuideline(true)
        .showControls(false)
        .transitionDuration(500)
        .yDomain([scale, 0])
        .xDomain([start_pos + index * CHART_WIDTH, start_pos + (index + 1) * CHART_WIDTH])
        .color(color_map)
        .clipEdge(true);
    chart.xAxis.axisLabel("Position (" + xAxisUnit + ")").tickFormat(fmt);
    chart.yAxis.axisLabel("Depth (" + yAxisUnit + ")").tickFormat(function (d) {
        return d > 0 ? fmt(d) : "N/A";
    });
    // The guide line's box is made here so that the names in it stay text.
    if (chart.interactiveLayer && chart.interactiveLayer.tooltip) {
        chart.interactiveLayer.tooltip.contentGenerator(function (d) {
            return tooltip_content(d, chart.yAxis.tickFormat());
        });
    }
    d3.select("#" + id + " svg").datum(dataset).call(chart);
    nv.utils.windowResize(chart.update);
}

// The guide line's box: the position, then per series its colour, name and value, all set as text.
function tooltip_content(d, format) {
    if (!d) return "";
    var table = document.createElement("table");
    var header = cell(table.createTHead().insertRow(), "td", "Position (" + xAxisUnit + "): " + d.value, 3);
    header.style.fontWeight = "bold";
    var body = table.createTBody();
    d.series.forEach(function (p) {
        var row = body.insertRow();
        var swatch = document.createElement("div");
        swatch.className = "legend-color-guide";
        swatch.style.backgroundColor = p.color;
        swatch.style.width = "10px";
        swatch.style.height = "10px";
        row.insertCell().appendChild(swatch);
        cell(row, "td", p.key + (yAxisUnit === "inches" ? " (in)" : " (" + yAxisUnit + ")"));
        cell(row, "td", format(p.value));
    });
    return table.outerHTML;
}
