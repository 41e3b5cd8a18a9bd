#pragma once
// The transmission itself over QSerialPort: open, set the line, write the program line by
// line with CR LF, wait for the port (flow control may hold the data back) up to a timeout,
// close. Used by the window (with a progress dialog) and by orvantis-cli send.

#include "app/Dnc.h"

#include <cstdint>
#include <functional>
#include <string>

class TEditBuffer;

struct TDncProgress {
    std::int64_t lines = 0;      ///< lines written completely
    std::int64_t bytes = 0;      ///< bytes the port has taken
    std::int64_t totalBytes = 0; ///< bytes of the whole transmission
};

enum class TDncResult {
    Ok,
    OpenFailed,       ///< message entry 11
    ReadConfigFailed, ///< entry 10
    SetConfigFailed,  ///< entry 9
    Incomplete,       ///< entry 8: the port did not take everything in time
    Cancelled,        ///< the user stopped it
};

struct TDncOutcome {
    TDncResult result = TDncResult::Ok;
    std::string message; ///< the text to show; empty for Ok and Cancelled
    TDncProgress progress;
};

/// Called often while sending (also while waiting for the port); false stops the
/// transmission.
using TDncProgressFn = std::function<bool(const TDncProgress&)>;

TDncOutcome SendProgram(TEditBuffer& doc, const TPortSettings& settings, int timeoutMs,
                        const TDncProgressFn& progress = {});

/// The settings the window stored: the five selections of options.dat (the dialog's
/// defaults where it is missing) and the typed port name and flow control of orvantis.ini.
TPortSettings StoredPortSettings();

/// Keys of the typed port name and the flow control among the window's stored settings.
inline constexpr const char* kPortNameKey = "PortConfigForm/PortNummer.Text";
inline constexpr const char* kFlowKey = "PortConfigForm/Flusssteuerung.ItemIndex";
