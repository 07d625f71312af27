#pragma once
// Where a path really leads, every link on its way followed, so that a
// change of an installation never writes, creates or removes anything
// outside the folders it may change.
//
// Paths are Windows paths or host paths, as files.h takes them, and are
// first mapped with ResolveHostPath: ".." is applied to the text there (as
// the host applies it), so "C:\Arvel\a\..\..\x" leads to "C:\x". The checks
// answer for the moment of the call; the caller holds the installation's
// lock (install_lock.h) so that no writer of ours changes the links between
// the check and the write.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// No value when the entry `path` names, following every symbolic link (and,
// on Windows, junction and other name-surrogate reparse point) on its way,
// its last component included, even a dangling link whose target does not
// exist yet, lies at or below the folder `folder` (itself resolved through
// its links). Otherwise the host path where it leads (UTF-8 text, for
// messages), as far as it exists resolved through its links, the rest of
// its names as given.
//
// A path whose components do not exist yet is judged by its deepest existing
// ancestor, resolved, plus the rest of its names; so is a folder that does
// not exist yet. A relative path is taken from the current folder. Folders
// are compared name by name, never as text prefixes ("/a/bc" is not below
// "/a/b"): byte for byte elsewhere than on Windows, as the disk tells names
// apart; on Windows without regard to letter case, as the system does.
//
// An entry that cannot be looked at (missing, below a file, or in a folder
// without the right to search it) holds nothing to follow: it and the names
// below it are taken as they are, which is where a write would create them.
//
// Throws FileError naming the path or the folder that failed: as
// ResolveHostPath throws (kNoDriveMapping; kNotFound for a path holding a NUL
// byte); kIo for a loop of links or a chain longer than the system follows,
// and for a relative path when the current folder is gone; and as the system
// refuses it when a link on the way cannot be read (kAccessDenied, kIo).
std::optional<std::string> OutsideTarget(std::string_view path, std::string_view folder);

// Whether `path` is a regular file itself, not a symbolic link (or reparse
// point) to one, nor a folder, device or pipe. A missing file, or a path that
// cannot be resolved, is none. Never throws.
bool IsPlainFile(std::string_view path);

}  // namespace vantrel::platform
