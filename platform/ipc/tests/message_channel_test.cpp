#include "platform/ipc/message_channel.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes its allocator has handed out and not had back (its own header is not
// installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::Ipc;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Turns the event loop until `done`; the limit only keeps a broken build from hanging the run.
bool SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

std::string Mode(const fs::path& p) {
    std::string mode = RunCommand("stat -c %a '" + p.string() + "'");
    while (!mode.empty() && mode.back() == '\n') mode.pop_back();
    return mode;
}

// Points the channel at a scratch runtime folder and puts the environment back afterwards.
class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME", "XDG_CACHE_HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    ~ChannelTest() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    // The channel folder's modes are set by the code under test; the scratch folder stays removable.
    ScratchDir runtime_{"orlo-ipc"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A frame whose length field says `length`; by default the body's true length.
QByteArray Frame(const QByteArray& body, std::optional<std::uint32_t> claimed = std::nullopt) {
    const std::uint32_t length = claimed.value_or(static_cast<std::uint32_t>(body.size()));
    QByteArray frame;
    for (int i = 0; i < 4; ++i) frame.append(static_cast<char>((length >> (8 * i)) & 0xFF));
    return frame + body;
}

// Sends raw bytes to a receiver and reports what came back: an answer, or the connection closed.
struct RawResult {
    bool closed = false;
    std::optional<ChannelMessage> answer;
};
RawResult SendRaw(const std::string& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    EXPECT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    QByteArray in;
    RawResult result;
    SpinUntil([&] {
        in.append(socket.readAll());
        result.closed = socket.state() != QLocalSocket::ConnectedState;
        return result.closed || in.size() >= 4;
    });
    if (in.size() >= 4) {
        SpinUntil([&] {
            in.append(socket.readAll());
            return socket.state() != QLocalSocket::ConnectedState ||
                   in.size() >= 4 + static_cast<std::uint8_t>(in[0]);
        });
        result.answer = DecodeMessage(in.mid(4));
    }
    return result;
}

}  // namespace

TEST_F(ChannelTest, FolderIsPrivateAndOnlyOurs) {
    const fs::path folder = runtime_ / "orlo";
    EXPECT_EQ(folder.string() + "/VQ_Trevan.4242", ChannelPath("/opt/orlo/bin/VQ_Trevan", 4242));
    EXPECT_EQ("700", Mode(folder));

    // A folder of ours with looser bits is made private again.
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(folder.string(), ChannelFolder());
    EXPECT_EQ("700", Mode(folder));

    // Another user's folder, or a link in its place, is refused.
    ASSERT_EQ(0, ::chown(folder.c_str(), 65534, 65534));
    EXPECT_THROW(ChannelFolder(), Orlo::CError);
    fs::remove(folder);
    fs::create_directory(runtime_ / "elsewhere");
    fs::create_directory_symlink(runtime_ / "elsewhere", folder);
    EXPECT_THROW(ChannelFolder(), Orlo::CError);

    // Without a usable runtime folder: a private one under the temporary folder. The home folder of the
    // cases below is made first, beside it rather than inside it, so that its cache leaves room for a
    // socket name however long the test command's own temporary folder is.
    ScratchDir home{"orlo-home"};
    ScratchDir temp{"orlo-tmp"};
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run"}) {
        SCOPED_TRACE(runtime ? runtime : "(unset)");
        fs::remove_all(temp / ("orlo-" + std::to_string(::geteuid())));
        if (runtime)
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const fs::path expected = temp / ("orlo-" + std::to_string(::geteuid()));
        EXPECT_EQ(expected.string(), ChannelFolder());
        EXPECT_EQ("700", Mode(expected));
    }

    // Another user took the name first (or a link or a file stands there): the channels go to the home
    // folder's cache, which nobody else can make, and every program of the user finds the same folder.
    // Without a private home folder the channel is refused, with the reason.
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    fs::permissions(home.path(), fs::perms::owner_all);
    ::setenv("HOME", home.path().c_str(), 1);
    const fs::path taken = temp / ("orlo-" + std::to_string(::geteuid()));
    char host[256] = {};
    ASSERT_EQ(0, ::gethostname(host, sizeof host - 1));
    const fs::path cached = home / ".cache" / (std::string("orlo-channels-") + host);
    for (const char* how : {"another user's", "a link", "a file"}) {
        SCOPED_TRACE(how);
        fs::remove_all(taken);
        if (std::string(how) == "a link") {
            fs::create_directory_symlink(home.path(), taken);
        } else if (std::string(how) == "a file") {
            std::ofstream(taken) << "x";
        } else {
            fs::create_directory(taken);
            ASSERT_EQ(0, ::chown(taken.c_str(), 65534, 65534));
        }
        EXPECT_EQ(cached.string(), ChannelFolder());
        EXPECT_EQ("700", Mode(cached));
        EXPECT_EQ(cached.string() + "/VQ_Trevan.7", ChannelPath("VQ_Trevan", 7));
    }
    // Without a private home folder, and with a home folder so long that no socket name fits beside its
    // cache, the short per-user name in the temporary folder, the first that nobody else took; with
    // every one taken the channel is refused, saying which folder to set.
    const fs::path shortName = temp / ("orlo-" + std::to_string(::geteuid()) + "-1");
    fs::permissions(home.path(), fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(shortName.string(), ChannelFolder());
    EXPECT_EQ("700", Mode(shortName));
    fs::permissions(home.path(), fs::perms::group_write, fs::perm_options::remove);
    fs::remove_all(home / ".cache");
    fs::path longHome = home.path();
    while (longHome.string().size() < 103) longHome /= "surveys-of-the-river-terraces";
    fs::create_directories(longHome);
    ::setenv("HOME", longHome.c_str(), 1);
    const std::string channel = ChannelPath("VQ_Trevan", 4194304);
    EXPECT_EQ(shortName.string() + "/VQ_Trevan.4194304", channel);
    EXPECT_LT(channel.size(), sizeof(sockaddr_un::sun_path));
    for (int n = 1; n <= 8; ++n) {
        const fs::path other = temp / ("orlo-" + std::to_string(::geteuid()) + "-" + std::to_string(n));
        fs::remove_all(other);
        std::ofstream(other) << "x";
    }
    try {
        ChannelFolder();
        ADD_FAILURE() << "a channel folder was found";
    } catch (const Orlo::CError& e) {
        EXPECT_NE(std::string(e.what()).find("set XDG_RUNTIME_DIR"), std::string::npos) << e.what();
    }
    for (int n = 1; n <= 8; ++n)
        fs::remove(temp / ("orlo-" + std::to_string(::geteuid()) + "-" + std::to_string(n)));
    ::setenv("HOME", home.path().c_str(), 1);
    fs::remove_all(taken);
    fs::remove_all(home / ".cache");

    for (const std::string& bad :
         {std::string(), std::string("/usr/bin/"), std::string("."), std::string(200, 'x')}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ChannelPath(bad, 1), Orlo::CError);
    }
}

TEST_F(ChannelTest, MessagesAndAnswersTravelOnOneConnection) {
    std::vector<ChannelMessage> received;
    std::optional<CChannelReceiver> receiver;
    receiver.emplace("fake_viewer", [&](const ChannelMessage& m, CChannelConnection& c) {
        received.push_back(m);
        if (m.msg == kParentQuitting) c.Send({kQuitResponse, ::getpid(), 1, 0, {}});
        if (m.msg == kCopyData) c.Send({kCopyData, ::getpid(), 1, 0, {}});
    });
    const std::string path = receiver->Path();
    EXPECT_EQ(ChannelPath("fake_viewer", ::getpid()), path);
    struct stat st {};
    ASSERT_EQ(0, ::lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    auto connection = CChannelConnection::Connect(path);
    ASSERT_NE(nullptr, connection);
    std::vector<ChannelMessage> answers;
    connection->OnMessage([&](const ChannelMessage& m) { answers.push_back(m); });
    const std::vector<std::string> argv = {"VQ_Trevan", "a \"b\" c", "Zeile \xC3\xBC", ""};
    ASSERT_TRUE(connection->Send({kParentQuitting, 77, 0, 0, {}}));
    ASSERT_TRUE(connection->Send({kCopyData, 0, 0, 1, argv}));
    ASSERT_TRUE(SpinUntil([&] { return answers.size() == 2; }));

    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(kParentQuitting, received[0].msg);
    EXPECT_EQ(77, received[0].wparam);
    EXPECT_EQ(kCopyData, received[1].msg);
    EXPECT_EQ(1, received[1].dwData);
    EXPECT_EQ(argv, received[1].argv);
    EXPECT_EQ(kQuitResponse, answers[0].msg);
    EXPECT_EQ(::getpid(), answers[0].wparam);
    EXPECT_EQ(1, answers[0].lparam);
    EXPECT_EQ(kCopyData, answers[1].msg);

    // The other end going away is seen as a close.
    bool closed = false;
    connection->OnClosed([&] { closed = true; });
    receiver.reset();
    EXPECT_TRUE(SpinUntil([&] { return closed; }));
    EXPECT_FALSE(connection->Send({kParentSaving, 0, 0, 0, {}}));
    // The socket goes with its receiver, and nothing listens there any more.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(nullptr, CChannelConnection::Connect(path));
}

TEST_F(ChannelTest, FramesAboveTheLimitOrNotAMessageCloseTheConnection) {
    int handled = 0;
    CChannelReceiver receiver("fake_viewer", [&](const ChannelMessage& m, CChannelConnection& c) {
        ++handled;
        c.Send({kSaveResponse, 0, static_cast<std::int64_t>(m.msg.size()), 0, {}});
    });
    // A body of exactly the limit is still a message.
    QByteArray largest = R"({"msg":"PING","pad":")";
    largest += QByteArray(static_cast<qsizetype>(kMaxMessageBytes) - largest.size() - 2, 'a') + "\"}";
    ASSERT_EQ(kMaxMessageBytes, static_cast<std::uint32_t>(largest.size()));
    const struct {
        const char* name;
        QByteArray bytes;
        bool answered;
    } cases[] = {
        {"largest", Frame(largest), true},
        {"one byte over", Frame("{}", kMaxMessageBytes + 1), false},
        {"4 GiB", Frame("", 0xFFFFFFFFu), false},
        {"not JSON", Frame("abc"), false},
        {"not an object", Frame(R"(["msg"])"), false},
        {"no msg", Frame(R"({"wparam":1})"), false},
        {"msg not text", Frame(R"({"msg":1})"), false},
        {"argv not texts", Frame(R"({"msg":"WM_COPYDATA","dwData":1,"argv":[1]})"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handled = 0;
        const RawResult r = SendRaw(receiver.Path(), c.bytes);
        EXPECT_EQ(c.answered, r.answer.has_value());
        EXPECT_EQ(c.answered ? 1 : 0, handled);
        if (!c.answered) {
            EXPECT_TRUE(r.closed);
        }
    }
}

// The bytes the process has taken from its heap and not given back: the sanitizer's count under it,
// else the allocator's own.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A peer on a plain socket, so that what it sends waits in the kernel and not in this process's heap.
int ConnectRaw(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Fifty peers that each stall in the middle of a frame of the largest allowed size: what the receiving
// process holds for them stays within the documented bound (the frames together, and each socket's read
// ahead), peers over it are closed, and all of it is given back when they go.
TEST_F(ChannelTest, StalledPeersHoldNoMoreThanTheBoundAndGiveItBack) {
    int handled = 0;
    auto receiver = std::make_unique<CChannelReceiver>(
        "fake_viewer", [&](const ChannelMessage&, CChannelConnection&) { ++handled; });
    constexpr int kPeers = 50;
    QByteArray frame = Frame(QByteArray(static_cast<qsizetype>(kMaxMessageBytes), 'a'));
    frame.chop(1);  // one byte short: the frame never ends
    // A first connection and frame, so that what the channel keeps for good (its first buffers) is
    // counted before the heap is measured.
    {
        const int warm = ConnectRaw(receiver->Path());
        ASSERT_GE(warm, 0);
        const QByteArray ping = Frame(R"({"msg":"PING"})");
        ASSERT_EQ(::send(warm, ping.constData(), std::size_t(ping.size()), MSG_NOSIGNAL), ping.size());
        SpinUntil([&] { return handled == 1; });
        ::close(warm);
    }
    QCoreApplication::processEvents();
    const std::size_t before = HeapInUse();

    struct SPeer {
        int fd = -1;
        qsizetype sent = 0;
        bool closed = false;
    };
    std::vector<SPeer> peers(kPeers);
    for (SPeer& peer : peers) {
        peer.fd = ConnectRaw(receiver->Path());
        ASSERT_GE(peer.fd, 0);
    }
    // Each peer writes what the receiver takes until its whole frame, less the last byte, is sent or the
    // receiver closed it.
    std::size_t most = 0;
    SpinUntil([&] {
        bool done = true;
        for (SPeer& peer : peers) {
            while (!peer.closed && peer.sent < frame.size()) {
                const ssize_t n = ::send(peer.fd, frame.constData() + peer.sent,
                                         std::size_t(frame.size() - peer.sent), MSG_NOSIGNAL);
                if (n > 0) {
                    peer.sent += n;
                } else {
                    if (n < 0 && errno != EAGAIN) peer.closed = true;
                    break;
                }
            }
            done = done && (peer.closed || peer.sent == frame.size());
        }
        most = std::max(most, HeapInUse() - std::min(HeapInUse(), before));
        // Done once every peer sent all it could and the receiver read all it keeps.
        return done && BufferedFrameBytes() >= std::size_t(8) * (4 + kMaxMessageBytes) - 8;
    });
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    most = std::max(most, HeapInUse() - std::min(HeapInUse(), before));
    int closed = 0;
    for (const SPeer& peer : peers) closed += peer.closed ? 1 : 0;
    EXPECT_EQ(closed, kPeers - 8) << "the frames of eight peers fill the bound";
    EXPECT_LE(BufferedFrameBytes(), kMaxBufferedBytes);
    // The documented bound: the frames, what the sockets under them keep, and each connection's own.
    const std::size_t bound = 2 * kMaxBufferedBytes + kPeers * (kSocketReadAhead + 48 * 1024);
    EXPECT_LE(most, bound) << "the heap grew by " << most << " bytes";
    EXPECT_EQ(handled, 1);

    // The peers go: what was held for them is given back.
    for (SPeer& peer : peers) ::close(peer.fd);
    SpinUntil([&] { return BufferedFrameBytes() == 0; });
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(BufferedFrameBytes(), 0u);
    const std::size_t after = HeapInUse();
    EXPECT_LE(after, before + 256 * 1024) << "still held after the peers went: " << after - before;
}

// Run as another user by the test below: connects to the channel named by ORLO_CHANNEL_PATH, sends a
// quit request and prints what happened.
TEST(ChannelChild, SendAsOtherUser) {
    const char* path = std::getenv("ORLO_CHANNEL_PATH");
    if (!path) GTEST_SKIP() << "only the other user's side of AnotherUserCannotConnectOrBeHeard";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::cout << "result: connect refused (" << std::strerror(errno) << ")\n";
        ::close(fd);
        return;
    }
    const QByteArray frame = EncodeMessage({kParentQuitting, 1, 0, 0, {}});
    // A receiver that closed the connection at once makes the send fail: that is a close too.
    if (::send(fd, frame.constData(), static_cast<std::size_t>(frame.size()), MSG_NOSIGNAL) < 0) {
        std::cout << "result: closed unanswered\n";
        ::close(fd);
        return;
    }
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    const ssize_t n = ::read(fd, &byte, 1);
    // A close with our frame still unread reaches this end as a reset.
    const bool closed = n == 0 || (n < 0 && errno == ECONNRESET);
    std::cout << (closed  ? "result: closed unanswered\n"
                  : n > 0 ? "result: answered\n"
                          : "result: no reply\n");
    ::close(fd);
}

TEST_F(ChannelTest, AnotherUserCannotConnectOrBeHeard) {
    if (RunCommand("command -v runuser").rfind("FAILED", 0) == 0) GTEST_SKIP() << "runuser is missing";
    int handled = 0;
    CChannelReceiver receiver("fake_viewer", [&](const ChannelMessage&, CChannelConnection& c) {
        ++handled;
        c.Send({kQuitResponse, 0, 1, 0, {}});
    });
    // The other user's side is this test program's ChannelChild body, started through runuser. This
    // process turns its event loop meanwhile, as a receiver does.
    const auto runAsNobody = [&] {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("runuser", {"-u", "nobody", "--", "env",
                                "ORLO_CHANNEL_PATH=" + QString::fromStdString(receiver.Path()),
                                QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                                "--gtest_filter=ChannelChild.SendAsOtherUser"});
        SpinUntil([&] { return child.state() == QProcess::NotRunning; });
        const std::string out = child.readAll().toStdString();
        const std::size_t at = out.find("result: ");
        return at == std::string::npos ? "no result: " + out : out.substr(at, out.find('\n', at) - at);
    };
    // The private folder alone keeps the other user out (the folder it lies in lets everyone pass).
    fs::permissions(runtime_.path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string blocked = runAsNobody();
    if (blocked.rfind("no result", 0) == 0)
        GTEST_SKIP() << "the test program cannot run as nobody: " << blocked;
    EXPECT_EQ("result: connect refused (Permission denied)", blocked);

    // With the folder and socket opened up, the peer check still closes the connection unread.
    fs::permissions(runtime_ / "orlo", fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(receiver.Path(), fs::perms::all);
    EXPECT_EQ("result: closed unanswered", runAsNobody());
    EXPECT_EQ(0, handled);
}
