// orvantis-cli send [port options] FILE: the program over a serial port, one line after the
// other, each followed by CR LF.

#include "app/DncPort.h"
#include "cli/Commands.h"
#include "editor/EditBuffer.h"

#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

// Sends FILE over a serial port with SendProgram. The port settings start from StoredPortSettings,
// and each option given replaces one of them once its Set function accepts the text; the timeout
// is read here. A QCoreApplication is made when none exists and the file is loaded into a
// TEditBuffer. The outcome maps to the exit status: 0 when sent, 1 for bad arguments or an
// unreadable file, 2 when the port cannot be opened or configured, and 3 for any other failure.
const char* const sendUsage =
    "  send [options] FILE\n"
    "               send FILE over a serial port, each line followed by CR LF\n"
    "    --port DEV          COMn (/dev/ttyS(n-1)) or a device path\n"
    "    --baud N            300 600 1200 2400 4800 9600 19200 38400\n"
    "    --data-bits 6|7|8\n"
    "    --parity even|mark|none|odd|space\n"
    "    --stop-bits 1|2\n"
    "    --flow none|xonxoff|rtscts\n"
    "    --timeout S         give up when the port takes nothing for S seconds (default 30)\n"
    "    options not given come from the window's stored settings\n";

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "orvantis-cli send: %s\nusage: orvantis-cli send [options] FILE\n",
                 why.c_str());
    return 1;
}

} // namespace

int SendCommand(const std::vector<std::string>& args) {
    TPortSettings settings = StoredPortSettings();
    int timeoutSeconds = 30;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs("usage: orvantis-cli send [options] FILE\n\n", stdout);
            std::fputs(sendUsage, stdout);
            return 0;
        }
        // These seven take the next argument as their value, even one that starts with '-'.
        const bool takesValue = a == "--port" || a == "--baud" || a == "--data-bits" ||
                                a == "--parity" || a == "--stop-bits" || a == "--flow" ||
                                a == "--timeout";
        if (takesValue) {
            if (i + 1 >= args.size()) return Fail(a + " needs a value");
            const std::string& v = args[++i];
            bool ok = true;
            if (a == "--port") {
                // An empty --port value fails the check below.
                ok = !v.empty();
                settings.port = v;
            } else if (a == "--baud") {
                ok = SetBaudRate(settings, v);
            } else if (a == "--data-bits") {
                ok = SetDataBits(settings, v);
            } else if (a == "--parity") {
                ok = SetParity(settings, v);
            } else if (a == "--stop-bits") {
                ok = SetStopBits(settings, v);
            } else if (a == "--flow") {
                ok = SetFlowControl(settings, v);
            } else {
                // Only whole seconds from 1 to 86400 are accepted, so "30s" and "0" fail. At the
                // maximum of 86400, the value times 1000 is 86400000 milliseconds, which fits an
                // int.
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), timeoutSeconds);
                ok = ec == std::errc() && end == v.data() + v.size() && timeoutSeconds > 0 &&
                     timeoutSeconds <= 86400;
            }
            if (!ok) return Fail("bad value '" + v + "' for " + a);
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return Fail("more than one FILE");
        }
    }
    if (file.empty()) return Fail("no FILE");

    // The port's notifiers need an application object; the command line has none.
    static char name[] = "orvantis-cli";
    // Static because QCoreApplication keeps the argc and argv it is given for its whole life.
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    std::unique_ptr<QCoreApplication> app;
    // An existing application is reused; a new one lives in app until the command returns.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    TEditBuffer doc;
    if (doc.OpenFileWithName(file) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli send: cannot open %s\n", file.c_str());
        return 1;
    }
    // The timeout goes in as milliseconds, so the default 30 becomes 30000.
    const TDncOutcome out = SendProgram(doc, settings, timeoutSeconds * 1000);
    switch (out.result) {
    case TDncResult::Ok:
        return 0;
    case TDncResult::OpenFailed:
    case TDncResult::ReadConfigFailed:
    case TDncResult::SetConfigFailed:
        std::fprintf(stderr, "orvantis-cli send: %s\n", out.message.c_str());
        return 2;
    // Every other result is reported with the bytes sent out of the total, and exits with 3.
    default:
        std::fprintf(stderr, "orvantis-cli send: %s (%lld of %lld bytes sent)\n",
                     out.message.c_str(), static_cast<long long>(out.progress.bytes),
                     static_cast<long long>(out.progress.totalBytes));
        return 3;
    }
}
