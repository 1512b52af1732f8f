// A viewer for the launch manager's tests:
//     orlo_fake_viewer <record file> <answer> [arguments...]
// It appends its whole argv to the record file as one line of JSON (an array of texts), and does the same
// for every command line handed to it over its channel. <answer> is what it does when the parent asks
// it to quit or to save:
//     0, 1, 2   answers with that number; after a quit request answered with a number other than 0 it
//               ends (exit status 0)
//     never     says nothing
//     hangup    closes the connection without answering, and runs on
//     die       kills itself without answering
//     exit      ends at once after recording, without listening at all
// It listens on its channel under the file name of its argv[0]. It ends by itself after a minute, so a
// test that failed leaves nothing running.

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <csignal>
#include <string>
#include <vector>

#include "platform/ipc/message_channel.h"
#include "utils/core/orlo_error.h"

namespace {

using Orlo::Ipc::ChannelMessage;

void Record(const QString& file, const std::vector<std::string>& argv) {
    QJsonArray line;
    for (const std::string& a : argv) line.append(QString::fromStdString(a));
    QFile out(file);
    if (!out.open(QIODevice::Append)) return;
    out.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QString recordFile = QString::fromLocal8Bit(argv[1]);
    const std::string answer = argv[2];
    Record(recordFile, std::vector<std::string>(argv, argv + argc));
    if (answer == "exit") return 0;

    QCoreApplication app(argc, argv);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    try {
        Orlo::Ipc::CChannelReceiver receiver(
            argv[0], [&](const ChannelMessage& m, Orlo::Ipc::CChannelConnection& c) {
                const std::int64_t pid = ::getpid();
                if (m.msg == Orlo::Ipc::kCopyData) {
                    Record(recordFile, m.argv);
                    c.Send({Orlo::Ipc::kCopyData, pid, 1, 0, {}});
                    return;
                }
                const bool quitting = m.msg == Orlo::Ipc::kParentQuitting;
                if (!quitting && m.msg != Orlo::Ipc::kParentSaving) return;
                if (answer == "never") return;
                if (answer == "hangup") {
                    c.Close();
                    return;
                }
                if (answer == "die") ::raise(SIGKILL);
                const std::int64_t n = std::stoll(answer);
                c.Send({quitting ? Orlo::Ipc::kQuitResponse : Orlo::Ipc::kSaveResponse, pid, n, 0, {}});
                c.Flush(5000);
                if (quitting && n != 0) app.quit();
            });
        return app.exec();
    } catch (const Orlo::CError&) {
        return 3;
    }
}
