#pragma once
// The host of the printable report pages: a web view whose pages are the program's resources. The
// program talks to a page only by running short script texts, setting properties of its elements and
// calling named page functions; bulk data goes to the page as JSON documents that the page fetches
// from the program's own scheme, never spliced into script text. The page calls back through the
// object "native" of a web channel.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWebEngineView>
#include <functional>
#include <memory>

class QPrinter;
class QWebEngineProfile;

namespace Orlo::ProjectManager {

class CDialogFolders;

/// The scheme of the program's report data ("orlo-data:NAME").
inline constexpr const char* kReportDataScheme = "orlo-data";

/// Registers the program's report scheme with the web engine and asks for the shared drawing context it
/// needs. Must run before the QApplication is made (the program's main function calls it first). For the
/// system administrator it also turns the engine's process sandbox off: the engine refuses to start as
/// root with it on, and the pages it would guard are the program's own, every other address refused.
void RegisterReportSchemes();

/// Why the web engine cannot start in this process (empty when it can): started as root with its
/// sandbox on, or its helper program missing. The engine ends the whole program in either case, so a
/// report window asks first.
QString ReportEngineProblem();
/// For tests that make the engine fail: while it lives, ReportEngineProblem answers with `check` instead
/// of looking (an empty one: the real check). Gone with the block that made it; scopes nest.
using ReportEngineCheck = std::function<QString()>;
class CScopedReportEngineCheck {
public:
    explicit CScopedReportEngineCheck(ReportEngineCheck check);
    ~CScopedReportEngineCheck();
    CScopedReportEngineCheck(const CScopedReportEngineCheck&) = delete;
    CScopedReportEngineCheck& operator=(const CScopedReportEngineCheck&) = delete;

private:
    friend QString ReportEngineProblem();

    ReportEngineCheck check_;
    CScopedReportEngineCheck* outer_;
};

/// What SetElementProperty sets.
enum class EElementProperty { InnerText = 0, OuterHtml = 1, Value = 2, SelectedIndex = 3, Disabled = 4 };

/// The object the pages reach as `native` through the web channel.
class CReportBridge : public QObject {
    Q_OBJECT
public:
    explicit CReportBridge(QObject* parent = nullptr) : QObject(parent) {}
    /// A warning box over the report window, from the page.
    Q_INVOKABLE void NativeMsgBox(const QString& text);
    /// The page has drawn what it was sent.
    Q_INVOKABLE void Drawn() { emit drawn(); }
    /// A button of the page was clicked.
    Q_INVOKABLE void Clicked(const QString& id) { emit clicked(id); }
    /// The page's pictures for an export, as PNG data addresses (the legend empty when not asked for).
    Q_INVOKABLE void ImagesReady(const QString& raw, const QString& legend) { emit imagesReady(raw, legend); }
    /// A select of the page changed to `index`.
    Q_INVOKABLE void Selected(const QString& id, int index) { emit selected(id, index); }

signals:
    void messageShown(const QString& text);
    void drawn();
    void clicked(const QString& id);
    void selected(const QString& id, int index);
    void imagesReady(const QString& raw, const QString& legend);
};

/// The web view of a report page, with its own private profile: every request outside qrc:, the data
/// scheme and the page's own in-memory images is refused (and noted), pages may not reach the network
/// or local files.
class CReportView : public QWebEngineView {
    Q_OBJECT
public:
    /// `folders` (may be none) are where the page's save dialogs start and what they remember.
    explicit CReportView(QWidget* parent = nullptr, CDialogFolders* folders = nullptr);
    ~CReportView() override;

    /// Loads a page of the program's resources, e.g. "qrc:/report/bridge_deck.html".
    void LoadPage(const QString& url);
    /// The document "orlo-data:NAME" answers with from now on.
    void PublishData(const QString& name, const QByteArray& json);
    /// The addresses the interceptor refused, in order.
    const QStringList& BlockedRequests() const;
    CReportBridge& Bridge() { return *bridge_; }
    /// Where the page's save dialogs start; none: the home folder, and nothing remembered.
    CDialogFolders* DialogFolders() const { return folders_; }

    /// Runs a short script in the page; `done` (may be empty) gets its result later.
    void ExecPageScript(const QString& script, std::function<void(const QVariant&)> done = {});
    /// Sets a property of the element with id `id` (nothing when the page lacks it).
    void SetElementProperty(const QString& id, const QString& text, EElementProperty kind);
    /// Calls the page function `name` with JSON-encodable arguments; `done` gets its result.
    void CallPageFunction(const QString& name, const QVariantList& arguments,
                          std::function<void(const QVariant&)> done = {});

signals:
    void pageLoaded(bool ok);

private:
    /// The page's print request: the print dialog, then the page on the printer chosen.
    void Print();

private:
    class Interceptor;
    class DataHandler;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<Interceptor> interceptor_;
    std::unique_ptr<DataHandler> data_;
    std::unique_ptr<QPrinter> printer_;
    CReportBridge* bridge_;
    CDialogFolders* folders_;
};

/// A file to write, chosen in a save dialog run through the program's dialog seam, proposing `proposed`
/// with `suffix` added to a name typed without one. An existing file is replaced only when the user says
/// so. Empty when cancelled. The dialog starts in `folders`' start folder and the choice is remembered
/// there (none: the home folder, nothing remembered).
QString AskSavePath(QWidget* parent, CDialogFolders* folders, const QString& filter, const QString& suffix,
                    const QString& proposed);

/// Text safe to put between tags or in a quoted attribute of page markup.
QString HtmlEscaped(const QString& text);

}  // namespace Orlo::ProjectManager
