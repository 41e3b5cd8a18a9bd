// The serial transmission: settings and texts in core, and orvantis-cli send on a
// pseudo-terminal pair, whose other end plays the machine control.

#include "TestSupport.h"
#include "app/Dnc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(Dnc, PortNamesAndSettings) {
    EXPECT_EQ(PortDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(PortDevice("COM12"), "/dev/ttyS11");
    EXPECT_EQ(PortDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(PortDevice("COM0"), "COM0");
    EXPECT_EQ(PortDevice("COMx"), "COMx");

    TPortSettings s; // the dialog's defaults: COM1, 9600 baud, 7 bits, even, 1 stop bit
    EXPECT_EQ(s.port, "COM1");
    EXPECT_EQ(BaudRate(s), 9600);
    EXPECT_EQ(DataBits(s), 7);
    EXPECT_EQ(Parity(s), TParity::Even);
    EXPECT_EQ(StopBits(s), 1);
    EXPECT_EQ(s.flow, TFlowControl::None);

    EXPECT_TRUE(SetBaudRate(s, "38400"));
    EXPECT_EQ(s.baudItem, 7);
    EXPECT_FALSE(SetBaudRate(s, "115200"));
    EXPECT_FALSE(SetBaudRate(s, "96O0"));
    EXPECT_TRUE(SetDataBits(s, "8"));
    EXPECT_FALSE(SetDataBits(s, "5"));
    EXPECT_TRUE(SetParity(s, "space"));
    EXPECT_EQ(Parity(s), TParity::Space);
    EXPECT_FALSE(SetParity(s, "Even"));
    EXPECT_TRUE(SetStopBits(s, "2"));
    EXPECT_FALSE(SetStopBits(s, "1.5"));
    EXPECT_TRUE(SetFlowControl(s, "rtscts"));
    EXPECT_FALSE(SetFlowControl(s, "dtrdsr"));
    // Items out of range (a damaged options.dat) fall back to the first.
    s.baudItem = 99;
    EXPECT_EQ(BaudRate(s), 300);
}

TEST(Dnc, LinesEndInCrLfAndTextsCarryTheErrorNumber) {
    std::string out;
    AppendLineBytes(out, "G1 X1");
    AppendLineBytes(out, "");
    EXPECT_EQ(out, "G1 X1\r\n\r\n");
    EXPECT_EQ(PortOpenFailedText(2, "No such file or directory"),
              "Das Öffnen des Ports schlug fehl. Fehlernummer: 2; No such file or directory");
    EXPECT_EQ(PortReadConfigFailedText(5),
              "Das Abfragen der Port Konfiguration schlug fehl Fehlernummer: 5");
    EXPECT_EQ(PortSetConfigFailedText(22),
              "Das Setzen der Port Konfiguration schlug fehl Fehlernummer: 22");
    EXPECT_EQ(NotAllSentText(), "Es konnte nicht alles übertragen werden.");
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

/// A pseudo-terminal pair: the program writes to `name` (the slave), the test reads the
/// master. The slave stays open here, so its line settings outlive the sender.
struct TPty {
    int master = -1, slave = -1;
    std::string name;
    TPty() {
        char buf[128] = {};
        if (::openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = buf;
        if (master >= 0) ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~TPty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    /// Reads what arrives until `want` bytes are there or `seconds` passed.
    std::string Read(std::size_t want, double seconds) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, std::size_t(n));
        }
        return got;
    }
};

struct TSend {
    int status = -1;
    std::string err;
};

/// Runs orvantis-cli send with no stored settings (a fresh data folder).
TSend Send(const TTempDir& dir, const std::string& args) {
    const std::string command = "XDG_DATA_HOME=" + Quote(dir.File("data")) + " " +
                                Quote(ORVANTIS_CLI) + " send " + args + " 2>" +
                                Quote(dir.File("stderr"));
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir.File("stderr"))};
}

TEST(SendCli, TheLinesArriveEachWithCrLf) {
    TPty pty;
    ASSERT_FALSE(pty.name.empty());
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\r\nG1 Y2\nM30");
    const std::string want = "G1 X1\r\nG1 Y2\r\nM30\r\n";
    TSend result;
    std::thread sender([&] {
        result =
            Send(dir, "--port " + Quote(pty.name) + " --baud 9600 --data-bits 8 --parity none " +
                          Quote(dir.File("p.nc")));
    });
    const std::string got = pty.Read(want.size(), 10);
    sender.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(got + pty.Read(1000, 0.2), want);
}

struct TLineCase {
    const char* name;
    const char* args;
    speed_t speed;
    tcflag_t size;
    bool parity, odd, stick, twoStop;
};

class SendLineSettings : public testing::TestWithParam<TLineCase> {};

/// Some kernels' pseudo-terminals refuse or drop line settings a real port takes (7 data
/// bits, parity); then the case cannot be checked here. The probe sets them one after the
/// other, as the port does, and reads each back.
bool PtyTakes(const TLineCase& c) {
    TPty probe;
    termios t{};
    if (probe.slave < 0 || ::tcgetattr(probe.slave, &t) != 0) return false;
    auto step = [&](tcflag_t clear, tcflag_t set) {
        t.c_cflag = (t.c_cflag & ~clear) | set;
        termios back{};
        return ::tcsetattr(probe.slave, TCSANOW, &t) == 0 && ::tcgetattr(probe.slave, &back) == 0 &&
               (back.c_cflag & (clear | set)) == set;
    };
    ::cfsetspeed(&t, c.speed);
    return step(0, 0) && step(CSIZE, c.size) &&
           step(PARENB | PARODD | CMSPAR,
                (c.parity ? PARENB : 0) | (c.odd ? PARODD : 0) | (c.stick ? CMSPAR : 0)) &&
           step(CSTOPB, c.twoStop ? CSTOPB : 0);
}

TEST_P(SendLineSettings, ReadBackWithTcgetattr) {
    const TLineCase& c = GetParam();
    if (!PtyTakes(c)) GTEST_SKIP() << "this system's pseudo-terminals refuse these settings";
    TPty pty;
    ASSERT_FALSE(pty.name.empty());
    TTempDir dir;
    // More than the pseudo-terminal buffers, so the port is still open (with its settings;
    // closing puts back the ones it found) when the first bytes arrive.
    std::string program;
    for (int i = 0; i < 10000; ++i)
        program += "G1 X" + std::to_string(i) + "\n";
    WriteFile(dir.File("p.nc"), program);
    TSend r;
    std::thread sender([&] {
        r = Send(dir, std::string(c.args) + " --port " + Quote(pty.name) + " " +
                          Quote(dir.File("p.nc")));
    });
    std::string got = pty.Read(1, 10);
    termios t{};
    const int read = ::tcgetattr(pty.slave, &t);
    got += pty.Read(program.size() + 10000 - got.size(), 20);
    sender.join();
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(read, 0);
    EXPECT_EQ(got.size(), program.size() + 10000); // every line with its CR LF
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    if (c.parity) {
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.stick);
    }
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
}

void PrintTo(const TLineCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendLineSettings,
    testing::Values(
        TLineCase{"Baud9600_8N1", "--baud 9600 --data-bits 8 --parity none --stop-bits 1", B9600,
                  CS8, false, false, false, false},
        TLineCase{"Baud300_7E2", "--baud 300 --data-bits 7 --parity even --stop-bits 2", B300, CS7,
                  true, false, false, true},
        TLineCase{"Baud300_8N2", "--baud 300 --data-bits 8 --parity none --stop-bits 2", B300, CS8,
                  false, false, false, true},
        TLineCase{"OddParity", "--parity odd", B9600, CS7, true, true, false, false},
        TLineCase{"MarkParity", "--parity mark --data-bits 8", B9600, CS8, true, true, true, false},
        TLineCase{"SpaceParity", "--parity space --baud 38400", B38400, CS7, true, false, true,
                  false},
        // No options and no stored settings: the dialog's defaults, 9600 7E1.
        TLineCase{"Defaults", "", B9600, CS7, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendCli, APortThatDoesNotExist) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\n");
    const TSend r =
        Send(dir, "--port " + Quote(dir.File("ttyNone")) + " " + Quote(dir.File("p.nc")));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Das Öffnen des Ports schlug fehl. Fehlernummer: 2; "), std::string::npos)
        << r.err;
}

TEST(SendCli, BadArguments) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\n");
    for (const char* args : {"--baud 115200", "--parity Even", "--data-bits 9", "--flow x",
                             "--stop-bits 3", "--timeout 0", "--bogus"})
        EXPECT_EQ(Send(dir, std::string(args) + " " + Quote(dir.File("p.nc"))).status, 1) << args;
}

TEST(SendCli, AReceiverThatStopsReadingEndsInTheTimeoutMessage) {
    TPty pty;
    ASSERT_FALSE(pty.name.empty());
    TTempDir dir;
    // Far more than a pseudo-terminal buffers; nobody reads the other end.
    std::string program;
    for (int i = 0; i < 40000; ++i)
        program += "G1 X" + std::to_string(i) + " Y1.2345 Z-0.5 F1000\n";
    WriteFile(dir.File("p.nc"), program);
    const auto start = std::chrono::steady_clock::now();
    const TSend r = Send(dir, "--timeout 1 --data-bits 8 --parity none --port " + Quote(pty.name) +
                                  " " + Quote(dir.File("p.nc")));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Es konnte nicht alles übertragen werden."), std::string::npos) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(SendCli, XoffHoldsTheTransmissionUntilTheTimeout) {
    TPty pty;
    ASSERT_FALSE(pty.name.empty());
    TTempDir dir;
    // Several times what the pseudo-terminal holds: without XOFF honoured it could only all
    // arrive by being read, and the control reads everything.
    std::string program;
    for (int i = 0; i < 20000; ++i)
        program += "G1 X" + std::to_string(i) + "\n";
    WriteFile(dir.File("p.nc"), program);
    // The control keeps saying XOFF (the first ones may come before the port is set up, and a
    // busy machine may hold this thread back for a while) and takes what arrives.
    std::atomic<bool> done = false;
    std::string got;
    std::thread control([&] {
        const char xoff = 0x13;
        while (!done) {
            [[maybe_unused]] auto n = ::write(pty.master, &xoff, 1);
            char buf[4096];
            ssize_t r;
            while ((r = ::read(pty.master, buf, sizeof buf)) > 0)
                got.append(buf, std::size_t(r));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const TSend r = Send(dir, "--flow xonxoff --data-bits 8 --parity none --timeout 1 --port " +
                                  Quote(pty.name) + " " + Quote(dir.File("p.nc")));
    done = true;
    control.join();
    got += pty.Read(program.size() * 2, 0.5);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_LT(got.size(), program.size());
}

} // namespace
