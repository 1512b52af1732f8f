/*
 * Hosts the report pages in a web view with its own profile, request filter and data scheme.
 * RegisterReportSchemes has to run before the application object exists, and ReportEngineProblem
 * should be asked before a view is created. A window then loads a page, publishes JSON under a
 * name and calls a page function, which fetches that document through the data handler. Calls into
 * the page are built as script text with JSON-encoded arguments, while the page answers through
 * the bridge object, whose signals the windows connect to.
 */
#include "apps/project_manager/reports/report_host.h"

#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <atomic>
#include <utility>

#include "apps/project_manager/dialogs/dialog_folders.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kDisableSandbox = "QTWEBENGINE_DISABLE_SANDBOX";

bool RunsAsRoot() {
    return ::geteuid() == 0;
}

/// The engine is told to run without its sandbox by the variable (any value) or a Chromium switch.
bool SandboxOff() {
    return qEnvironmentVariableIsSet(kDisableSandbox) ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

/// Where the engine looks for its helper program: the folder the variable names, else Qt's folder of
/// helper programs, else the program's own folder.
bool EngineHelperFound() {
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    // A path named in the environment decides alone: if it is not executable, the folders below
    // are not tried.
    if (!named.isEmpty()) return QFileInfo(named).isExecutable();
    const QString helper = QStringLiteral("QtWebEngineProcess");
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath), QCoreApplication::applicationDirPath()})
        if (!folder.isEmpty() && QFileInfo(QDir(folder).filePath(helper)).isExecutable()) return true;
    return false;
}

QString RealEngineProblem() {
    if (RunsAsRoot() && !SandboxOff())
        return QStringLiteral("The report engine cannot run as root with its sandbox on.");
    if (!EngineHelperFound())
        return QStringLiteral("The report engine's helper program (QtWebEngineProcess) is not installed.");
    return {};
}

// Points to the innermost living check, or is null when none is in force.
std::atomic<CScopedReportEngineCheck*> engineCheck{nullptr};

}  // namespace

QString ReportEngineProblem() {
    const CScopedReportEngineCheck* scope = engineCheck.load();
    // A scope holding an empty function falls through to the real check, not to an outer scope.
    return scope && scope->check_ ? scope->check_() : RealEngineProblem();
}

// The outer scope is read in the initialiser list, before the body overwrites the pointer. With A
// and then B alive, B is in force; leaving B restores A, and leaving A restores null. Scopes must
// therefore end in reverse order of creation.
CScopedReportEngineCheck::CScopedReportEngineCheck(ReportEngineCheck check)
    : check_(std::move(check)), outer_(engineCheck.load()) {
    engineCheck = this;
}

CScopedReportEngineCheck::~CScopedReportEngineCheck() {
    engineCheck = outer_;
}

void RegisterReportSchemes() {
    // The web engine shares the application's drawing context; it must be asked for up front.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses root with its sandbox on, and ends the program when the first page is made.
    if (RunsAsRoot() && !SandboxOff()) qputenv(kDisableSandbox, "1");
    // An unknown scheme comes back with an empty name, so equal names mean an earlier call has
    // already registered it.
    if (QWebEngineUrlScheme::schemeByName(kReportDataScheme).name() == kReportDataScheme) return;
    QWebEngineUrlScheme scheme(kReportDataScheme);
    // Path syntax means the address has no host part: in "orlo-data:pavement_report" the path is
    // "pavement_report", the key that DataHandler looks up.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void CReportBridge::NativeMsgBox(const QString& text) {
    // Emitted before the box opens, so listeners get the text without waiting for the user to
    // dismiss it.
    emit messageShown(text);
    auto* owner = qobject_cast<QWidget*>(parent());
    ShowMessageBox(owner ? owner->window() : nullptr, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

/// Lets the program's own schemes through and refuses, and notes, everything else: a report page never
/// reaches the network or the file system.
class CReportView::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        // Returning without calling block lets the request proceed. The data and blob schemes are
        // needed for content the page holds in memory, such as generated pictures.
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String(kReportDataScheme) ||
            scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
            return;
        blocked.push_back(info.requestUrl().toString());
        info.block(true);
    }
    QStringList blocked;
};

/// Answers "orlo-data:NAME" with the JSON document published under NAME.
class CReportView::DataHandler : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto found = documents.constFind(job->requestUrl().path());
        if (found == documents.constEnd()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        // The reply is read after this method returns, so the buffer is parented to the job and
        // goes away with it. The data is set before opening because QBuffer ignores setData while
        // open.
        auto* buffer = new QBuffer(job);
        buffer->setData(*found);
        buffer->open(QIODevice::ReadOnly);
        job->reply("application/json", buffer);
    }
    QHash<QString, QByteArray> documents;
};

CReportView::CReportView(QWidget* parent, CDialogFolders* folders)
    : QWebEngineView(parent),
      profile_(std::make_unique<QWebEngineProfile>()),
      interceptor_(std::make_unique<Interceptor>()),
      data_(std::make_unique<DataHandler>()),
      bridge_(new CReportBridge(this)),
      folders_(folders) {
    // The filter and the data handler belong to the profile, so they are in place before the page
    // is created on it and can load anything.
    profile_->setUrlRequestInterceptor(interceptor_.get());
    profile_->installUrlSchemeHandler(kReportDataScheme, data_.get());
    auto* page = new QWebEnginePage(profile_.get(), this);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    auto* channel = new QWebChannel(page);
    // Page scripts find the bridge under this name, so it must match the one they use.
    channel->registerObject(QStringLiteral("native"), bridge_);
    page->setWebChannel(channel);
    setPage(page);
    // The pages show no context menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(page, &QWebEnginePage::loadFinished, this, &CReportView::pageLoaded);
    connect(page, &QWebEnginePage::printRequested, this, &CReportView::Print);
}

void CReportView::Print() {
    if (printer_) return;  // one print at a time
    // Printing goes on after print() returns, so the printer is a member and is released on
    // printFinished. Until then it also marks a print as running, which is why a cancelled dialog
    // must reset it. The single-shot connection keeps handlers from piling up over several prints.
    printer_ = std::make_unique<QPrinter>();
    QPrintDialog dialog(printer_.get(), window());
    if (RunModal(dialog) != kDialogOk) {
        printer_.reset();
        return;
    }
    connect(
        this, &QWebEngineView::printFinished, this, [this] { printer_.reset(); }, Qt::SingleShotConnection);
    print(printer_.get());
}

CReportView::~CReportView() {
    // The page must go before the profile it was made on.
    delete page();
}

void CReportView::LoadPage(const QString& url) {
    page()->load(QUrl(url));
}

void CReportView::PublishData(const QString& name, const QByteArray& json) {
    // Publishing under a name in use replaces the document for later requests.
    data_->documents.insert(name, json);
}

const QStringList& CReportView::BlockedRequests() const {
    return interceptor_->blocked;
}

void CReportView::ExecPageScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (done)
        page()->runJavaScript(script, std::move(done));
    else
        page()->runJavaScript(script);
}

void CReportView::SetElementProperty(const QString& id, const QString& text, EElementProperty kind) {
    // Indexed by EElementProperty, so the order must follow the enum's values. The value setter
    // also writes the attribute, because the property alone does not show up in the page's markup.
    static const char* const kSetters[] = {
        "e.textContent = t;",
        "e.outerHTML = t;",
        "e.value = t; e.setAttribute('value', t);",
        "e.selectedIndex = parseInt(t, 10);",
        "e.disabled = (t === 'true');",
    };
    const auto index = static_cast<size_t>(kind);
    if (index >= std::size(kSetters)) return;
    // The id and the text travel as JSON string literals, so nothing in them is read as script.
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{id, text}).toJson(QJsonDocument::Compact));
    // Both placeholders are filled by one arg call. With two chained calls, a text containing "%1"
    // or "%2" could be taken for a placeholder.
    ExecPageScript(QStringLiteral("(function(a){var e=document.getElementById(a[0]);var t=a[1];"
                                  "if(e){%1}})(%2);")
                       .arg(QLatin1String(kSetters[index]), args));
}

void CReportView::CallPageFunction(const QString& name, const QVariantList& arguments,
                                   std::function<void(const QVariant&)> done) {
    const QString args = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact));
    // A QJsonDocument holds an array or an object at its top level, so the name is wrapped in an
    // array and the script reads n[0]. A function the page lacks gives undefined instead of a
    // script error.
    const QString quotedName =
        QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    ExecPageScript(QStringLiteral("(function(n,a){var f=window[n[0]];return typeof f==='function'?"
                                  "f.apply(window,a):undefined;})(%1,%2);")
                       .arg(quotedName, args),
                   std::move(done));
}

QString AskSavePath(QWidget* parent, CDialogFolders* folders, const QString& filter, const QString& suffix,
                    const QString& proposed) {
    const QString start = folders ? folders->StartFolder() : QDir::homePath();
    const QString path =
        AskSaveFileName(parent, QString(), start, filter, suffix, proposed, QStringLiteral("VADRO_Project"));
    if (folders) folders->Remember(path);
    return path;
}

QString HtmlEscaped(const QString& text) {
    // toHtmlEscaped leaves single quotes alone, so they are replaced separately. This comes
    // second; otherwise the ampersand of the inserted entity would itself be escaped.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

}  // namespace Orlo::ProjectManager
