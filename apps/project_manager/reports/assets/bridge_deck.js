// The bridge-deck report: the amplitude image drawn from the grid points the program sends, its axes,
// title and colour legend, the colour range, and the compass.
var colorMap = ["#000000", "#ffffff"];
var titleUnit = "mV";
var mapColNum = 0;
var mapRowNum = 0;
var processType = 0;
var color_min = 0;
var color_max = 0;
var colorRangeType = 0;
var colorManualRangeMin = 0;
var colorManualRangeMax = 50;
var rangeChanged = false;
var RAW_MARGIN = 10;
var title_width = 0;
var x_ticks = MAX_TICKS;
var y_ticks = MAX_TICKS;
var color_scale = null;

$(function () {
    $(".forPrint").each(function () {
        var select = document.getElementById(this.id.substring(5));
        if (select && select.options.length) this.textContent = select.options[select.selectedIndex].text;
    });
    $(".forPrint").hide();
    $("select").change(set_select_label);
    $(".colorRange").click(on_color_range);
    $("#divColorRange").hide();
    $("#BtnResetRange").click(on_manual_range);
    $(".divGeneral").on("keyup", "textarea", function () {
        this.style.height = "auto";
        this.style.height = this.scrollHeight + "px";
    });
    ["ButtonOK", "ButtonPdf", "ButtonImg", "ButtonGE"].forEach(function (id) {
        $("#" + id).click(function () { call_native(function (n) { n.Clicked(id); }); });
    });
    $(document).on("change", "#colorMapSelect", function () {
        var index = this.selectedIndex;
        call_native(function (n) { n.Selected("colorMapSelect", index); });
    });
});

// Takes the settings, and with them possibly the grid points and the compass, from the JSON document the
// program published under `name`, then draws.
function receive_map(name) {
    fetch_data(name, function (data) {
        if (!data) return;
        if (data.points) {
            dataset = data.points.map(function (p) { return {x: p[0], y: p[1], a: p[2]}; });
        }
        colorMap = data.colorMap;
        titleUnit = data.titleUnit;
        axisUnit = data.axisUnit;
        mapColNum = data.mapColNum;
        mapRowNum = data.mapRowNum;
        processType = data.processType;
        color_min = data.colorMin;
        color_max = data.colorMax;
        create_amp_image(function () {
            if (data.compass) add_compass(data.compass.url, data.compass.rotation);
            call_native(function (n) { n.Drawn(); });
        });
    });
}

// The display size and tick counts for a deck of these spans.
function display_size(xSpan, ySpan) {
    var r = xSpan / ySpan;
    var s = {};
    if (ySpan <= xSpan) {
        s.width = CANVAS_WIDTH;
        s.height = CANVAS_WIDTH / r;
        if (s.height > CANVAS_HEIGHT) { s.height = CANVAS_HEIGHT; s.width = CANVAS_HEIGHT * r; }
        s.xTicks = MAX_TICKS;
        s.yTicks = Math.max(MAX_TICKS / r, MIN_TICKS);
    } else {
        s.height = CANVAS_HEIGHT;
        s.width = CANVAS_HEIGHT * r;
        if (s.width > CANVAS_WIDTH) { s.width = CANVAS_WIDTH; s.height = CANVAS_WIDTH / r; }
        s.yTicks = MAX_TICKS;
        s.xTicks = Math.max(MAX_TICKS * r, MIN_TICKS);
    }
    return s;
}

function make_color_scale() {
    var n = colorMap.length;
    var lo = colorRangeType === 0 ? color_min : colorManualRangeMin;
    var hi = colorRangeType === 0 ? color_max : colorManualRangeMax;
    if (colorRangeType === 0) { colorManualRangeMin = color_min; colorManualRangeMax = color_max; }
    var step = n > 1 ? (hi - lo) / (n - 1) : 1;
    var stops = [];
    for (var i = 0; i < n; ++i) stops.push(lo + i * step);
    return d3.scale.linear().domain(stops).range(colorMap).interpolate(d3.interpolateRgb).clamp(true);
}

function create_amp_image(done) {
    show_waiting(1);
    var xs = d3.extent(dataset, function (d) { return d.x; });
    var ys = d3.extent(dataset, function (d) { return d.y; });
    var size = display_size(xs[1] - xs[0], ys[1] - ys[0]);
    x_range = size.width;
    y_range = size.height;
    x_ticks = size.xTicks;
    y_ticks = size.yTicks;
    var px = d3.scale.linear().domain(xs).range([0, mapColNum - 1]);
    var py = d3.scale.linear().domain(ys).range([mapRowNum - 1, 0]);
    color_scale = make_color_scale();

    var canvas = document.createElement("canvas");
    canvas.width = mapColNum;
    canvas.height = mapRowNum;
    var context = canvas.getContext("2d");
    var image = context.createImageData(mapColNum, mapRowNum);
    var pixels = image.data;
    for (var i = 0; i < pixels.length; i += 4) { pixels[i] = pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = 255; }
    dataset.forEach(function (d) {
        var c = Math.round(px(d.x)), r = Math.round(py(d.y));
        if (c < 0 || r < 0 || c >= mapColNum || r >= mapRowNum) return;
        var rgb = d3.rgb(color_scale(d.a));
        var k = (r * mapColNum + c) * 4;
        pixels[k] = rgb.r; pixels[k + 1] = rgb.g; pixels[k + 2] = rgb.b; pixels[k + 3] = 255;
    });
    context.putImageData(image, 0, 0);

    var raw = document.getElementById("rawImg");
    raw.onload = function () {
        raw.onload = null;
        var stretched = document.createElement("canvas");
        stretched.width = Math.round(x_range);
        stretched.height = Math.round(y_range);
        stretched.getContext("2d").drawImage(raw, 0, 0, stretched.width, stretched.height);
        var shown = document.getElementById("img_s");
        if (!shown) {
            shown = document.createElement("img");
            shown.id = "img_s";
            document.getElementById("rawImgDiv").appendChild(shown);
        }
        shown.onload = function () {
            shown.onload = null;
            raw.style.display = "none";
            var margin = parseFloat($("#svgArea").css("margin-left"));
            if (isNaN(margin)) margin = 20;
            $("#rawImgDiv").css({left: (margin + axisLabelOffset) + "px", top: titleLabelOffset + "px"});
            add_svg_components();
            show_waiting(0);
            if (done) done();
        };
        shown.width = stretched.width;
        shown.height = stretched.height;
        shown.src = stretched.toDataURL("image/png");
    };
    raw.src = canvas.toDataURL("image/png");
}

function add_svg_components() {
    var area = d3.select("#svgArea");
    area.selectAll("*").remove();
    var svg = area.append("svg").style("overflow", "visible")
        .attr("width", x_range + axisLabelOffset)
        .attr("height", y_range + axisLabelOffset + titleLabelOffset);
    var title = svg.append("text").attr("id", "chartTitle").attr("x", x_range / 2 + axisLabelOffset).attr("y", 15)
        .style("text-anchor", "middle")
        .text((processType === 1 ? "Relative Attenuation (" : "Response Amplitude (") + titleUnit + ")");
    title_width = title.node().getBBox().width;
    var xs = d3.extent(dataset, function (d) { return d.x; });
    var ys = d3.extent(dataset, function (d) { return d.y; });
    var sx = d3.scale.linear().domain(xs).range([0, x_range]);
    var sy = d3.scale.linear().domain(ys).range([y_range, 0]);
    svg.append("g").attr("class", "axis")
        .attr("transform", "translate(" + axisLabelOffset + "," + (y_range + titleLabelOffset) + ")")
        .call(d3.svg.axis().scale(sx).orient("bottom").ticks(x_ticks));
    svg.append("text").attr("x", x_range / 2 + axisLabelOffset)
        .attr("y", y_range + axisLabelOffset + titleLabelOffset).style("text-anchor", "middle")
        .text("X Position (" + axisUnit + ")");
    svg.append("g").attr("class", "axis")
        .attr("transform", "translate(" + axisLabelOffset + "," + titleLabelOffset + ")")
        .call(d3.svg.axis().scale(sy).orient("left").ticks(y_ticks));
    svg.append("text").attr("transform", "rotate(-90," + 15 + "," + (y_range / 2) + ")")
        .attr("x", 15).attr("y", y_range / 2).style("text-anchor", "middle")
        .text("Y Position (" + axisUnit + ")");
    draw_legend(svg);
}

// The legend's tick step and label decimals for a range.
function legend_step(range) {
    var step = range / LEGEND_TICK_NUM;
    if (step > 1) return {step: Math.round(step), decimals: 1};
    if (step > 0.1) return {step: Math.round(step * 10) / 10, decimals: 1};
    if (step > 0.01) return {step: Math.round(step * 100) / 100, decimals: 2};
    var s = Math.round(step * 1000) / 1000;
    return {step: s === 0 ? 0.001 : s, decimals: 3};
}

// The legend's tick values from `from` towards `to` (either direction).
function legend_ticks(from, to, step, decimals) {
    var ticks = [from];
    var dir = to > from ? 1 : -1;
    var round = step > 1 ? 0 : decimals;
    var v = +((from + dir * step).toFixed(round));
    while (dir * (to - v) > 0) { ticks.push(v); v = +((v + dir * step).toFixed(round)); }
    if (ticks.length > 1 && Math.abs(to - ticks[ticks.length - 1]) < step / 4) ticks.pop();
    ticks.push(to);
    return ticks;
}

function draw_legend(svg) {
    var lo = colorManualRangeMin, hi = colorManualRangeMax;
    var horizontal = y_range / x_range <= 0.5;
    var s = legend_step(hi - lo);
    var n = colorMap.length;
    var length = horizontal ? x_range * 3 / 4 : y_range * 3 / 4;
    var barWidth = 20, margin = 40;
    var left, top, scale, ticks;
    if (horizontal) {
        svg.attr("height", +svg.attr("height") + margin + barWidth);
        left = axisLabelOffset + (x_range - length) / 2;
        top = titleLabelOffset + axisLabelOffset + y_range + margin;
        scale = d3.scale.linear().domain([lo, hi]).range([0, length]);
        ticks = legend_ticks(lo, hi, s.step, s.decimals);
    } else {
        left = x_range + axisLabelOffset + margin;
        top = titleLabelOffset + y_range / 8;
        scale = d3.scale.linear().domain([hi, lo]).range([0, length]);
        ticks = legend_ticks(hi, lo, s.step, s.decimals);
    }
    var legendDiv = d3.select("#rawLegendDiv");
    legendDiv.selectAll("*").remove();
    $("#rawLegendDiv").css({left: (left + parseFloat($("#svgArea").css("margin-left") || 20)) + "px", top: top + "px"});
    var width = (horizontal ? length + RAW_MARGIN : barWidth) + 30;
    var height = (horizontal ? barWidth : length + RAW_MARGIN) + 20;
    var legend = legendDiv.append("svg").attr("id", "legendSvg").attr("width", width + 30).attr("height", height + 20)
        .style("overflow", "visible");
    var gradient = legend.append("defs").append("linearGradient").attr("id", "gradient")
        .attr("x1", "0%").attr("y1", horizontal ? "0%" : "100%")
        .attr("x2", horizontal ? "100%" : "0%").attr("y2", "0%");
    colorMap.forEach(function (c, i) {
        gradient.append("stop").attr("offset", (n > 1 ? i / (n - 1) * 100 : 0) + "%").attr("stop-color", c);
    });
    var offset = RAW_MARGIN;
    legend.append("rect").attr("x", horizontal ? offset : 0).attr("y", horizontal ? 0 : offset)
        .attr("width", horizontal ? length : barWidth).attr("height", horizontal ? barWidth : length)
        .style("fill", "url(#gradient)");
    var axis = d3.svg.axis().scale(scale).orient(horizontal ? "bottom" : "right").tickValues(ticks)
        .tickFormat(d3.format("." + s.decimals + "f"));
    legend.append("g").attr("class", "axis")
        .attr("transform", horizontal ? "translate(" + offset + "," + barWidth + ")" : "translate(" + barWidth + "," + offset + ")")
        .call(axis);
}

function on_color_range() {
    if (this.value === "Automatic") {
        $("#divColorRange").hide();
        if (colorRangeType === 1) {
            colorRangeType = 0;
            if (rangeChanged) { rangeChanged = false; create_amp_image(); }
        }
    } else {
        $(".rangeUnit").text(titleUnit);
        $("#divColorRange").show();
        colorRangeType = 1;
        $("#inputRangeMin").val(colorManualRangeMin);
        $("#inputRangeMax").val(colorManualRangeMax);
    }
}

// The verdict on a manual range: an empty text when it is accepted, else the message.
function check_manual_range(min, max) {
    var expectedMax = titleUnit !== "mV" ? 100 : 50;
    if (!(min < max)) return "Maximum value should be greater than minimum value.";
    if (processType === 0 && (max > expectedMax || min < 0))
        return "Minimum or maximum value does not fall within the expected range which is between 0 and " +
            expectedMax + ".";
    return "";
}

function on_manual_range() {
    var min = parseFloat($("#inputRangeMin").val());
    var max = parseFloat($("#inputRangeMax").val());
    var message = check_manual_range(min, max);
    if (message) { NativeMsgBox(message); return; }
    colorManualRangeMin = min;
    colorManualRangeMax = max;
    rangeChanged = true;
    create_amp_image();
}

function show_raw_image(show) {
    var raw = document.getElementById("rawImg");
    if (!show) { raw.style.display = "none"; return 0; }
    raw.style.display = "";
    var box = document.getElementById("legendSvg").getBBox();
    var w = Math.round(box.width), h = Math.round(box.height);
    if (w > h) w += RAW_MARGIN; else h += RAW_MARGIN;
    return w * 65536 + h;
}

function add_compass(img_url, rotate_rad) {
    var image = new Image();
    image.onload = function () {
        image.onload = null;
        var size = image.naturalWidth || 40;
        var canvas = document.createElement("canvas");
        canvas.width = canvas.height = size;
        var context = canvas.getContext("2d");
        context.translate(size / 2, size / 2);
        context.rotate(rotate_rad);
        context.drawImage(image, -size / 2, -size / 2, size, size);
        var shown = document.createElement("img");
        shown.id = "compass";
        shown.src = canvas.toDataURL("image/png");
        $(shown).css({position: "absolute", top: "0px", width: "40px", height: "40px",
                      left: (Math.max(x_range, title_width) + axisLabelOffset + 20) + "px"});
        document.getElementById("dispArea").appendChild(shown);
    };
    image.src = img_url;
}

// The pictures of an export: the raw image (one pixel per grid node) and, when asked, the legend drawn on
// white at the size show_raw_image gives; both go to the program as PNG data addresses.
function export_images(withLegend) {
    var size = show_raw_image(true);
    var raw = document.getElementById("rawImg").src;
    show_raw_image(false);
    if (!withLegend) { call_native(function (n) { n.ImagesReady(raw, ""); }); return; }
    var width = Math.floor(size / 65536), height = size % 65536;
    var svg = document.getElementById("legendSvg").cloneNode(true);
    svg.setAttribute("xmlns", "http://www.w3.org/2000/svg");
    var style = document.createElementNS("http://www.w3.org/2000/svg", "style");
    style.textContent = ".axis path, .axis line { fill: none; stroke: black; shape-rendering: crispEdges; }" +
        " .axis text { font-family: sans-serif; font-size: 11px; }";
    svg.insertBefore(style, svg.firstChild);
    var xml = new XMLSerializer().serializeToString(svg);
    var image = new Image();
    image.onload = function () {
        var canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        var context = canvas.getContext("2d");
        context.fillStyle = "#ffffff";
        context.fillRect(0, 0, width, height);
        context.drawImage(image, 0, 0);
        var legend = canvas.toDataURL("image/png");
        call_native(function (n) { n.ImagesReady(raw, legend); });
    };
    image.src = "data:image/svg+xml;base64," + btoa(unescape(encodeURIComponent(xml)));
}
