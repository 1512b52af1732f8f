#pragma once
// The channel between the suite's programs: how a parent asks the viewers it started to quit or to
// save, how they answer, and how a command line reaches a viewer that already runs.
//
// Where. A program that receives messages listens on a local (Unix domain) socket
//     $XDG_RUNTIME_DIR/orlo/<program>.<pid>
// where <program> is the file name of the program as it was started (its argv[0] without folders) and
// <pid> its process id. When XDG_RUNTIME_DIR is unset, not absolute, not a real folder or not owned by
// the user, the folder is <temporary folder>/orlo-<uid> instead; and when another user (or a link, or a
// file) took that name first, <cache>/orlo-channels-<host name>, where <cache> is $XDG_CACHE_HOME or
// $HOME/.cache and only the user may write it. When that path would leave no room for a socket name
// within the socket path limit (a long home folder), or there is no such cache, the short per-user
// name <temporary folder>/orlo-<uid>-<n> (n from 1 to 8, the first not taken by someone else) is used;
// when none of these fits or is free, the error says to set XDG_RUNTIME_DIR to a short private folder.
// The folder is made with mode 0700; an existing one must be a real folder (no symbolic link) owned by
// the user, and is set back to 0700. The socket itself is 0600.
//
// Who. Both ends check the other's user id (SO_PEERCRED) as soon as the connection is made, before a
// byte of it is read: a connection from or to another user is closed unread.
//
// What. Each message, in either direction, is one frame: a 32-bit little-endian length followed by
// that many bytes of UTF-8 JSON holding one object. A length above 1 MiB (1,048,576), or a body that is
// not a JSON object with a text "msg", closes the connection.
//
// How much. A connection holds the frame it is reading (4 bytes and its body, taken when the length has
// arrived, exactly that size), what its socket reads ahead of it (kSocketReadAhead), and what the socket
// keeps of the bytes it passed on (at most as much as the frame). The frames being read by all the
// connections of a process hold at most kMaxBufferedBytes together: a connection whose frame would pass
// that is closed. So stalled peers cost at most twice kMaxBufferedBytes, and kSocketReadAhead and a few
// kilobytes a connection. A frame's memory goes as soon as it is handed on, a connection's when its peer
// goes.
//
// The objects are
//     {"msg": "UWM_PARENT_QUITTING", "wparam": <parent pid>, "lparam": 0}   parent: quit
//     {"msg": "UWM_PARENT_SAVING",   "wparam": <parent pid>, "lparam": 0}   parent: save your data
//     {"msg": "UWM_QUIT_RESPONSE",   "wparam": <child pid>,  "lparam": n}   child: answer to either
//     {"msg": "UWM_SAVE_RESPONSE",   "wparam": <child pid>,  "lparam": n}   child: answer to either
//     {"msg": "WM_COPYDATA", "dwData": 1, "argv": ["<program>", "<argument>", ...]}
//                                           parent: a new command line for a viewer that runs already
//     {"msg": "WM_COPYDATA", "wparam": <child pid>, "lparam": r}             child: taken, with result r
// An answer returns on the connection its request came on. n is 0 (this child refuses), 1 (this child
// is done) or anything else (every child is done). Unknown names are passed to the receiver, which
// ignores what it does not know; missing numbers read as 0.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QByteArray;
class QLocalServer;
class QLocalSocket;

namespace Orlo::Ipc {

/// The largest body of one frame.
inline constexpr std::uint32_t kMaxMessageBytes = 1u << 20;
/// The most that the frames being read hold together in one process: eight of the largest.
inline constexpr std::size_t kMaxBufferedBytes = std::size_t(8) * (4 + kMaxMessageBytes);
/// The most a connection's socket reads ahead of the frame it is reading.
inline constexpr std::size_t kSocketReadAhead = 16 * 1024;

/// The bytes the frames being read hold now, in all connections of this process.
std::size_t BufferedFrameBytes();

inline constexpr char kParentQuitting[] = "UWM_PARENT_QUITTING";
inline constexpr char kParentSaving[] = "UWM_PARENT_SAVING";
inline constexpr char kQuitResponse[] = "UWM_QUIT_RESPONSE";
inline constexpr char kSaveResponse[] = "UWM_SAVE_RESPONSE";
inline constexpr char kCopyData[] = "WM_COPYDATA";

/// One message of the channel (see the top of this header).
struct ChannelMessage {
    std::string msg;
    std::int64_t wparam = 0;
    std::int64_t lparam = 0;
    /// The copied-data message only: its kind (1, a command line) and the arguments.
    std::int64_t dwData = 0;
    std::vector<std::string> argv;
};

/// The frame of a message: length and JSON body. The copied-data request carries dwData and argv; every
/// other message wparam and lparam.
QByteArray EncodeMessage(const ChannelMessage& message);
/// The message a frame body holds, or nothing when it is not a JSON object with a text "msg".
std::optional<ChannelMessage> DecodeMessage(const QByteArray& body);

/// The private folder of this user's channels, made or checked as the top of this header says. Throws
/// CError (source "message_channel") when it cannot be made or is not safe.
std::string ChannelFolder();
/// The socket path of `program` (a path or a file name: its file name is used) running as `pid`.
/// Throws CError for an empty name or one the folder rules cannot hold.
std::string ChannelPath(const std::string& program, std::int64_t pid);

/// One end of a connection: sends frames and hands on the frames that arrive, until either end closes.
class CChannelConnection {
public:
    using MessageHandler = std::function<void(const ChannelMessage&)>;
    using ClosedHandler = std::function<void()>;

    /// Connects to the receiver listening at `path`; none when nobody listens there or the receiver
    /// belongs to another user.
    static std::unique_ptr<CChannelConnection> Connect(const std::string& path);
    /// Takes a socket just accepted, after its peer has been checked.
    explicit CChannelConnection(std::unique_ptr<QLocalSocket> socket);
    ~CChannelConnection();
    CChannelConnection(const CChannelConnection&) = delete;
    CChannelConnection& operator=(const CChannelConnection&) = delete;

    /// Called for each message that arrives; the handler may close the connection.
    void OnMessage(MessageHandler handler) { onMessage_ = std::move(handler); }
    /// Called once when the connection closes, from either end or for a bad frame. Neither handler may
    /// destroy the connection.
    void OnClosed(ClosedHandler handler) { onClosed_ = std::move(handler); }
    /// Queues the frame; false when the connection is closed.
    bool Send(const ChannelMessage& message);
    /// Sends what is queued, waiting at most `ms` milliseconds; false when it could not.
    bool Flush(int ms);
    /// Hands on at once what the other end has sent so far, without waiting for the event loop: for
    /// a caller that must see an answer before it looks at the sender's end.
    void Drain();
    bool IsOpen() const { return open_; }
    void Close();

private:
    void ReadFrames();
    void Closed();
    /// Gives back the frame being read.
    void DropFrame();

    std::unique_ptr<QLocalSocket> socket_;
    std::unique_ptr<QByteArray> buffer_;
    std::size_t filled_ = 0;  // bytes of the body read so far
    std::size_t held_ = 0;    // the frame being read (length field and body) as counted in the total
    MessageHandler onMessage_;
    ClosedHandler onClosed_;
    bool open_ = true;
};

/// Listens on this process's channel for the given program name and hands each message, with the
/// connection to answer on, to the handler. Runs in the thread's event loop; the socket goes with it.
class CChannelReceiver {
public:
    using Handler = std::function<void(const ChannelMessage&, CChannelConnection&)>;

    /// Throws CError (source "message_channel") when the folder is not safe or it cannot listen.
    CChannelReceiver(const std::string& program, Handler handler);
    ~CChannelReceiver();
    CChannelReceiver(const CChannelReceiver&) = delete;
    CChannelReceiver& operator=(const CChannelReceiver&) = delete;

    const std::string& Path() const { return path_; }

private:
    void Accept();

    std::string path_;
    Handler handler_;
    std::unique_ptr<QLocalServer> server_;
    std::vector<std::unique_ptr<CChannelConnection>> connections_;
};

/// True when the process at the other end of the connected socket runs as this process's user.
bool PeerIsSameUser(qintptr socketDescriptor);

}  // namespace Orlo::Ipc
