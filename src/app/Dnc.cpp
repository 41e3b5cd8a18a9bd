/*
 * Maps the dialog's item indexes to port values, and words from the command line back to item
 * indexes. It also builds the bytes sent for each line and the failure texts, which are
 * message-table entries with the system's error number appended.
 */
#include "app/Dnc.h"

#include "common/MessageTable.h"

#include <charconv>

namespace {

// True only when the whole text parses as a T. For example, "" and "96 " fail, and out-of-range
// numbers also fail.
template <typename T> bool Whole(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// An out-of-range stored index falls back to item 0. For example, baudItem 9 gives 300 baud
// instead of reading past the table.
int Item(int item, int count) {
    return item >= 0 && item < count ? item : 0;
}

// The number follows the message text directly, with no separator; 16 characters hold any int.
std::string WithNumber(int entry, int error) {
    std::string out = GetMessageText(entry);
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, error);
    out.append(buf, res.ptr);
    return out;
}

} // namespace

int BaudRate(const TPortSettings& s) {
    return kBaudRates[Item(s.baudItem, kBaudItems)];
}
int DataBits(const TPortSettings& s) {
    // Items 0 to 2 are 6 to 8 bits; the default item 1 gives 7.
    return 6 + Item(s.dataBitsItem, 3);
}
TParity Parity(const TPortSettings& s) {
    // Follows the enum order Even, Mark, None, Odd, Space, which is also the order of SetParity's
    // names.
    return TParity(Item(s.parityItem, 5));
}
int StopBits(const TPortSettings& s) {
    return 1 + Item(s.stopBitsItem, 2);
}

// "COM3" becomes "/dev/ttyS2". The prefix must be all upper or all lower case, and the rest a
// whole number from 1 to 256. So "Com1", "COM0" and "COM257" are returned as they stand.
std::string PortDevice(const std::string& name) {
    int n = 0;
    if (name.size() > 3 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0) &&
        Whole(std::string_view(name).substr(3), n) && n >= 1 && n <= 256)
        return "/dev/ttyS" + std::to_string(n - 1);
    return name;
}

// Only a rate found exactly in kBaudRates is accepted. For example, "115200" returns false and
// leaves the settings unchanged.
bool SetBaudRate(TPortSettings& s, std::string_view text) {
    int rate = 0;
    if (!Whole(text, rate)) return false;
    for (int i = 0; i < kBaudItems; ++i)
        if (kBaudRates[i] == rate) {
            s.baudItem = i;
            return true;
        }
    return false;
}

bool SetDataBits(TPortSettings& s, std::string_view text) {
    int bits = 0;
    if (!Whole(text, bits) || bits < 6 || bits > 8) return false;
    s.dataBitsItem = bits - 6;
    return true;
}

bool SetParity(TPortSettings& s, std::string_view text) {
    constexpr std::string_view names[] = {"even", "mark", "none", "odd", "space"};
    for (int i = 0; i < 5; ++i)
        if (text == names[i]) {
            s.parityItem = i;
            return true;
        }
    return false;
}

bool SetStopBits(TPortSettings& s, std::string_view text) {
    if (text != "1" && text != "2") return false;
    s.stopBitsItem = text == "2" ? 1 : 0;
    return true;
}

bool SetFlowControl(TPortSettings& s, std::string_view text) {
    if (text == "none")
        s.flow = TFlowControl::None;
    else if (text == "xonxoff")
        s.flow = TFlowControl::XonXoff;
    else if (text == "rtscts")
        s.flow = TFlowControl::RtsCts;
    else
        return false;
    return true;
}

void AppendLineBytes(std::string& out, std::string_view line) {
    out.append(line);
    out += "\r\n";
}

// The open failure shows message 11 with the number, then "; " and the system's text.
std::string PortOpenFailedText(int error, const std::string& systemText) {
    return WithNumber(11, error) + "; " + systemText;
}
std::string PortReadConfigFailedText(int error) {
    return WithNumber(10, error);
}
std::string PortSetConfigFailedText(int error) {
    return WithNumber(9, error);
}
std::string NotAllSentText() {
    return GetMessageText(8);
}
