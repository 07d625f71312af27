#pragma once
// The steps by which the file-changing services of files.h and host_folder.h
// do their work, reported one by one as each is done, so that a test can stop
// a multi-file change (in a child process) after any step in turn and look at
// what a crash at that moment leaves behind.
//
// A step is reported once it has succeeded; a step that fails reports
// nothing, and neither does a call that has nothing to do (a rename to the
// same spelling). Each report names the host path the step acted on (the
// Windows path itself on Windows, where host paths are Windows paths). The
// steps of each service, in order:
//
//   WriteBytesSafely, WriteNewFileSafely (and WriteTextSafely):
//     kTempWritten (the temporary file holds every byte; its path),
//     kFileFlushed (it is on disk; its path),
//     kRenamed (it has the target's name; the target),
//     kFolderFlushed (the target's folder is on disk; the folder).
//     On Windows the move is made with write-through, which puts the rename
//     on disk in the same call: no kFolderFlushed follows.
//   SafeWriteBatch: each Add, kTempWritten; Commit, kBatchFlushed once per
//     file system flushed before the renames (a folder on it), kRenamed for
//     each file put in place, kFolderFlushed once per file system flushed
//     after them (a folder on it). On Windows each Add is a WriteBytesSafely
//     of its own and reports its steps; Commit reports none.
//   RenamePath, RenameNoReplace: kRenamed (the new name), once per call.
//   RemoveFile: kRemoved (the file). RemoveFolderTree: kRemoved (the folder),
//     once, after the whole tree is gone; its reads of the folders it
//     deletes belong to that step and are not reported.
//   CreateFolder: kFolderCreated (the folder).
//   kFolderListed (the folder) after every read of a folder's entries:
//     ListFolder, HostFolder (Open, Sub, SubHasMatch) and, elsewhere than on
//     Windows, each folder that ResolveHostPath scans for a name it did not
//     find spelled exactly (so a call given a new file's name, or a name in
//     another letter case, reports it too). On Windows the system matches
//     names itself and ResolveHostPath reads no folder.

#include <string_view>

namespace vantrel::platform {

enum class FileStep {
  kTempWritten,
  kFileFlushed,
  kRenamed,
  kFolderFlushed,
  kBatchFlushed,
  kRemoved,
  kFolderCreated,
  kFolderListed,
};

namespace detail {

// Called after each step, on the thread that did it; `host_path` is valid
// during the call only. The hook may end the process (the state on disk is
// then what a crash at that moment leaves, temporary files included) or
// throw: the exception passes through the service, which removes the
// temporary files it has not yet put in place, as on any failure.
using FileStepHook = void (*)(FileStep step, std::string_view host_path);

// Null by default (nothing called). For tests only.
void SetFileStepHook(FileStepHook hook);

// Calls the hook, if any. Used by the platform halves.
void ReportFileStep(FileStep step, std::string_view host_path);

}  // namespace detail

}  // namespace vantrel::platform
