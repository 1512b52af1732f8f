#include "platform/ipc/message_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "utils/core/orlo_error.h"

namespace Orlo::Ipc {

namespace {

const char kSource[] = "message_channel";

[[noreturn]] void Fail(const std::string& what, int error = 0) {
    std::string text = what;
    if (error) text += std::string(": ") + std::strerror(error);
    throw CError(-1, text, 5, kSource);
}

// The folder is made if missing and then opened without following a link, so what is checked and set
// is the folder itself: a real folder of this user, mode 0700.
void MakePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        Fail("Cannot make the folder " + folder, errno);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) Fail("The channel folder is not a real folder: " + folder, errno);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const int statError = errno;
    if (!statted) {
        ::close(fd);
        Fail("Cannot read the folder " + folder, statError);
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        Fail("The channel folder belongs to another user: " + folder);
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        Fail("Cannot make the folder private: " + folder, error);
    }
    ::close(fd);
}

// XDG_RUNTIME_DIR is used only when it is an absolute path to a real folder of this user.
bool UsableRuntimeFolder(const char* folder) {
    if (!folder || folder[0] != '/') return false;
    struct stat st {};
    return ::lstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A folder in which no other user can make an entry: a real folder of this user that only its owner
// may write.
bool OnlyOursToWrite(const std::string& folder) {
    struct stat st {};
    return !folder.empty() && folder[0] == '/' && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether `path` is taken by something that is not a private folder of ours: another user's folder, a
// link, a file. Missing is not taken.
bool TakenByOther(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid();
}

// The home folder's cache, "$XDG_CACHE_HOME" or "$HOME/.cache", when only this user may write its
// parent: a folder nobody else can make first. Empty when there is none.
std::string PrivateCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
        const std::string folder = cache;
        return OnlyOursToWrite(folder) ? folder : std::string();
    }
    const char* home = std::getenv("HOME");
    if (!home || !OnlyOursToWrite(home)) return {};
    const std::string folder = std::string(home) + "/.cache";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return OnlyOursToWrite(folder) ? folder : std::string();
}

// The host's name, so that a home folder shared by several machines gives each its own channels.
std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    std::string host = name;
    for (char& c : host)
        if (c == '/') c = '_';
    return host;
}

// The frames being read, in all connections of the process.
std::atomic<std::size_t> bufferedFrames{0};

// Room a channel folder must leave in a socket path for "/<program>.<pid>": a program name of up to 24
// characters and a process id of up to 10 digits.
constexpr std::size_t kSocketNameRoom = 1 + 24 + 1 + 10;

bool LeavesRoomForSockets(const std::string& folder) {
    return folder.size() + kSocketNameRoom < sizeof(sockaddr_un::sun_path);
}

std::string FileNameOf(const std::string& program) {
    const std::size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

}  // namespace

QByteArray EncodeMessage(const ChannelMessage& message) {
    QJsonObject object;
    object.insert(QStringLiteral("msg"), QString::fromStdString(message.msg));
    if (message.msg == kCopyData && !message.argv.empty()) {
        object.insert(QStringLiteral("dwData"), static_cast<qint64>(message.dwData));
        QJsonArray argv;
        for (const std::string& a : message.argv) argv.append(QString::fromStdString(a));
        object.insert(QStringLiteral("argv"), argv);
    } else {
        object.insert(QStringLiteral("wparam"), static_cast<qint64>(message.wparam));
        object.insert(QStringLiteral("lparam"), static_cast<qint64>(message.lparam));
    }
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const auto size = static_cast<std::uint32_t>(body.size());
    QByteArray frame;
    frame.reserve(4 + body.size());
    for (int i = 0; i < 4; ++i) frame.append(static_cast<char>((size >> (8 * i)) & 0xFFu));
    frame.append(body);
    return frame;
}

std::optional<ChannelMessage> DecodeMessage(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue msg = object.value(QStringLiteral("msg"));
    if (!msg.isString()) return std::nullopt;
    ChannelMessage message;
    message.msg = msg.toString().toStdString();
    const auto number = [&](const char* key) {
        return static_cast<std::int64_t>(object.value(QLatin1String(key)).toInteger());
    };
    message.wparam = number("wparam");
    message.lparam = number("lparam");
    message.dwData = number("dwData");
    for (const QJsonValue& a : object.value(QStringLiteral("argv")).toArray()) {
        if (!a.isString()) return std::nullopt;
        message.argv.push_back(a.toString().toStdString());
    }
    return message;
}

std::string ChannelFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (UsableRuntimeFolder(runtime)) {
        folder = std::string(runtime) + "/orlo";
    } else {
        // The temporary folder is shared: the name is predictable, so the checks of MakePrivateFolder
        // are what keeps another user's folder or link from being used. One that another user made first
        // (or a link, or a file in its place) would keep this user's programs from talking at all: then
        // the channels go to a folder of the home folder's cache that only this user can make. Every
        // program of this user sees the same taken name, so they all agree on the folder.
        const std::string shared = QDir::tempPath().toStdString() + "/orlo-" + std::to_string(::geteuid());
        folder = shared;
        if (TakenByOther(folder)) {
            const std::string cache = PrivateCacheFolder();
            folder = cache.empty() ? std::string() : cache + "/orlo-channels-" + HostName();
            // A long home folder leaves no room for a socket's name: a short name of the user's own in
            // the temporary folder then, the first that nobody else took, so that every program of the
            // user finds the same one.
            if (folder.empty() || !LeavesRoomForSockets(folder)) {
                folder.clear();
                for (int n = 1; n <= 8 && folder.empty(); ++n) {
                    const std::string candidate = shared + "-" + std::to_string(n);
                    if (!TakenByOther(candidate)) folder = candidate;
                }
            }
            if (folder.empty())
                Fail("The channel folder " + shared +
                     " belongs to another user, and there is no private folder in its place; set "
                     "XDG_RUNTIME_DIR to a short folder that only you may write");
        }
    }
    if (!LeavesRoomForSockets(folder))
        Fail("The channel folder " + folder +
             " is too long for a socket path; set XDG_RUNTIME_DIR (or TMPDIR) to a short folder that only "
             "you may write");
    MakePrivateFolder(folder);
    return folder;
}

std::string ChannelPath(const std::string& program, std::int64_t pid) {
    const std::string name = FileNameOf(program);
    if (name.empty() || name == "." || name == "..") Fail("No program name for a channel: " + program);
    std::string path = ChannelFolder() + "/" + name + "." + std::to_string(pid);
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        Fail("The channel path is too long: " + path +
             "; set XDG_RUNTIME_DIR to a short folder that only you may write");
    return path;
}

bool PeerIsSameUser(qintptr socketDescriptor) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

std::unique_ptr<CChannelConnection> CChannelConnection::Connect(const std::string& path) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QString::fromStdString(path));
    // A local connect is made or refused at once; the wait only covers a receiver whose backlog is full.
    if (!socket->waitForConnected(1000)) return nullptr;
    if (!PeerIsSameUser(socket->socketDescriptor())) {
        socket->abort();
        return nullptr;
    }
    return std::make_unique<CChannelConnection>(std::move(socket));
}

std::size_t BufferedFrameBytes() {
    return bufferedFrames.load();
}

CChannelConnection::CChannelConnection(std::unique_ptr<QLocalSocket> socket)
    : socket_(std::move(socket)), buffer_(std::make_unique<QByteArray>()) {
    // The kernel keeps what the peer sent beyond this until the frame being read wants it.
    socket_->setReadBufferSize(static_cast<qint64>(kSocketReadAhead));
    QObject::connect(socket_.get(), &QLocalSocket::readyRead, socket_.get(), [this] { ReadFrames(); });
    QObject::connect(socket_.get(), &QLocalSocket::disconnected, socket_.get(), [this] { Closed(); });
    // What arrived before the handlers were connected is read on the next turn of the event loop.
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            socket_.get(), [this] { ReadFrames(); }, Qt::QueuedConnection);
    if (socket_->state() != QLocalSocket::ConnectedState) open_ = false;
}

CChannelConnection::~CChannelConnection() {
    onClosed_ = nullptr;
    onMessage_ = nullptr;
    socket_->disconnect();
    socket_->abort();
    DropFrame();
}

void CChannelConnection::DropFrame() {
    bufferedFrames -= held_;
    held_ = 0;
    filled_ = 0;
    buffer_->clear();  // gives the memory back, not only the size
}

bool CChannelConnection::Send(const ChannelMessage& message) {
    if (!open_) return false;
    const QByteArray frame = EncodeMessage(message);
    return socket_->write(frame) == frame.size();
}

bool CChannelConnection::Flush(int ms) {
    while (open_ && socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(ms)) return false;
    }
    return open_;
}

void CChannelConnection::Drain() {
    // Each wait that finds data reads it and hands it on through readyRead.
    while (open_ && socket_->waitForReadyRead(0)) {
    }
}

void CChannelConnection::Close() {
    if (!open_) return;
    socket_->abort();
    Closed();
}

void CChannelConnection::Closed() {
    if (!open_) return;
    open_ = false;
    // What the peer left half sent goes with it, before the connection itself is dropped.
    DropFrame();
    if (onClosed_) onClosed_();
}

void CChannelConnection::ReadFrames() {
    char header[4];
    while (open_) {
        if (held_ == 0) {
            // The length first: the frame's memory is taken only once it is known, and only that much.
            if (socket_->bytesAvailable() < 4) return;
            if (socket_->read(header, 4) != 4) {
                Close();
                return;
            }
            const auto* p = reinterpret_cast<const unsigned char*>(header);
            const std::uint32_t length =
                p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            if (length > kMaxMessageBytes) {
                Close();
                return;
            }
            // Counted with its length field, so that an empty body is a frame being read too.
            const std::size_t wanted = 4 + std::size_t(length);
            // The process's total over the bound: this connection goes, the others keep theirs.
            if (bufferedFrames.fetch_add(wanted) + wanted > kMaxBufferedBytes) {
                bufferedFrames -= wanted;
                Close();
                return;
            }
            held_ = wanted;
            buffer_->resize(static_cast<qsizetype>(length));
            filled_ = 0;
        }
        const std::size_t body = held_ - 4;
        if (filled_ < body) {
            const qint64 got = socket_->read(buffer_->data() + filled_, static_cast<qint64>(body - filled_));
            if (got < 0) {
                Close();
                return;
            }
            filled_ += static_cast<std::size_t>(got);
            if (filled_ < body) return;
        }
        const std::optional<ChannelMessage> message = DecodeMessage(*buffer_);
        DropFrame();
        if (!message) {
            Close();
            return;
        }
        if (onMessage_) onMessage_(*message);
    }
}

CChannelReceiver::CChannelReceiver(const std::string& program, Handler handler)
    : path_(ChannelPath(program, ::getpid())),
      handler_(std::move(handler)),
      server_(std::make_unique<QLocalServer>()) {
    // A socket left at this path belongs to an ended process of the same id: ours to replace.
    QLocalServer::removeServer(QString::fromStdString(path_));
    if (!server_->listen(QString::fromStdString(path_)))
        Fail("Cannot listen on " + path_ + ": " + server_->errorString().toStdString());
    // The folder already keeps others out; the socket's own bits say the same.
    if (::chmod(path_.c_str(), 0600) != 0) Fail("Cannot make the channel private: " + path_, errno);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { Accept(); });
}

CChannelReceiver::~CChannelReceiver() {
    connections_.clear();
    server_->close();  // removes the socket file
}

void CChannelReceiver::Accept() {
    while (QLocalSocket* accepted = server_->nextPendingConnection()) {
        accepted->setParent(nullptr);
        std::unique_ptr<QLocalSocket> socket(accepted);
        // The peer is checked before anything it sent is read.
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connections_.push_back(std::make_unique<CChannelConnection>(std::move(socket)));
        CChannelConnection* connection = connections_.back().get();
        connection->OnMessage([this, connection](const ChannelMessage& m) { handler_(m, *connection); });
        connection->OnClosed([this, connection] {
            // Dropped on the next turn of the loop: the connection is still inside its own call here.
            QMetaObject::invokeMethod(
                server_.get(),
                [this, connection] {
                    std::erase_if(connections_,
                                  [connection](const auto& c) { return c.get() == connection; });
                },
                Qt::QueuedConnection);
        });
    }
}

}  // namespace Orlo::Ipc
