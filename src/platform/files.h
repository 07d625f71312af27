#pragma once
// File-system services on Windows path strings.
//
// Every path given here is a Windows path as the host writes it
// ("C:\Arvel\CLIENTS\C1\SMR\stages.8"); a path without a drive letter is a
// host path (what a file dialog returns). Each call maps the path to the host
// with ResolveHostPath and then works on the host file.
//
// Bytes are carried in std::string and are never re-encoded, except file
// names on a POSIX drive mapping: there the host's compatibility layer keeps
// Windows names as UTF-8, so each name component (host bytes, Windows-1252)
// is looked up and created under its UTF-8 form, and names listed from disk
// come back as host bytes. A name on disk that is not valid UTF-8, or holds a
// character Windows-1252 cannot store, is listed by its own bytes and is found
// again by them. On Windows nothing is converted (the wide-character calls do it).
//
// Failures that the caller can meet in normal use (a missing file, no rights,
// no drive mapping, a full disk) throw FileError, which names the Windows path
// and the kind; nothing here asserts on outside input. A path holding a NUL
// byte is refused as kNotFound.
//
// <windows.h> defines GetFileAttributes and SetFileAttributes as macros; a
// file that includes it must #undef both before calling the functions here.

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

enum class FileErrorKind {
  kNotFound,        // the path or one of its folders does not exist
  kAccessDenied,    // the operating system refused the access
  kNoDriveMapping,  // the drive letter maps to no host folder
  kNotAFile,        // a folder was found where a file was expected, or the reverse
  kAlreadyExists,   // CreateFolder or an exclusive create found the name taken
  kIo,              // any other failure of a system call (disk full, file too large, ...)
  kTooLarge,        // a capped read found more bytes than the cap allows
};

// what() is the path, ": " and a description of the failure; tests compare kinds.
class FileError : public std::runtime_error {
 public:
  FileError(FileErrorKind kind, std::string path, const std::string& detail);
  FileErrorKind kind() const { return kind_; }
  // The path as the caller gave it.
  const std::string& path() const { return path_; }

 private:
  FileErrorKind kind_;
  std::string path_;
};

// The host path that `path` names. The drive letter is mapped (see drives.h),
// then each existing component is matched as Windows matches it: trailing dots
// and blanks are stripped, the exact name is tried first, then a
// case-insensitive scan of the folder (the first in byte order when several
// differ only in case). Components that do not exist yet are appended under
// their stripped names, so the result also serves to create them.
// ".." is applied to the text and never climbs above the root (a drive path
// cannot leave the drive's folder).
// Throws FileError(kNoDriveMapping) when the drive has no mapping.
std::string ResolveHostPath(std::string_view path);

// ResolveHostPath's answer as UTF-8 text, as the toolkit takes a path (a file
// dialog's first folder): the disk's own name bytes elsewhere than on Windows
// (the compatibility layer keeps them as UTF-8), the host bytes converted on
// Windows. Throws FileError as ResolveHostPath does.
std::string ResolveHostPathUtf8(std::string_view path);

// The path string every call here takes for a host path that arrives as
// UTF-8 text (what a file dialog answers): its host bytes, so that each name
// is converted to the disk's form once, by the call that uses it. No value
// when the text is not valid UTF-8 or holds a character that Windows-1252
// cannot store: such a name has no host bytes, and taking its UTF-8 bytes
// for host bytes would name another file.
std::optional<std::string> HostPathFromUtf8(std::string_view utf8);

// The path string every call here takes for a path given as a command-line
// argument. Elsewhere than on Windows the argument is UTF-8 text, as the
// terminal typed it: each name between separators becomes its host bytes
// where every character has one (as HostPathFromUtf8); otherwise (bytes that
// are not UTF-8, or a character Windows-1252 cannot store) it keeps its own
// bytes, which is how such a name on disk is listed and found again, so an
// existing folder named so still works and names below it are still
// converted. On Windows the narrow arguments are already in the system's
// code page: they are taken unchanged. Never fails.
std::string HostPathFromArgument(std::string_view argument);

// Whether a file name given as a command-line argument has host bytes, so
// that a new file can be created under the name given. False elsewhere than
// on Windows for text that is not UTF-8 or holds a character Windows-1252
// cannot store: HostPathFromArgument still finds an existing file of that
// name by its own bytes, but a new one would be created under another name.
// Always true on Windows, where the arguments arrive in the code page.
bool ArgumentNameHasHostBytes(std::string_view name);

// ResolveHostPath made absolute against the current folder, without "." or
// ".." components: the folder a message can name to the user. Throws
// FileError as ResolveHostPath does, and kIo when the current folder is gone.
std::string AbsoluteHostPath(std::string_view path);

// AbsoluteHostPath's answer as UTF-8 text, for a message or a document that
// names the file (as ResolveHostPathUtf8 gives ResolveHostPath's).
std::string AbsoluteHostPathUtf8(std::string_view path);

// Tests; none of them throws. "D:" names the drive's root folder; doubled
// separators collapse.
bool Exists(std::string_view path);
bool IsFolder(std::string_view path);
bool IsRegularFile(std::string_view path);
bool IsReadable(std::string_view path);  // an existing regular file that may be opened for reading

// The names (not paths) of the entries of `folder` that match the DOS
// wildcard `pattern` ("*", "Stages.*", "CLIENT."), compared without regard to
// letter case; "Stages.*" also matches a bare "Stages". "." and ".." are never
// listed. Sorted byte-wise. Throws FileError when the folder cannot be read.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern = "*");

// Reads the whole file as exact bytes. Throws FileError; a folder, a pipe or a
// device is kNotAFile (reading one could block or never end).
std::string ReadBytes(std::string_view path);

// Reads the whole file in the host's text mode: the data ends at the first
// byte 0x1A, and every CR LF pair becomes LF (a lone CR stays). Throws FileError.
std::string ReadText(std::string_view path);

// Like ReadBytes, but reads at most `limit` bytes from the start.
std::string ReadBytesPrefix(std::string_view path, size_t limit);

// Receives one piece of a file read in pieces: the bytes may be changed in
// place and are valid during the call only. Answers false to stop the read.
using TakePiece = std::function<bool(std::span<char> piece)>;

// Reads the whole file as exact bytes, in order, in pieces of at most
// `piece_bytes` (at least 1) through one buffer of that size, so that a large
// file is never held whole. Throws FileError as ReadBytes does, also after
// some pieces were taken; an exception from `take` passes through.
void ReadBytesInPieces(std::string_view path, size_t piece_bytes, const TakePiece& take);

// ReadBytesInPieces in the host's text mode, as ReadText reads: the pieces
// together are exactly what ReadText answers. A CR at the end of one read
// waits for the next: with an LF there the pair becomes that LF, else the CR
// comes as a piece of its own. No piece is empty; the read ends at the first
// byte 0x1A.
void ReadTextInPieces(std::string_view path, size_t piece_bytes, const TakePiece& take);

// The cap of the host files that are small by nature: identity files, value
// files, definition files, stages files and the sequence database. The
// largest the host writes are a few hundred KiB; 16 MiB leaves room for any
// real file and keeps a hostile one from costing gigabytes.
inline constexpr size_t kSmallHostFileCap = size_t{16} << 20;

// ReadBytes and ReadText for such files: a file of more than `cap` bytes is
// refused with FileError(kTooLarge) naming it and its size, after reading at
// most `cap` + 1 bytes (the text-mode cap counts the bytes on disk).
std::string ReadBytesCapped(std::string_view path, size_t cap = kSmallHostFileCap);
std::string ReadTextCapped(std::string_view path, size_t cap = kSmallHostFileCap);

// Converts LF to CR LF, as the host's text mode writes.
std::string ToHostText(std::string_view text);
// Cuts at the first 0x1A and turns CR LF into LF, as the host's text mode reads.
std::string FromHostText(std::string_view bytes);

// Replaces (or creates) `path` with exactly `bytes` so that the file is either
// the old one or the complete new one, never a mix: a temporary file is made
// exclusively in the same folder, written in full, flushed to disk, renamed
// over the target, and the folder is flushed. On any failure the temporary
// file is removed, the old file is untouched, and FileError is thrown.
// The temporary file is ".<name>.vtmp-XXXXXX", which none of the host's
// patterns matches. A new file gets the mode 0666 less the umask; a replaced
// one keeps its permission bits (and owner, where allowed). A folder or other
// non-regular file at `path` is refused with kNotAFile.
//
// Symbolic links, elsewhere than on Windows: when `path` is a link (or a chain of links), the file at
// the end of the chain is replaced, or created when it does not exist yet,
// and the links stay. A loop, or a chain longer than the system follows,
// throws FileError(kIo) naming `path`.
//
// Signals, elsewhere than on Windows. Each call installs, for each of these
// signals that has its default action at that moment, a handler for the
// whole process, which stays after the call:
// - SIGXFSZ (the file-size limit reached) is caught and does nothing, so a
//   write cut short by the limit throws FileError(kIo) ("File too large")
//   instead of killing the process.
// - SIGINT and SIGTERM remove the temporary files of the writes in flight
//   (up to 32 at once), then end the process as the signal would have.
// A signal that the program ignores or handles itself is left as it is.
//
// With TargetLinks::kReplace, meant for the names the system gives its own
// intermediate files ("Clients.indexWORK"), nothing at `path` is followed:
// whatever stands there that is not a folder (a link, a pipe, a file) is
// replaced by the new file, and a link's target is never touched.
enum class TargetLinks { kFollow, kReplace };
void WriteBytesSafely(std::string_view path, std::string_view bytes, TargetLinks links = TargetLinks::kFollow);

// WriteBytesSafely(path, ToHostText(text)).
void WriteTextSafely(std::string_view path, std::string_view text);

// Creates `path` with exactly `bytes`, complete or absent, only while no
// entry has that name: for files whose name is a claim (another process may
// pick the same name at the same moment). The temporary file is made, written
// and flushed as WriteBytesSafely does, then put in place with the step of
// RenameNoReplace, so a name that another writer takes while this one writes
// is never replaced. A taken name, whatever stands there (a file, a folder,
// a link, even one that leads nowhere: nothing at `path` is followed), throws
// FileError(kAlreadyExists) naming `path`; the temporary file is then removed
// and the entry at `path` is untouched. The new file gets the mode 0666 less
// the umask. Throws FileError as WriteBytesSafely does for every other
// failure, and kIo where the file system can only rename by replacing (see
// RenameNoReplace).
void WriteNewFileSafely(std::string_view path, std::string_view bytes);

// Safe writes of many files that share their flushes. Each file ends complete
// or absent as with WriteBytesSafely, but where that pays two synchronous
// flushes per file (file and folder), a batch pays two for all of its files:
// the temporary files are written as they are added, all flushed at once
// before any of them is renamed over its target, and the folders flushed at
// once after the renames. Links on targets are followed as WriteBytesSafely
// follows them.
//
// Elsewhere than on Windows the flushes are one syncfs per file system
// (sync where there is no syncfs); on Windows each Add is a WriteBytesSafely
// of its own and Commit has nothing left to do. Temporary files not
// committed are removed when the batch ends; a signal removes those of the
// first writes only (see WriteBytesSafely's table of writes in flight).
class SafeWriteBatch {
 public:
  SafeWriteBatch();
  ~SafeWriteBatch();
  SafeWriteBatch(const SafeWriteBatch&) = delete;
  SafeWriteBatch& operator=(const SafeWriteBatch&) = delete;

  // Writes `bytes` into a temporary file beside `path`. Throws FileError as
  // WriteBytesSafely does; the batch itself stays usable.
  void Add(std::string_view path, std::string_view bytes);
  void AddText(std::string_view path, std::string_view text) { Add(path, ToHostText(text)); }

  // Puts every added file in place. Answers the paths that could not be
  // replaced, each with its error; every other file now holds its new bytes.
  // A failing flush before the renames fails every file (nothing replaced).
  struct Failure {
    std::string path;
    std::string what;
  };
  std::vector<Failure> Commit();

  // The number of files added and not yet committed.
  size_t size() const;

  struct Pending;

 private:
  std::vector<Pending> pending_;
};

// Creates one folder (its parent must exist). Throws FileError, with
// kAlreadyExists when the name is taken.
void CreateFolder(std::string_view path);

// Renames a file or folder, replacing an existing file at `to`. A folder at
// `to`, or any existing entry when a folder is renamed, is kAlreadyExists, as
// on the host. When the two names differ only in letter case or trailing
// dots, the entry takes the new spelling. Throws FileError.
void RenamePath(std::string_view from, std::string_view to);

// Renames a file or folder only when no entry has the name `to`, checking
// and renaming in one step, so an entry that another process makes at `to`
// in between is never replaced. `to` is resolved as every path is, so an
// entry whose name differs from it only in letter case or trailing dots
// takes the name too. A taken name (a file, a folder, a link, even one that
// leads nowhere) throws FileError(kAlreadyExists) naming `to`, and nothing
// changes. When both names stand for the same entry, it takes the new
// spelling, as with RenamePath. A missing `from` is kNotFound.
//
// Elsewhere than on Windows the step is renameat2 with RENAME_NOREPLACE
// where the file system offers it; else a second link made at `to` (which
// the system refuses when the name is taken) and the old name removed, so a
// crash in between leaves the entry under both names, never neither. A
// folder on such a file system, or a file system that has neither, throws
// FileError(kIo) and nothing is renamed: there is no fallback to a rename
// that could replace. The step sees `to` under the spelling it was resolved
// to, so on a file system that tells letter case apart, an entry made in
// between under another spelling of the name is not seen as taken (writers
// that claim a name spell it alike). On Windows the step is MoveFileExW
// without MOVEFILE_REPLACE_EXISTING.
void RenameNoReplace(std::string_view from, std::string_view to);

// Deletes a file; a folder is kNotAFile. Throws FileError.
void RemoveFile(std::string_view path);

// Deletes a folder and everything in it; symbolic links inside are deleted,
// never followed. A missing folder is no error; a file is kNotAFile. Throws
// FileError when something cannot be deleted (what was deleted stays deleted).
void RemoveFolderTree(std::string_view path);

struct FileAttributes {
  bool hidden = false;
  bool system = false;
};

// The hidden and system attributes. On Windows from the file system; elsewhere
// from the extended attribute "user.DOSATTRIB" (Wine's text "0x2", "0x4",
// "0x6", or Samba's binary forms), and a name that starts with "." counts as
// hidden. A missing attribute, or a file system without extended attributes,
// gives none. Never throws; a missing file has no attributes.
FileAttributes GetFileAttributes(std::string_view path);

// Sets the attributes (for tests and the demo installation). Elsewhere than
// on Windows, writes Wine's text form, keeps other attribute bits already
// recorded (archive, read-only) and removes the extended attribute when no
// bit is left; a name starting with "." stays hidden whatever is set. Throws
// FileError: kNotFound for a missing file, kIo when the file system keeps no
// extended attributes.
void SetFileAttributes(std::string_view path, FileAttributes attributes);

namespace detail {

// The error of a capped read that found more than `cap` bytes in `path`.
FileError TooLargeError(std::string_view path, size_t cap);

// For tests that interrupt a write: `hook` is called by WriteBytesSafely once
// the temporary file holds every byte, just before it is flushed to disk.
// Null (the default) calls nothing. Not for use outside tests.
void SetWritePauseHook(void (*hook)());

// For tests of file systems without RENAME_NOREPLACE: while set, the POSIX
// half of RenameNoReplace and WriteNewFileSafely goes straight to its
// second-link step. Windows has one step only and ignores it. Not for use
// outside tests.
void SetRenameByLinkOnly(bool link_only);

}  // namespace detail

}  // namespace vantrel::platform
