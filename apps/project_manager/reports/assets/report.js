// What every report page shares: the drawing sizes, the print preparation, key filters, the waiting
// banner, and the channel to the program ("native").
var dataset = [];
var CANVAS_WIDTH = 600;
var CANVAS_HEIGHT = 400;
var MAX_TICKS = 10;
var MIN_TICKS = 2;
var LEGEND_TICK_NUM = 5;
var axisLabelOffset = 50;
var titleLabelOffset = 20;
var axisUnit = "m";
var x_range = 0;
var y_range = 0;
var timerId = null;
var MAX_IMG_WIDTH = 800;

var native = null;
var nativeQueue = [];
if (typeof QWebChannel !== "undefined" && typeof qt !== "undefined") {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        native = channel.objects.native;
        nativeQueue.forEach(function (call) { call(native); });
        nativeQueue = [];
    });
}

// Calls the program once the channel is up.
function call_native(call) {
    if (native) call(native); else nativeQueue.push(call);
}

function NativeMsgBox(text) {
    call_native(function (n) { n.NativeMsgBox(String(text)); });
}

// false prepares the page for printing (the user's entries written into the markup, controls hidden,
// the selects' labels shown); true restores it.
function show_components(show) {
    if (!show) {
        $("textarea").each(function () { this.textContent = this.value; });
        $("input").each(function () { this.setAttribute("value", this.value); });
        $("#buttonDiv").hide();
        $("select").hide();
        $(".forPrint").show();
        $(".needInput, .noBorderInput").css("border", "0px solid");
    } else {
        $("#buttonDiv").show();
        $("select").show();
        $(".forPrint").hide();
        $(".needInput").css("border", "1px solid");
    }
}

function on_print() {
    show_components(false);
    window.print();
    show_components(true);
}

function numbers_only(field, event, dec) {
    var key = event ? (event.which || event.keyCode) : undefined;
    if (key === undefined || key === 0 || key === 8 || key === 9 || key === 13 || key === 27) return true;
    var ch = String.fromCharCode(key);
    if (ch === "-") return field.value.length === 0;
    if (ch >= "0" && ch <= "9") return true;
    if (dec && ch === ".") return field.value.indexOf(".") < 0;
    return false;
}

function set_select_label() {
    var label = document.getElementById("label" + this.id);
    if (label) label.textContent = this.options.length ? this.options[this.selectedIndex].text : "";
}

function show_waiting(show) {
    if (show === 1) {
        var dots = 0;
        $("#waiting-div").show();
        if (timerId === null) {
            timerId = setInterval(function () {
                $("#anim_p").text("please wait " + new Array(dots + 1).join("."));
                dots = (dots + 1) % 4;
            }, 800);
        }
    } else {
        if (timerId !== null) clearInterval(timerId);
        timerId = null;
        $("#waiting-div").hide();
    }
}

function convert2Base64(index, image) {
    if (!image.src) return;
    var w = image.naturalWidth, h = image.naturalHeight;
    if (w > MAX_IMG_WIDTH) { h = h * MAX_IMG_WIDTH / w; w = MAX_IMG_WIDTH; }
    var canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    canvas.getContext("2d").drawImage(image, 0, 0, w, h);
    image.src = canvas.toDataURL("image/png");
}

// Fetches a JSON document the program published under `name`.
function fetch_data(name, done) {
    var request = new XMLHttpRequest();
    request.open("GET", "orlo-data:" + name);
    request.onload = function () { done(JSON.parse(request.responseText)); };
    request.onerror = function () { done(null); };
    request.send();
}
