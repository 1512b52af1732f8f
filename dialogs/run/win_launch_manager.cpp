#include "dialogs/run/win_launch_manager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ipc/message_channel.h"
#include "utils/core/orlo_error.h"

namespace Orlo {

namespace {

using Ipc::ChannelMessage;

// How often a child that does not listen yet (it has only just started) is tried again.
constexpr int kConnectRetryMs = 20;

// One exchange with some children: each is sent a request on its channel as soon as it listens, and a
// local event loop runs until the caller's handlers decide, or until no answer came for `timeout`.
// User input is held back meanwhile, so the user cannot start the same thing again from inside.
class Exchange {
public:
    struct Child {
        QProcess* process = nullptr;
        std::string path;
        /// An answer from this child; may call Finish.
        std::function<void(const ChannelMessage&)> onAnswer;
        /// The child's connection closed, or its process ended, before Finish; after the answers it
        /// sent were handed on.
        std::function<void()> onGone;
        std::unique_ptr<Ipc::CChannelConnection> connection;
    };

    Exchange(ChannelMessage request, std::chrono::milliseconds timeout)
        : request_(std::move(request)), timeout_(timeout) {}

    void Add(Child child) { children_.push_back(std::move(child)); }

    void Finish(bool result) {
        if (result_) return;
        result_ = result;
        loop_.quit();
    }

    bool Run() {
        QObject guard;  // every connection made here ends with this call
        QTimer silence;
        silence.setSingleShot(true);
        QObject::connect(&silence, &QTimer::timeout, &guard, [this] { Finish(false); });
        silence_ = &silence;
        for (Child& c : children_) {
            Child* child = &c;
            QObject::connect(c.process, &QProcess::finished, &guard, [this, child] {
                // Whatever it said before it ended counts first.
                if (child->connection) child->connection->Drain();
                if (!result_ && child->onGone) child->onGone();
            });
        }
        QTimer retry;
        retry.setInterval(kConnectRetryMs);
        QObject::connect(&retry, &QTimer::timeout, &guard, [this, &retry] {
            if (ConnectAll()) retry.stop();
        });
        silence.start(timeout_);
        if (!ConnectAll()) retry.start();
        if (!result_) loop_.exec(QEventLoop::ExcludeUserInputEvents);
        silence_ = nullptr;
        return result_.value_or(false);
    }

private:
    // True when every child still running has a connection.
    bool ConnectAll() {
        bool all = true;
        for (Child& c : children_) {
            if (c.connection || c.process->state() == QProcess::NotRunning) continue;
            c.connection = Ipc::CChannelConnection::Connect(c.path);
            if (!c.connection) {
                all = false;
                continue;
            }
            Child* child = &c;
            c.connection->OnMessage([this, child](const ChannelMessage& m) {
                if (result_) return;
                if (silence_) silence_->start(timeout_);
                child->onAnswer(m);
            });
            c.connection->OnClosed([this, child] {
                if (!result_ && child->onGone) child->onGone();
            });
            c.connection->Send(request_);
        }
        return all;
    }

    ChannelMessage request_;
    std::chrono::milliseconds timeout_;
    std::vector<Child> children_;
    QEventLoop loop_;
    QTimer* silence_ = nullptr;
    std::optional<bool> result_;
};

std::int64_t OwnPid() {
    return QCoreApplication::applicationPid();
}

}  // namespace

CWinLaunchManager::CWinLaunchManager() = default;

CWinLaunchManager::~CWinLaunchManager() {
    try {
        CloseAll();
    } catch (...) {  // a destructor reports nothing; the children are handed on below either way
    }
    for (auto& [program, process] : children_) {
        if (process->state() == QProcess::NotRunning) continue;
        // Destroying a running QProcess would kill its child. It lives on instead until the child
        // ends (it reaps the child then) and then goes itself.
        QProcess* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    }
    children_.clear();
}

bool CWinLaunchManager::LaunchApp(const std::string& program, const std::string& arguments) {
    return launch_app(program, arguments, false, false);
}

bool CWinLaunchManager::LaunchApp(const std::string& program, const std::string& arguments, bool keep) {
    return launch_app(program, arguments, keep, false);
}

bool CWinLaunchManager::SwitchToApp(const std::string& program, const std::string& arguments, bool keep) {
    return launch_app(program, arguments, keep, true);
}

bool CWinLaunchManager::RegisterApp(IProjectObserver*, const std::string&) {
    return false;
}

bool CWinLaunchManager::SwitchToWindow(const std::string&) {
    return false;
}

bool CWinLaunchManager::GetProcessInformation(const std::string& program, std::int64_t& pid) const {
    const auto it = children_.find(program);
    if (it == children_.end()) return false;
    if (it->second->state() == QProcess::NotRunning) {
        children_.erase(it);
        return false;
    }
    pid = it->second->processId();
    return true;
}

bool CWinLaunchManager::launch_app(const std::string& program, const std::string& arguments, bool keep,
                                   bool wait) {
    const std::vector<std::string> split = SplitArguments(arguments);
    QStringList args;
    for (const std::string& a : split) args << QString::fromStdString(a);

    std::int64_t pid = 0;
    if (GetProcessInformation(program, pid)) {
        // The viewer runs already: it gets the new command line and opens what it names itself.
        ChannelMessage handOver{Ipc::kCopyData, 0, 0, 1, {program}};
        handOver.argv.insert(handOver.argv.end(), split.begin(), split.end());
        try {
            Exchange exchange(handOver, timeout_);
            exchange.Add({children_.at(program).get(), Ipc::ChannelPath(program, pid),
                          [&exchange](const ChannelMessage& m) {
                              if (m.msg == Ipc::kCopyData) exchange.Finish(true);
                          },
                          [&exchange] { exchange.Finish(false); }, nullptr});
            exchange.Run();
        } catch (const CError&) {  // no safe channel: the viewer cannot be told
        }
        return false;
    }

    auto process = std::make_unique<QProcess>();
    process->setProgram(QString::fromStdString(program));
    process->setArguments(args);
    // The child shares this program's terminal, as a program started from a desktop does; nothing of
    // its output piles up here.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    if (!wait && !keep) {
        // Nothing of it is kept: it is started detached (Qt forks twice, so init reaps it).
        return process->startDetached();
    }
    process->start();
    if (!process->waitForStarted(-1)) return false;
    if (wait) {
        if (process->state() != QProcess::NotRunning) {
            QEventLoop loop;
            QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        return true;
    }
    children_.emplace(program, std::move(process));
    return true;
}

bool CWinLaunchManager::PostMessageToApp(const std::string& program, const std::string& message,
                                         std::int64_t lparam) {
    std::int64_t pid = 0;
    if (!GetProcessInformation(program, pid)) return false;
    try {
        auto connection = Ipc::CChannelConnection::Connect(Ipc::ChannelPath(program, pid));
        return connection && connection->Send({message, OwnPid(), lparam, 0, {}}) && connection->Flush(1000);
    } catch (const CError&) {
        return false;
    }
}

bool CWinLaunchManager::AskChildren(const char* message, bool quitting) {
    struct Awaited {
        std::string program;
        bool answered = false;  // answered 1; when quitting, now awaited to end
        bool done = false;
    };
    std::vector<Awaited> awaited;
    std::vector<QProcess*> processes;
    for (auto it = children_.begin(); it != children_.end();) {
        if (it->second->state() == QProcess::NotRunning) {
            it = children_.erase(it);
            continue;
        }
        awaited.push_back({it->first});
        processes.push_back(it->second.get());
        ++it;
    }
    if (awaited.empty()) return true;

    Exchange exchange({message, OwnPid(), 0, 0, {}}, timeout_);
    std::size_t remaining = awaited.size();
    const auto childDone = [&](Awaited& a) {
        if (a.done) return;
        a.done = true;
        if (--remaining == 0) exchange.Finish(true);
    };
    try {
        for (std::size_t i = 0; i < awaited.size(); ++i) {
            Awaited* a = &awaited[i];
            QProcess* process = processes[i];
            exchange.Add({process, Ipc::ChannelPath(a->program, process->processId()),
                          [&, a, process](const ChannelMessage& m) {
                              if (m.msg != Ipc::kQuitResponse && m.msg != Ipc::kSaveResponse)
                                  return;  // dropped
                              if (m.lparam == 0) {
                                  exchange.Finish(false);
                              } else if (m.lparam == 1) {
                                  // Done with this child; one that quits is done once it has ended.
                                  a->answered = true;
                                  if (!quitting || process->state() == QProcess::NotRunning) childDone(*a);
                              } else {
                                  exchange.Finish(true);
                              }
                          },
                          [&, a, process] {
                              // Gone without an answer: no answer, the wait is over. Gone after answering
                              // that it quits: what was awaited.
                              if (!a->answered)
                                  exchange.Finish(false);
                              else if (quitting && process->state() == QProcess::NotRunning)
                                  childDone(*a);
                          },
                          nullptr});
        }
    } catch (const CError&) {
        return false;  // no safe channel folder: nobody can be asked
    }
    const bool result = exchange.Run();
    if (quitting) {
        for (const Awaited& a : awaited) {
            if (a.done) children_.erase(a.program);
        }
    }
    return result;
}

bool CWinLaunchManager::CloseAll() {
    return AskChildren(_uwm_parent_quitting, true);
}

bool CWinLaunchManager::SaveAll() {
    return AskChildren(_uwm_parent_saving, false);
}

}  // namespace Orlo
