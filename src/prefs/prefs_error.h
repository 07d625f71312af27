#pragma once
// The failures of the preference store and the definitions reader.
//
// Each kind has one message pattern; what() is the filled pattern. Tests
// compare kinds. A file that cannot be written is not a PrefsError: the
// platform's FileError passes through unchanged, naming the file.

#include <stdexcept>
#include <string>

namespace vantrel::prefs {

enum class PrefsErrorKind {
  kUnparsableLine,     // Could not parse line "%s" in %s.   (a value file line without "=")
  kCannotConvert,      // Could not convert "%s" to a %s for %s   (text, type, comment; the converter's reason follows)
  kUnknownPreference,  // Unknown preference %s
  kUnknownType,        // Unknown type %s for %s   (a type without a converter, on a value without the read-only flag)
  kBadDefinition,      // Bad definition of %s: %s   (a definition file entry of the wrong shape)
  kWouldNotReadBack,   // The value file %s would not read back: %s; it was not written
};

class PrefsError : public std::runtime_error {
 public:
  PrefsError(PrefsErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  PrefsErrorKind kind() const { return kind_; }

 private:
  PrefsErrorKind kind_;
};

// A converter's rejection of one value; what() is the reason ("Invalid hex
// value", "Enum value 7 must be one of ['a', 'b']", ...).
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vantrel::prefs
