#pragma once
// The quoted literal of a byte string and the escaped form of a text string,
// shared by the object stream writer and the printed form. Internal to
// src/formats.

#include <string>
#include <string_view>

namespace vantrel::formats::detail {

// Appends `bytes` as a quoted literal: single quotes unless the bytes hold a
// single quote and no double quote; backslash and the chosen quote escaped
// with a backslash; tab, LF and CR as \t, \n, \r; other bytes below 0x20 and
// all from 0x7F as \x and two lowercase hexadecimal digits.
void AppendQuotedLiteral(std::string& out, std::string_view bytes);

// Appends well-formed UTF-8 as the printed form of a text string: the quoted
// literal rules, with characters from U+0080 written as \xHH, \uHHHH or
// \UHHHHHHHH.
void AppendQuotedText(std::string& out, std::string_view utf8);

// Appends well-formed UTF-8 as the escaped text of a `V` line: characters up
// to U+00FF as their single byte, except backslash (\u005c) and LF (\u000a);
// higher ones as \u and four lowercase hexadecimal digits, those above U+FFFF
// as the escapes of their UTF-16 surrogate pair.
void AppendEscapedText(std::string& out, std::string_view utf8);

}  // namespace vantrel::formats::detail
