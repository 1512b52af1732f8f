/*
 * Shows the GPR summary report page, sends it the project's images and looks after the user's
 * logo. Once the page has loaded, the images and the stored logo are encoded as data addresses,
 * published as one JSON document and handed over by name, and then the text fields are filled. The
 * logo is kept in a per-user folder outside the project, where picking and clearing change both
 * the file and the page. Saving as PDF first asks the page for the typed project name.
 */
#include "apps/project_manager/reports/concrete_insp_rpt.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "dialogs/modal_run.h"
#include "utils/files/stored_path.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kGalleryDocument = "summary_gallery";
// Only the base name is fixed, as the extension follows the picked picture. Finding and removing
// the logo therefore work with the pattern "userlogo.*".
constexpr const char* kLogoName = "userlogo";

/// Every "userlogo.*" in the logo folder.
QFileInfoList LogoFiles() {
    const QString folder = UserLogoFolder();
    // An empty path would make QDir list the current folder, and RemoveLogoFiles would then delete
    // matching files there.
    if (folder.isEmpty()) return {};
    return QDir(folder).entryInfoList({QString::fromLatin1(kLogoName) + QStringLiteral(".*")}, QDir::Files);
}

// Removes the logo under every extension, so an old userlogo.png does not remain beside a new
// userlogo.jpg.
void RemoveLogoFiles() {
    for (const QFileInfo& file : LogoFiles()) QFile::remove(file.filePath());
}

}  // namespace

QString UserLogoFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("VADRO_Project"));
}

// The suffix alone decides the type, without regard to case: "Photo.JPG" is sent as image/jpeg. An
// unlisted suffix gives an empty result just as an unreadable file does, so callers need one test
// only.
QString ImageDataUrl(const QString& file) {
    static const QHash<QString, QString> kTypes{{QStringLiteral("png"), QStringLiteral("image/png")},
                                                {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
                                                {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
                                                {QStringLiteral("gif"), QStringLiteral("image/gif")},
                                                {QStringLiteral("bmp"), QStringLiteral("image/bmp")}};
    const QString type = kTypes.value(QFileInfo(file).suffix().toLower());
    QFile in(file);
    if (type.isEmpty() || !in.open(QIODevice::ReadOnly)) return {};
    return QStringLiteral("data:%1;base64,%2").arg(type, QString::fromLatin1(in.readAll().toBase64()));
}

CConcreteInspRpt::CConcreteInspRpt(QString imagesFolder, QStringList imageNames, QString projectName,
                                   QString surveyDate, QWidget* parent, CDialogFolders* folders)
    : QDialog(parent),
      imagesFolder_(std::move(imagesFolder)),
      imageNames_(std::move(imageNames)),
      projectName_(std::move(projectName)),
      surveyDate_(std::move(surveyDate)),
      view_(new CReportView(this, folders)) {
    setWindowTitle(QStringLiteral("GPR Summary Report"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &CReportView::pageLoaded, this, &CConcreteInspRpt::OnDocumentComplete);
    connect(&view_->Bridge(), &CReportBridge::drawn, this, &CConcreteInspRpt::drawn);
    // The logo picture and the text in its place both open the picker, so it can be reached
    // whether or not a logo is shown.
    connect(&view_->Bridge(), &CReportBridge::clicked, this, [this](const QString& id) {
        if (id == QLatin1String("ButtonOK")) accept();
        if (id == QLatin1String("ButtonPdf")) OnButtonPdf();
        if (id == QLatin1String("ButtonClear")) ClearLogo();
        if (id == QLatin1String("userLogo") || id == QLatin1String("logoTxt")) PickLogo();
    });
    view_->LoadPage(QStringLiteral("qrc:/report/concrete.html"));
}

CConcreteInspRpt::~CConcreteInspRpt() = default;

void CConcreteInspRpt::OnDocumentComplete(bool ok) {
    // The page is filled once. A later load signal is ignored, so the gallery and the fields are
    // not sent a second time.
    if (!ok || pageFilled_) return;
    pageFilled_ = true;
    // The names come from the project: each is read only inside the work folder, and reaches the page
    // as a JSON text with the picture itself as a data address.
    QJsonArray files;
    for (const QString& name : imageNames_) {
        // CheckedJoin may give no path for a name. Such an image is skipped like one that cannot
        // be read, and the others keep their order.
        const auto path = CheckedJoin(imagesFolder_.toStdString(), name.toStdString());
        const QString src = path ? ImageDataUrl(QString::fromStdString(path->string())) : QString();
        if (src.isEmpty()) continue;
        files.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("src"), src}});
    }
    const QFileInfoList logos = LogoFiles();
    // An empty "logo" text stands for no logo. If several logo files exist, the first one listed
    // is used.
    const QJsonObject gallery{
        {QStringLiteral("files"), files},
        {QStringLiteral("logo"), logos.isEmpty() ? QString() : ImageDataUrl(logos.front().filePath())}};
    view_->PublishData(QString::fromLatin1(kGalleryDocument),
                       QJsonDocument(gallery).toJson(QJsonDocument::Compact));
    view_->CallPageFunction(QStringLiteral("receive_gallery"), {QString::fromLatin1(kGalleryDocument)});
    // Gives the page the dialog's button colour as background, so that it blends with the window
    // around it.
    view_->ExecPageScript(QStringLiteral("document.body.style.backgroundColor = '%1';")
                              .arg(palette().color(QPalette::Button).name()));
    view_->SetElementProperty(QStringLiteral("prjName"), projectName_, EElementProperty::Value);
    view_->SetElementProperty(QStringLiteral("surveyDate"), surveyDate_, EElementProperty::Value);
    view_->SetElementProperty(QStringLiteral("rptDate"), QDate::currentDate().toString(Qt::ISODate),
                              EElementProperty::Value);
}

void CConcreteInspRpt::PickLogo() {
    // Never the current folder: while a project is open that is its work folder, which goes with it.
    CDialogFolders* folders = view_->DialogFolders();
    // Without shared folders a temporary CDialogFolders supplies the start folder, and the choice
    // is then not remembered.
    QFileDialog dialog(this, QString(), folders ? folders->StartFolder() : CDialogFolders().StartFolder(),
                       QStringLiteral("logo images (*.png *.jpg *.gif *.bmp)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != kDialogOk || dialog.selectedFiles().isEmpty()) return;
    if (folders) folders->Remember(dialog.selectedFiles().front());
    const QString folder = UserLogoFolder();
    // The folder may not exist before the first logo is picked; mkpath also succeeds when it is
    // already there.
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    const QString picked = dialog.selectedFiles().front();
    const QString copy =
        QDir(folder).filePath(QString::fromLatin1(kLogoName) + QLatin1Char('.') + QFileInfo(picked).suffix());
    // The copy is made before the old logo goes: a failed copy keeps it, and so does picking the logo
    // file itself. The staged name is not one of the "userlogo.*" files.
    const QString staged = QDir(folder).filePath(QStringLiteral(".userlogo.new"));
    // QFile::copy does not overwrite, so a staged file left from an earlier attempt would make the
    // copy fail.
    QFile::remove(staged);
    if (!QFile::copy(picked, staged)) return;
    RemoveLogoFiles();
    // The rename does not overwrite either, which is why the old logo files are removed just
    // before it. If it fails, the staged copy is deleted and the page is not updated.
    if (!QFile::rename(staged, copy)) {
        QFile::remove(staged);
        return;
    }
    view_->CallPageFunction(QStringLiteral("updateLogo"), {ImageDataUrl(copy)});
}

// Calling updateLogo without an argument clears the picture on the page, while PickLogo passes it
// the new one.
void CConcreteInspRpt::ClearLogo() {
    view_->ExecPageScript(QStringLiteral("updateLogo();"));
    RemoveLogoFiles();
}

// The name is read from the page, since the user may have changed the one filled in at load. The
// script's result arrives in a callback, so the saving happens there. A missing field gives an
// empty text.
void CConcreteInspRpt::OnButtonPdf(std::function<void(bool)> done) {
    view_->ExecPageScript(
        QStringLiteral("(function(){var e=document.getElementById('prjName');return e?e.value:'';})();"),
        [this, done = std::move(done)](const QVariant& value) mutable {
            // After trimming, a name of spaces only counts as empty and the default title is used.
            // Slashes become underscores to keep the name a single file name.
            const QString name = value.toString().trimmed();
            SaveReportPdf(*view_,
                          name.isEmpty() ? QStringLiteral("GPR Summary Report")
                                         : QString(name).replace(QLatin1Char('/'), QLatin1Char('_')),
                          std::move(done));
        });
}

}  // namespace Orlo::ProjectManager
