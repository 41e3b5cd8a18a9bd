#pragma once
// Sending the program to a machine control over a serial port: the port's settings and
// their values, the bytes on the wire and the texts of the failures. The port itself is
// driven in DncPort (Qt); everything here is plain data.

#include <cstdint>
#include <string>
#include <string_view>

enum class TParity { Even, Mark, None, Odd, Space };
enum class TFlowControl { None, XonXoff, RtsCts };

/// The choices of the port settings dialog, as item indexes like options.dat keeps them.
struct TPortSettings {
    std::string port = "COM1"; ///< "COMn" or a device path such as /dev/ttyUSB0
    int baudItem = 5;          ///< 9600
    int dataBitsItem = 1;      ///< 7
    int parityItem = 0;        ///< even
    int stopBitsItem = 0;      ///< 1
    TFlowControl flow = TFlowControl::None;
};

inline constexpr int kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
inline constexpr int kBaudItems = 8;

int BaudRate(const TPortSettings& s);
int DataBits(const TPortSettings& s);
TParity Parity(const TPortSettings& s);
int StopBits(const TPortSettings& s);

/// "COMn" (n = 1 ... 256) is the n-th serial port, /dev/ttyS(n-1); any other name is a
/// device path used as it stands.
std::string PortDevice(const std::string& name);

/// The settings from the words of the command line; false for a value that is not offered.
bool SetBaudRate(TPortSettings& s, std::string_view text);
bool SetDataBits(TPortSettings& s, std::string_view text);
bool SetParity(TPortSettings& s, std::string_view text); ///< even, mark, none, odd, space
bool SetStopBits(TPortSettings& s, std::string_view text);
bool SetFlowControl(TPortSettings& s, std::string_view text); ///< none, xonxoff, rtscts

/// Appends one program line as it is sent: its bytes, then CR LF, so that the control sees
/// one block per line.
void AppendLineBytes(std::string& out, std::string_view line);

/// The failure texts with the system's error number (and, for opening, its own text).
std::string PortOpenFailedText(int error, const std::string& systemText);
std::string PortReadConfigFailedText(int error);
std::string PortSetConfigFailedText(int error);
std::string NotAllSentText();
