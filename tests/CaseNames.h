#pragma once
// Readable names for parameterised test cases, so that ctest's list and a failure say which
// case it is ("Arithmetic/HandleExpressionTest.ReducesToItsValue/Lb1Plus2RbTimes3_is_9"
// instead of "/0" and a byte dump of the parameter).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

/// `text` as a test name: letters and digits stay, the usual operators become words, anything
/// else becomes '_' (a run of them one '_'). Never empty; gtest refuses two equal names in one
/// suite, so a table whose texts collide shows up at once.
inline std::string CaseName(std::string_view text) {
    std::string out;
    auto underscore = [&out] {
        if (out.empty() || out.back() != '_') out += '_';
    };
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += ch;
            continue;
        }
        switch (ch) {
        case '+':
            out += "Plus";
            break;
        case '-':
            out += "Minus";
            break;
        case '*':
            out += "Times";
            break;
        case '/':
            out += "Div";
            break;
        case '=':
            out += "Eq";
            break;
        case '#':
            out += "Var";
            break;
        case '.':
            out += "p";
            break;
        case '[':
            out += "Lb";
            break;
        case ']':
            out += "Rb";
            break;
        case '(':
            out += "Lp";
            break;
        case ')':
            out += "Rp";
            break;
        case ';':
            out += "Semi";
            break;
        case '<':
            out += "Lt";
            break;
        case '>':
            out += "Gt";
            break;
        default:
            underscore();
            break;
        }
    }
    return out.empty() ? std::string("Empty") : out;
}
