/*
 * SendProgram counts the bytes the document will send and opens and configures the port through
 * QSerialPort. It then writes one line at a time, waiting until the port has taken each line
 * before sending the next, and reports progress to a callback that can stop the send. After the
 * last line it waits until the driver's output queue is empty before closing. StoredPortSettings
 * reads the settings from options.dat and orvantis.ini in the user's data folder.
 */
#include "app/DncPort.h"

#include "app/SettingsFiles.h"
#include "editor/EditBuffer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

/// Qt reports its own error kinds; the message wants the system's number. errno still holds
/// it right after the failing call; where it does not, a plain open of the device tells.
int SystemError(const std::string& device) {
    // Callers set errno to 0 before the Qt call, so a nonzero value here came from that call.
    // Otherwise, if a direct open of the device succeeds, the failure is reported as EIO.
    int error = errno;
    if (error != 0) return error;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return EIO;
    }
    return errno;
}

QSerialPort::Parity QtParity(TParity p) {
    switch (p) {
    case TParity::Even:
        return QSerialPort::EvenParity;
    case TParity::Mark:
        return QSerialPort::MarkParity;
    case TParity::None:
        return QSerialPort::NoParity;
    case TParity::Odd:
        return QSerialPort::OddParity;
    case TParity::Space:
        return QSerialPort::SpaceParity;
    }
    // Reached only for a value outside the enum, since every case above returns.
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl QtFlow(TFlowControl f) {
    switch (f) {
    case TFlowControl::XonXoff:
        return QSerialPort::SoftwareControl;
    case TFlowControl::RtsCts:
        return QSerialPort::HardwareControl;
    case TFlowControl::None:
        break;
    }
    return QSerialPort::NoFlowControl;
}

// Each line counts its bytes plus 2 for the CR LF that AppendLineBytes adds. For example, "G0" and
// "M30" give 4 + 5 = 9. The walk leaves the line cursor at the end, which is why SendProgram calls
// FirstLine again before sending.
std::int64_t TotalBytes(TEditBuffer& doc, std::int64_t& lines) {
    std::int64_t total = 0;
    lines = 0;
    doc.FirstLine();
    while (doc.NextLine()) {
        total += std::int64_t(doc.line().size()) + 2;
        ++lines;
    }
    return total;
}

} // namespace

TDncOutcome SendProgram(TEditBuffer& doc, const TPortSettings& settings, int timeoutMs,
                        const TDncProgressFn& progress) {
    TDncOutcome out;
    std::int64_t lineCount = 0;
    out.progress.totalBytes = TotalBytes(doc, lineCount);

    const std::string device = PortDevice(settings.port);
    QSerialPort port;
    port.setPortName(QString::fromStdString(device));
    errno = 0;
    if (!port.open(QIODevice::ReadWrite)) {
        const int error = SystemError(device);
        out.result = TDncResult::OpenFailed;
        out.message = PortOpenFailedText(error, std::strerror(error));
        return out;
    }
    errno = 0;
    // The setters are chained with &&, so the first one that fails skips the rest. EINVAL stands
    // in when Qt left errno at 0.
    const bool set =
        port.setBaudRate(BaudRate(settings)) &&
        port.setDataBits(QSerialPort::DataBits(DataBits(settings))) &&
        port.setParity(QtParity(Parity(settings))) &&
        port.setStopBits(StopBits(settings) == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        port.setFlowControl(QtFlow(settings.flow));
    if (!set) {
        const int error = errno != 0 ? errno : EINVAL;
        out.result = TDncResult::SetConfigFailed;
        out.message = PortSetConfigFailedText(error);
        port.close();
        return out;
    }

    // queued counts the bytes handed to write(); the bytes sent are queued minus what Qt still
    // buffers. Without a callback, report never stops the send.
    std::int64_t queued = 0;
    std::string bytes;
    auto report = [&] {
        out.progress.bytes = queued - port.bytesToWrite();
        return !progress || progress(out.progress);
    };
    // Waits until the port has taken everything queued; false after `timeoutMs` without
    // progress or when the user stops.
    auto drain = [&]() -> bool {
        QElapsedTimer still;
        still.start();
        std::int64_t before = port.bytesToWrite();
        while (port.bytesToWrite() > 0) {
            port.waitForBytesWritten(50);
            if (!report()) {
                out.result = TDncResult::Cancelled;
                return false;
            }
            const std::int64_t now = port.bytesToWrite();
            if (now < before) {
                before = now;
                still.restart();
            } else if (still.elapsed() >= timeoutMs ||
                       (port.error() != QSerialPort::NoError &&
                        port.error() != QSerialPort::TimeoutError)) {
                out.result = TDncResult::Incomplete;
                out.message = NotAllSentText();
                return false;
            }
        }
        return true;
    };

    doc.FirstLine();
    // Reporting before the first line lets the user stop before anything is sent.
    bool ok = report();
    if (!ok) out.result = TDncResult::Cancelled;
    while (ok && doc.NextLine()) {
        bytes.clear();
        AppendLineBytes(bytes, doc.line());
        // A short write is treated as an incomplete send.
        if (port.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            out.result = TDncResult::Incomplete;
            out.message = NotAllSentText();
            ok = false;
            break;
        }
        queued += std::int64_t(bytes.size());
        ok = drain();
        if (ok) {
            // A line is counted only after the port has taken all of it.
            ++out.progress.lines;
            ok = report();
            if (!ok) out.result = TDncResult::Cancelled;
        }
    }
    // Closing puts back the line settings the port had: let the driver send what it holds
    // first, so the last bytes still go out as chosen. Bounded like the writes.
    if (ok) {
        QElapsedTimer still;
        still.start();
        int before = -1, pending = 0;
        // TIOCOUTQ gives the bytes still in the driver's queue. The loop ends when the queue is
        // empty or the ioctl fails, and it polls every 20 ms. Any change in the count restarts the
        // timer.
        while (::ioctl(port.handle(), TIOCOUTQ, &pending) == 0 && pending > 0) {
            if (pending != before) {
                before = pending;
                still.restart();
            } else if (still.elapsed() >= timeoutMs) {
                out.result = TDncResult::Incomplete;
                out.message = NotAllSentText();
                ok = false;
                break;
            }
            ::usleep(20000);
            if (!report()) {
                out.result = TDncResult::Cancelled;
                ok = false;
                break;
            }
        }
    }
    // When the line cursor reports a failure, the document's walk stopped early, so the send is
    // incomplete even though every write succeeded.
    if (ok && doc.linecursor().failed()) {
        out.result = TDncResult::Incomplete;
        out.message = NotAllSentText();
    }
    // Whatever is still queued after a failure is dropped: the receiver is not taking it.
    if (!ok) port.clear(QSerialPort::Output);
    port.close();
    return out;
}

// Returns the TPortSettings defaults when there is no data folder or no files. The stored item
// indexes are copied as they are, and out-of-range ones fall back to item 0 in BaudRate and the
// other getters.
TPortSettings StoredPortSettings() {
    TPortSettings s;
    // The window's settings folder (see GetProgramDir); only read here, never created.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) return s;
    folder += QStringLiteral("/Velquist/Orvantis/");
    std::string bytes;
    if (ReadSettingsFile(QFile::encodeName(folder + QStringLiteral("options.dat")).toStdString(),
                         bytes)) {
        TOptionsData o;
        o.Parse(bytes);
        // options.dat counts ports from zero: port 0 gives "COM1".
        s.port = "COM" + std::to_string(o.port + 1);
        s.baudItem = o.baud;
        s.dataBitsItem = o.databits;
        s.parityItem = o.parity;
        s.stopBitsItem = o.stopbits;
    }
    QSettings ini(folder + QStringLiteral("orvantis.ini"), QSettings::IniFormat);
    const QString typed = ini.value(QLatin1String(kPortNameKey)).toString();
    // A port name stored in the ini, when not empty, replaces the "COMn" from options.dat.
    if (!typed.isEmpty()) s.port = typed.toStdString();
    const int flow = ini.value(QLatin1String(kFlowKey), 0).toInt();
    // Only 0 to 2 are accepted, in the enum order None, XonXoff, RtsCts.
    if (flow >= 0 && flow <= 2) s.flow = TFlowControl(flow);
    return s;
}
