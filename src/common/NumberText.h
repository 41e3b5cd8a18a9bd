#pragma once
// Numbers in program text: "." as decimal separator whatever the locale.
//
// FormatNumber writes every value the interpreter puts back into a block or shows to the
// user; ReadNumber is the decimal-number conversion that reads word values and results.

#include <string>
#include <string_view>

/// The shortest decimal text that reads back as `value`, in fixed-point notation for
/// 1e-5 <= |value| < 1e15. Outside that range the value is written with 20 decimals and
/// trailing zeros are removed down to the separator: 1e-6 -> "0.000001",
/// 1e20 -> "100000000000000000000.". Zero, and a value that is zero in all 20 decimals, is
/// "0"; infinities and NaN are "INF", "-INF" and "NAN".
std::string FormatNumber(double value);

/// Appends FormatNumber(value) to `out`.
void AppendNumber(std::string& out, double value);

/// Reads a decimal number: blanks around it, an optional "+" or "-", digits with at most one
/// ".", at least one digit. Anything else (exponents, "inf", a second sign, an empty text)
/// fails and leaves `value` unchanged; so does a number too large for a double.
bool ReadNumber(std::string_view text, double& value);

/// The text of a real value written into DXF text or generated G-code: the general form with
/// at most 15 significant digits ("0.1", "12.5", "-3"); a value whose general form needs an
/// exponent is written in fixed notation with 20 decimals instead. NaN and infinities, which
/// never belong in a drawing, are written as "0".
std::string FormatDxfNumber(double value);

/// Appends FormatDxfNumber(value) to `out`.
void AppendDxfNumber(std::string& out, double value);

/// Reads a DXF real: blanks around it, an optional sign, digits with an optional "." and an
/// optional exponent ("1.5E-05"). NaN, infinities, values beyond the double range and any
/// other text fail and leave `value` unchanged.
bool ReadDxfReal(std::string_view text, double& value);

/// Reads a number a user typed into a field: as ReadDxfReal, with "," or "." as the decimal
/// separator (German users type "1,5"); no thousands separators.
bool ReadUserNumber(std::string_view text, double& value);
