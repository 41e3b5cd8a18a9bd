#pragma once
// The numbered texts that the program's own code shows in message boxes, captions and
// default file names. Texts are UTF-8.

#include <string>

constexpr int messagecount = 59;

/// Text `n` (1 … 59) in the current language. For any other `n`, or an unused number,
/// `result` is left as it was.
void GetMessageText(int n, std::string& result);
/// The same, starting from an empty text.
std::string GetMessageText(int n);

/// The DXF editor numbers its texts from 1: its text n is entry n + 18.
std::string GetDxfMessageText(int n);
