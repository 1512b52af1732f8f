// The GPR summary report page: the user picks images of the project, orders them by drag and drop, gives
// each a title and a comment, and fills the project description. Every name from the project is set as
// text; the images come from the program as data addresses.
var gallery = {files: []};
var savedTitles = {};
var savedComments = {};

function grow() {
    this.style.height = "auto";
    this.style.height = this.scrollHeight + "px";
}

$(function () {
    $("#buttonDiv").hide();
    $("#divContents").hide().css("width", "auto");
    $("#btnDo").click(generateRpt);
    $("#btnCancel").click(function () { $("#ButtonOK").click(); });
    $("#chkboxSelAll").click(function () { select_all(this.checked); });
    $("#ButtonBack").click(reselect_image);
    $("textarea.noBorderInput").attr("placeholder", "Enter text here");
    $(document).on("keyup", "textarea", grow);
    Sortable.create(document.getElementById("ulImgSelected"), {animation: 150, scroll: true});
    ["ButtonOK", "ButtonPdf", "ButtonClear", "userLogo", "logoTxt"].forEach(function (id) {
        $("#" + id).click(function () { call_native(function (n) { n.Clicked(id); }); });
    });
});

// Takes the images and the logo from the JSON document the program published under `name`.
function receive_gallery(name) {
    fetch_data(name, function (data) {
        if (!data) return;
        gallery = data;
        createGallery();
        updateLogo(data.logo || undefined);
        call_native(function (n) { n.Drawn(); });
    });
}

function createGallery() {
    var list = document.getElementById("ulImgList");
    gallery.files.forEach(function (file, i) {
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.id = "a_" + i;
        link.textContent = file.name;
        var small = document.createElement("img");
        small.className = "img_samll";
        small.src = file.src;
        var preview = document.createElement("img");
        preview.className = "preview";
        preview.src = file.src;
        var check = document.createElement("input");
        check.type = "checkbox";
        check.id = "c_" + i;
        item.appendChild(check);
        item.appendChild(small);
        item.appendChild(link);
        item.appendChild(preview);
        item.onmouseenter = function () {
            $(preview).css({left: small.offsetLeft + 100 + "px", top: small.offsetTop + "px"}).show();
        };
        item.onmouseleave = function () { $(preview).hide(); };
        item.onclick = function () { toggle_image(i); };
        list.appendChild(item);
    });
}

function selected_item(i) {
    return document.getElementById("li_" + i);
}

function add_selected(i) {
    var item = document.createElement("li");
    item.id = "li_" + i;
    var small = document.createElement("img");
    small.className = "img_samll";
    small.src = gallery.files[i].src;
    var label = document.createElement("span");
    label.textContent = gallery.files[i].name;
    item.appendChild(small);
    item.appendChild(label);
    document.getElementById("ulImgSelected").appendChild(item);
    document.getElementById("c_" + i).checked = true;
}

function toggle_image(i) {
    var item = selected_item(i);
    if (item) {
        item.parentNode.removeChild(item);
        document.getElementById("c_" + i).checked = false;
        document.getElementById("chkboxSelAll").checked = false;
        return;
    }
    add_selected(i);
    document.getElementById("chkboxSelAll").checked =
        $("#ulImgSelected li").length === gallery.files.length;
}

function select_all(all) {
    $("#ulImgSelected").empty();
    gallery.files.forEach(function (file, i) {
        document.getElementById("c_" + i).checked = false;
        if (all) add_selected(i);
    });
}

function generateRpt() {
    $("#divContents").show().css("width", "800px");
    $("#divImgSelector").hide();
    var container = document.getElementById("divImgContainer");
    container.innerHTML = "";
    $("#ulImgSelected li").each(function (n) {
        var i = parseInt(this.id.substring(3), 10);
        var pageBreak = document.createElement("p");
        pageBreak.className = "page-break";
        container.appendChild(pageBreak);
        var figure = document.createElement("div");
        figure.id = String(i);
        figure.className = "figure";
        var title = document.createElement("textarea");
        title.className = "noBorderInput figureTitle";
        title.rows = 1;
        title.value = savedTitles.hasOwnProperty(i) ? savedTitles[i] : gallery.files[i].name;
        var image = document.createElement("img");
        image.src = gallery.files[i].src;
        var caption = document.createElement("b");
        caption.textContent = "Figure " + (n + 1);
        var comment = document.createElement("textarea");
        comment.className = "noBorderInput";
        comment.rows = 4;
        comment.value = savedComments.hasOwnProperty(i) ? savedComments[i] : "";
        [title, document.createElement("br"), image, document.createElement("br"), caption, comment]
            .forEach(function (e) { figure.appendChild(e); });
        container.appendChild(figure);
    });
    $("textarea.noBorderInput").attr("placeholder", "Enter text here");
    $("#buttonDiv").show();
    $("#divContents textarea").each(grow);
}

function reselect_image() {
    $("#divImgContainer .figure").each(function () {
        var areas = this.getElementsByTagName("textarea");
        savedTitles[this.id] = areas[0].value;
        savedComments[this.id] = areas[1].value;
    });
    $("#buttonDiv").hide();
    $("#divContents").hide();
    $("#divImgSelector").show();
}

// Without a picture the link to add one shows; with one the picture shows instead.
function updateLogo(src) {
    var logo = document.getElementById("userLogo");
    if (!src) {
        $("#logoHref").show();
        $(logo).hide();
        logo.removeAttribute("src");
    } else {
        $("#logoHref").hide();
        logo.src = src;
        $(logo).show();
    }
}

// For printing the link to add a logo, the table's borders and the place-holders go.
var base_show_components = show_components;
show_components = function (show) {
    base_show_components(show);
    if (!show) {
        if (!$("#userLogo").is(":visible")) $("#logoHref").hide();
        $("#infoTable td").css("border", "0px");
        $("textarea").attr("placeholder", "");
    } else {
        if (!$("#userLogo").is(":visible")) $("#logoHref").show();
        $("#infoTable td").css("border", "");
        $("textarea.noBorderInput").attr("placeholder", "Enter text here");
    }
};
